#include <gtest/gtest.h>

#include <random>
#include <string>

#include "app/writing/count_rules.hpp"
#include "runtime/charsets.hpp"
#include "runtime/text.hpp"

using namespace core;

namespace {

struct Counts {
    std::size_t nonBlank, chinese, words;
};

std::size_t pick(const Counts& c, CountRule r) {
    switch (r) {
        case CountRule::NonBlank: return c.nonBlank;
        case CountRule::ChineseOnly: return c.chinese;
        case CountRule::WordsAsOne: return c.words;
    }
    return 0;
}

std::string show(std::u16string_view s) { return rt::toUtf8(rt::utf16ToStored(s)); }

// A chapter's lines, each counted by hand.
struct Line {
    std::u16string_view text;
    Counts counts;
};
constexpr Line kCorpus[] = {
    // 第一章 风起 around an ideographic space.
    {u"第一章\u3000风起\r\n", {5, 5, 5}},
    // 他说：“ 4, Don't 5, panic 5, ",", it's 4, only 4, e-mail 6, "." and ” - words: Don't, panic, it's, only, e-mail.
    {u"    他说：“Don't panic, it's only e-mail.”\r\n", {31, 2, 12}},
    // ３ 个 iPhone(6) ， 售价 1,999.50(8) 元 ！ then a tab - the price is one word.
    {u"３个iPhone，售价1,999.50元！\t", {21, 4, 9}},
    // 𠮷野家的〇号桌 (seven ideographs, 𠮷 two units), NBSP, 😀, 👍 with a skin tone, a family joined by
    // ZWJ, a flag of two regional indicators, x and y split by a zero-width space.
    {u"𠮷野家的〇号桌\u00A0😀👍🏽👨‍👩‍👧🇨🇳x\u200By\r\n", {13, 7, 13}},
    // Full-width Hello and world around U+3000, two hyphens that join nothing, em space, café with a
    // combining accent.
    {u"Ｈｅｌｌｏ\u3000ｗｏｒｌｄ-- ok\u2003, cafe\u0301\r\n", {19, 0, 7}},
};
constexpr Counts kCorpusTotal{89, 18, 46};

std::u16string corpus() {
    std::u16string all;
    for (const auto& l : kCorpus) all += l.text;
    return all;
}

}  // namespace

TEST(CountRules, AFixedMixedCorpusCountsAsCountedByHand) {
    const std::u16string all = corpus();
    for (CountRule r : kCountRules) {
        for (const auto& l : kCorpus) {
            EXPECT_EQ(countBy(r, l.text), pick(l.counts, r)) << int(r) << " " << show(l.text);
            EXPECT_EQ(countStored(r, rt::utf16ToStored(l.text)), pick(l.counts, r)) << show(l.text);
        }
        EXPECT_EQ(countBy(r, all), pick(kCorpusTotal, r));
        EXPECT_EQ(countStored(r, rt::utf16ToStored(all)), pick(kCorpusTotal, r));
    }
}

TEST(CountRules, BlanksOfEveryKindCountNothing) {
    const std::u16string blanks[] = {u" ", u"\t", u"\r", u"\n", u"\u3000", u"\u00A0", u"\u1680", u"\u2002",
                                     u"\u200A", u"\u2028", u"\u202F", u"\u205F", u"\u200B", u"\u2060", u"\uFEFF",
                                     u"\u180E", u"\x01", u"\u0085"};
    for (CountRule r : kCountRules) {
        for (const auto& b : blanks) EXPECT_EQ(countBy(r, b + b + u"字" + b), 1u) << int(r) << " U+" << std::hex << int(b[0]);
    }
}

TEST(CountRules, WhatCountsAsAChineseCharacter) {
    struct Case {
        std::u16string_view text;
        std::size_t chinese;
    };
    const Case cases[] = {
        {u"丂", 1},  {u"鿿", 1},  {u"㐀", 1},        // URO's ends, Extension A
        {u"𠀀", 1},  {u"𪜀", 1},  {u"𰀀", 1},  {u"𠮷", 1},  // B, C, G in the supplementary planes
        {u"豈", 1},  {u"\U0002F800", 1},  {u"〇", 1},   // compatibility ideographs, ling
        {u"⺁", 0},  {u"々", 0},  {u"ア", 0},  {u"한", 0},  {u"！", 0},  {u"A", 0},  {u"😀", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(countBy(CountRule::ChineseOnly, c.text), c.chinese) << show(c.text);
        EXPECT_EQ(countBy(CountRule::NonBlank, c.text), 1u) << show(c.text);
    }
}

TEST(CountRules, LatinWordsAndNumbersCountOnceEach) {
    struct Case {
        std::u16string_view text;
        std::size_t words, nonBlank;
    };
    const Case cases[] = {
        {u"don't", 1, 5},        {u"don’t", 1, 5},       {u"e-mail", 1, 6},     {u"rock'n'roll", 1, 11},
        {u"ｅ－ｍａｉｌ", 1, 6}, {u"3.14", 1, 4},         {u"1,000", 1, 5},      {u"v1.2", 1, 4},
        {u"l'été", 1, 5},        {u"Ａ1b", 1, 3},        {u"中文abc中文", 5, 7}, {u"end.", 2, 4},
        {u"'quoted'", 3, 8},     {u"a--b", 4, 4},        {u"e-", 2, 2},         {u"-e", 2, 2},
        {u"3.x", 3, 3},          {u"x.5", 3, 3},         {u"1,", 2, 2},         {u"a b", 2, 2},
        {u"a\u200Bb", 2, 2},     {u"a\u00ADb", 1, 2},    {u"×2", 2, 2},         {u"1️⃣", 1, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(countBy(CountRule::WordsAsOne, c.text), c.words) << show(c.text);
        EXPECT_EQ(countBy(CountRule::NonBlank, c.text), c.nonBlank) << show(c.text);
    }
}

TEST(CountRules, PicturesJoinedOrModifiedCountOnce) {
    struct Case {
        std::u16string_view text;
        std::size_t count;  // the same by NonBlank and WordsAsOne
    };
    const Case cases[] = {
        {u"❤️", 1},                  // variation selector
        {u"👍🏿", 1},                 // skin tone
        {u"👩‍💻", 1},                 // ZWJ sequence
        {u"👨‍👩‍👧‍👦", 1},
        {u"🇨🇳🇯🇵", 2},                 // two flags
        {u"🇨", 1},                   // half a flag still shows
        {u"\u200D字", 1},             // a ZWJ with nothing before joins nothing
        {u"😀\u200D\r\n字", 2},       // nor across a line end
        {u"\U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F", 1},  // tag flag
    };
    for (const auto& c : cases) {
        EXPECT_EQ(countBy(CountRule::NonBlank, c.text), c.count) << show(c.text);
        EXPECT_EQ(countBy(CountRule::WordsAsOne, c.text), c.count) << show(c.text);
    }
}

TEST(CountRules, ChaptersSumToTheBookJoinedByLineEnds) {
    // Pieces that end or start in the middle of whatever the counter holds between characters.
    const std::u16string_view pieces[] = {
        u"字", u"word", u"don", u"'", u"-", u"3", u".", u",", u"5", u"\u200D", u"😀", u"\U0001F1E8", u"\u0301",
        u"\uFE0F", u" ", u"\u3000", u"，", u"𠮷", u"ｅ", u"\r", u"\n", u"\xD800", u"\xDC00",
    };
    std::mt19937 random(20261213);
    for (int trial = 0; trial < 300; ++trial) {
        std::u16string chapters[4];
        for (auto& ch : chapters) {
            for (int n = static_cast<int>(random() % 12); n > 0; --n) ch += pieces[random() % std::size(pieces)];
        }
        for (std::u16string_view lineEnd : {u"\r\n", u"\n"}) {
            std::u16string book;
            for (const auto& ch : chapters) book += (book.empty() ? u"" : std::u16string(lineEnd)) + ch;
            for (CountRule r : kCountRules) {
                std::size_t sum = 0;
                for (const auto& ch : chapters) sum += countBy(r, ch);
                ASSERT_EQ(sum, countBy(r, book)) << int(r) << " " << show(book);
            }
        }
    }
}

TEST(CountRules, StoredBytesAndScalarsCountAsTheirUtf16Does) {
    // Long texts, so four-byte codes and damaged bytes land on the decoder's slice ends too.
    const std::string pieces[] = {
        rt::utf16ToStored(u"第一章"), rt::utf16ToStored(u"𠮷"), rt::utf16ToStored(u"😀"), rt::utf16ToStored(u"don't "),
        rt::utf16ToStored(u"\u3000"), "\x80", "\xFF", "\x81", "\x81\x30", "\x81\x30\x81", "\r\n", "a",
    };
    std::mt19937 random(7);
    for (int trial = 0; trial < 40; ++trial) {
        std::string bytes;
        while (bytes.size() < 9000 + static_cast<std::size_t>(trial) * 37) bytes += pieces[random() % std::size(pieces)];
        const std::u16string text = rt::storedToUtf16(bytes);
        std::u32string scalars;
        (void)rt::decodeStored(rt::utf16ToStored(text), scalars);
        for (CountRule r : kCountRules) {
            ASSERT_EQ(countStored(r, bytes), countBy(r, text)) << int(r) << " trial " << trial;
            ASSERT_EQ(countScalars(r, scalars), countBy(r, text)) << int(r) << " trial " << trial;
        }
    }
    EXPECT_EQ(countStored(CountRule::NonBlank, ""), 0u);
    EXPECT_EQ(countStored(CountRule::NonBlank, "\xFF"), 1u) << "shown as '?'";
    EXPECT_EQ(countStored(CountRule::ChineseOnly, "\x81"), 0u);
}

TEST(CountRules, NamesAsTheMenuShowsThem) {
    EXPECT_EQ(ruleName(CountRule::NonBlank), u"字符数（含标点）");
    EXPECT_EQ(ruleName(CountRule::ChineseOnly), u"仅汉字");
    EXPECT_EQ(ruleName(CountRule::WordsAsOne), u"汉字+英文单词");
}
