// 导入TXT: a book's encoding, its chapter numbers, its headings and its chapters.
#include "app/writing/import_text.hpp"
#include "app/writing/import_book.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/store/chapter_store.hpp"
#include "runtime/charsets.hpp"
#include "tests/host/store_test_support.hpp"

namespace {

using core::EncodingGuess;
using core::FoundChapter;
using core::HeadingKind;
using core::SplitRules;
using core::TextEncoding;

// Turns UTF-16 into code points, joining a high surrogate with the unit after it (U+20000 is D840
// DC00: 0x10000 + (0x40 << 10) + 0), then encodes them as UTF-8. The EXPECT fails the calling test
// if any character is left unconverted.
std::string utf8(std::u16string_view s) {
    std::string out;
    std::u32string cps;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size()) c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        cps.push_back(c);
    }
    EXPECT_EQ(rt::encodeText(rt::Charset::Utf8, cps, out), rt::kAllConverted);
    return out;
}

// Works like utf8 for any charset, so a character the charset cannot hold fails the test instead
// of silently building other bytes.
std::string encoded(rt::Charset charset, std::u16string_view s) {
    std::u32string cps;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size()) c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        cps.push_back(c);
    }
    std::string out;
    EXPECT_EQ(rt::encodeText(charset, cps, out), rt::kAllConverted);
    return out;
}

// Writes each UTF-16 unit as two bytes, the high byte first when big, with the matching BOM in
// front when bom is set. Units are copied one by one, so a lone surrogate reaches the bytes
// unchanged, which the damage cases rely on.
std::string utf16(std::u16string_view s, bool big, bool bom) {
    std::string out = bom ? (big ? "\xFE\xFF" : "\xFF\xFE") : "";
    for (const char16_t u : s) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += big ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
}

// Drops the last n bytes, so a file can end inside a multibyte character.
std::string cut(std::string s, std::size_t n) { return s.substr(0, s.size() - n); }

// Gives an encoding's name in stored form so a failed expectation can print what was detected.
std::string nameOf(TextEncoding e) { return rt::utf16ToStored(core::encodingName(e)); }

constexpr std::u16string_view kSample = u"第一章 雨夜\r\n　　他推开门，雨声一下子大了起来。\r\n";

TEST(ImportEncoding, EachKindOfFileIsFoundAndReadBack) {
    using E = TextEncoding;
    // 母牛没去前墙 in GBK is C4B8 C5A3 C3BB C8A5 C7B0 C7BD: six whole UTF-8 characters, none of them Chinese.
    const std::u16string byChance = u"母牛没去前墙";
    // Twenty copies of the sample, so that the single bad byte added at its end is a small part of
    // a long UTF-8 file.
    std::u16string damaged;
    for (int i = 0; i < 20; ++i) damaged += kSample;
    struct Case {
        const char* name;
        std::string bytes;
        E encoding;
        bool bom, sure;
        std::vector<E> candidates;
        std::u16string text;
        std::size_t bad;
    };
    // Files with a BOM are sure; UTF-16 without one is still found, but not sure. GBK bytes are
    // reported as Gb18030. Bytes that are valid both ways list Gb18030 first and are not sure. A
    // file cut inside a character stays sure and decodes without the partial character, and that
    // loss is not counted as bad. A stray 0xFF becomes one U+FFFD, counts 1 and makes the guess
    // unsure. ASCII and empty input fall to UTF-8, sure.
    const Case cases[] = {
        {"UTF-8 with BOM", "\xEF\xBB\xBF" + utf8(kSample), E::Utf8, true, true, {E::Utf8}, std::u16string(kSample), 0},
        {"UTF-8", utf8(kSample), E::Utf8, false, true, {E::Utf8}, std::u16string(kSample), 0},
        {"UTF-16 LE with BOM", utf16(kSample, false, true), E::Utf16Le, true, true, {E::Utf16Le}, std::u16string(kSample), 0},
        {"UTF-16 BE with BOM", utf16(kSample, true, true), E::Utf16Be, true, true, {E::Utf16Be}, std::u16string(kSample), 0},
        {"UTF-16 LE without BOM", utf16(kSample, false, false), E::Utf16Le, false, false, {E::Utf16Le}, std::u16string(kSample), 0},
        {"UTF-16 BE without BOM", utf16(kSample, true, false), E::Utf16Be, false, false, {E::Utf16Be}, std::u16string(kSample), 0},
        {"GBK", encoded(rt::Charset::Gbk, kSample), E::Gb18030, false, true, {E::Gb18030}, std::u16string(kSample), 0},
        {"GB18030 four-byte codes", encoded(rt::Charset::Gb18030, u"𠀀字한국€\r\n"), E::Gb18030, false, true, {E::Gb18030}, u"𠀀字한국€\r\n", 0},
        {"GBK that is UTF-8 by chance", encoded(rt::Charset::Gbk, byChance), E::Gb18030, false, false, {E::Gb18030, E::Utf8}, byChance, 0},
        {"UTF-8 cut inside a character", cut(utf8(u"雨夜"), 1), E::Utf8, false, true, {E::Utf8}, u"雨", 0},
        {"GBK cut inside a character", cut(encoded(rt::Charset::Gbk, u"雨夜"), 1), E::Gb18030, false, true, {E::Gb18030}, u"雨", 0},
        {"GB18030 cut inside a four-byte code", cut(encoded(rt::Charset::Gb18030, u"雨夜𠀀"), 2), E::Gb18030, false, true, {E::Gb18030}, u"雨夜", 0},
        {"UTF-16 cut inside a pair", cut(utf16(u"雨𠀀", false, true), 2), E::Utf16Le, true, true, {E::Utf16Le}, u"雨", 0},
        {"UTF-8 damaged once", utf8(damaged) + "\xFF", E::Utf8, false, false, {E::Utf8, E::Gb18030}, damaged + u"\uFFFD", 1},
        {"GBK damaged", encoded(rt::Charset::Gbk, u"雨夜") + "\xFF" + encoded(rt::Charset::Gbk, u"行"), E::Gb18030, false, false, {E::Gb18030}, u"雨夜\uFFFD行", 1},
        {"ASCII", "Chapter 1\r\n", E::Utf8, false, true, {E::Utf8}, u"Chapter 1\r\n", 0},
        {"empty", "", E::Utf8, false, true, {E::Utf8}, u"", 0},
    };
    for (const Case& c : cases) {
        const EncodingGuess g = core::detectEncoding(c.bytes);
        EXPECT_EQ(g.encoding, c.encoding) << c.name << ": " << nameOf(g.encoding);
        EXPECT_EQ(g.bom, c.bom) << c.name;
        EXPECT_EQ(g.sure, c.sure) << c.name;
        EXPECT_EQ(g.candidates, c.candidates) << c.name;
        // Starting at 99 shows that decodeText really writes the count, zero included.
        std::size_t bad = 99;
        EXPECT_EQ(core::decodeText(c.bytes, g.encoding, &bad), c.text) << c.name;
        EXPECT_EQ(bad, c.bad) << c.name;
    }
}

// decodeTextInto appends to out, returns how many replacements damage caused, and records where
// each one stands in out. Each undecodable byte gets its own U+FFFD: the overlong pair gives two
// and the encoded surrogate three. Even with atEnd false, a cut tail here is still replaced unit
// by unit.
TEST(ImportEncoding, UndecodableBytesBecomeReplacementsAndAreCounted) {
    using E = TextEncoding;
    struct Case {
        const char* name;
        std::string bytes;
        E encoding;
        bool atEnd;
        std::u16string text;
        std::vector<std::size_t> badAt;
    };
    // For the GBK lead byte, only that byte is replaced, and the CR LF after it comes through as
    // text.
    const Case cases[] = {
        {"UTF-8 stray continuation", "a\x80" "b", E::Utf8, true, u"a\uFFFDb", {1}},
        {"UTF-8 overlong", "\xC0\xAF", E::Utf8, true, u"\uFFFD\uFFFD", {0, 1}},
        {"UTF-8 surrogate", "\xED\xA0\x80", E::Utf8, true, u"\uFFFD\uFFFD\uFFFD", {0, 1, 2}},
        {"UTF-8 cut, more to come", "a\xE9\x9B", E::Utf8, false, u"a\uFFFD\uFFFD", {1, 2}},
        {"GBK lead before a line end", "\x81\r\nx", E::Gb18030, true, u"\uFFFD\r\nx", {0}},
        {"GBK cut, more to come", "x\x81", E::Gb18030, false, u"x\uFFFD", {1}},
        {"UTF-16 lone low half", utf16(u"a\xDC00" u"b", false, false), E::Utf16Le, true, u"a\uFFFDb", {1}},
        {"UTF-16 lone high half", utf16(u"a\xD800" u"b", true, false), E::Utf16Be, true, u"a\uFFFDb", {1}},
        {"UTF-16 odd byte, more to come", std::string("a\0b", 3), E::Utf16Le, false, u"a\uFFFD", {1}},
        // A U+FFFD the file itself holds is no damage.
        {"UTF-8 holding U+FFFD", "\xEF\xBF\xBD", E::Utf8, true, u"\uFFFD", {}},
    };
    for (const Case& c : cases) {
        // out starts with ">" so the test shows that text is appended after what is already there
        // and that positions count from the start of out.
        std::u16string out = u">";
        std::vector<std::size_t> badAt;
        EXPECT_EQ(core::decodeTextInto(c.bytes, c.encoding, c.atEnd, out, &badAt), c.badAt.size()) << c.name;
        EXPECT_EQ(out, u">" + c.text) << c.name;
        for (std::size_t& at : badAt) --at;  // past the ">" already there
        EXPECT_EQ(badAt, c.badAt) << c.name;
    }
}

// ASCII and full-width digits (leading zeros allowed), Chinese numerals with units up to 亿,
// digit-by-digit forms with 〇, and the financial characters all parse. A bare unit other than 十
// fails, and so do a skipped place without 零 (一百十), the shortened forms 一百五 and 一万五, a leading or
// trailing 零, 两 before 十 or alone, mixed scripts, and anything above 2^64 − 1, while 2^64 − 1
// itself parses.
TEST(ImportNumbers, EveryFormOfChapterNumber) {
    struct Case {
        std::u16string_view s;
        std::optional<std::uint64_t> n;
    };
    const Case cases[] = {
        {u"1", 1}, {u"0012", 12}, {u"１２３", 123}, {u"3000", 3000},
        {u"一", 1}, {u"十", 10}, {u"十二", 12}, {u"二十", 20}, {u"二十五", 25}, {u"一百", 100}, {u"一百零五", 105},
        {u"一百一十", 110}, {u"一千零二十", 1020}, {u"一千零十", 1010}, {u"两千", 2000},
        {u"两百三十", 230}, {u"一万零一", 10001}, {u"十万", 100000}, {u"三万五千", 35000}, {u"一亿", 100000000},
        {u"一万亿", 1000000000000}, {u"一亿零三万", 100030000}, {u"九千九百九十九", 9999},
        {u"一〇五", 105}, {u"二〇二三", 2023}, {u"零", 0}, {u"壹佰零伍", 105}, {u"贰拾", 20}, {u"叁仟肆佰", 3400},
        // Broken, ambiguous or no numbers at all.
        {u"", std::nullopt}, {u"百", std::nullopt}, {u"千", std::nullopt}, {u"万", std::nullopt},
        {u"二二十", std::nullopt}, {u"十十", std::nullopt}, {u"十百", std::nullopt}, {u"二十百", std::nullopt},
        {u"一百五", std::nullopt}, {u"一百十", std::nullopt}, {u"一万五", std::nullopt}, {u"一百零", std::nullopt}, {u"零五十", std::nullopt},
        {u"两", std::nullopt}, {u"两十", std::nullopt}, {u"一万二万", std::nullopt}, {u"一亿二亿", std::nullopt},
        {u"1二", std::nullopt}, {u"1百", std::nullopt}, {u"几", std::nullopt}, {u"三a", std::nullopt},
        {u"99999999999999999999", std::nullopt}, {u"18446744073709551615", 18446744073709551615u},
    };
    for (const Case& c : cases) EXPECT_EQ(core::chapterNumber(c.s), c.n) << utf8(c.s);
}

// Under the default rules, 第 plus a valid number plus 章, 回 or 节 is a chapter, and so are the fixed
// names such as 序章, 楔子, 番外 and 后记; a title may follow with or without a separator. 第…卷 is a
// volume, and 第…部 is nothing. A full-width indent and trailing spaces are ignored. The near misses
// show that a sentence mentioning a heading, or one starting with it, does not count, and neither
// does a line past the length limit or one whose number fails to parse.
TEST(ImportHeadings, RealHeadingsAndNearMisses) {
    struct Case {
        std::u16string_view line;
        HeadingKind kind;
    };
    using K = HeadingKind;
    const Case cases[] = {
        {u"第一章", K::Chapter}, {u"第一章 雨夜", K::Chapter}, {u"　　第十二章　风起云涌  ", K::Chapter},
        {u"第1章：开端", K::Chapter}, {u"第１２章 归来", K::Chapter}, {u"第一百零五章、决战", K::Chapter},
        {u"第3章.重逢", K::Chapter}, {u"第一千零二十章", K::Chapter}, {u"第二十回 林冲夜奔", K::Chapter},
        {u"第三节 课后", K::Chapter}, {u"第一章雨夜", K::Chapter}, {u"第八章 什么？！", K::Chapter},
        {u"序章", K::Chapter}, {u"序章 少年", K::Chapter}, {u"楔子", K::Chapter}, {u"引子：旧事", K::Chapter},
        {u"番外", K::Chapter}, {u"番外一", K::Chapter}, {u"番外2 重逢", K::Chapter}, {u"番外篇", K::Chapter},
        {u"番外之旧梦", K::Chapter}, {u"番外 旧梦", K::Chapter}, {u"后记", K::Chapter}, {u"尾声", K::Chapter},
        {u"完本感言", K::Chapter},
        {u"第一卷", K::Volume}, {u"第一卷 风起", K::Volume}, {u"第２卷：云涌", K::Volume},
        // Near misses.
        {u"他翻到第三章，看了很久。", K::None},
        {u"第三章的内容是……", K::None},
        {u"第三章的内容是这样的：少年在雨夜里离开了家，再也没有回来，直到很多年以后他才明白那一夜的意义。", K::None},
        {u"第一章 这是一个很长很长的标题，长到不像是一个标题而像是一段正文里的一句话，还在继续往下说", K::None},
        {u"第几章", K::None}, {u"第章", K::None}, {u"第一", K::None}, {u"第一百五章", K::None},
        {u"第二回里他又来了", K::None}, {u"第三章，完。", K::None}, {u"第一章 雨夜。他走了。", K::None},
        {u"尾声渐渐远去", K::None}, {u"后记里写着他的名字。", K::None}, {u"番外的事以后再说", K::None},
        {u"序章写完了，", K::None}, {u"第一部 风起", K::None}, {u"", K::None}, {u"　　", K::None},
    };
    for (const Case& c : cases) EXPECT_EQ(core::headingKind(c.line, SplitRules{}), c.kind) << utf8(c.line);
}

// A pattern is a list of alternatives split by |, where {n} is a number in chapterNumber's forms
// and a trailing * takes any rest, including nothing or text with no space before it. An
// alternative starting with 卷= marks a volume. Without a trailing star the whole line must match,
// so 第十话 夜 fails 第{n}话. Since a pattern made only of empty alternatives matches nothing, no line
// can pass through it.
TEST(ImportHeadings, AnAuthorsOwnPattern) {
    struct Case {
        std::u16string_view pattern, line;
        HeadingKind kind;
    };
    using K = HeadingKind;
    const Case cases[] = {
        {u"第{n}话 *", u"第十话 夜", K::Chapter},
        {u"第{n}话 *", u"第十话", K::Chapter},
        {u"第{n}话 *", u"第十话夜", K::Chapter},
        {u"第{n}话", u"第十话 夜", K::None},
        {u"第{n}话", u"第几话", K::None},
        {u"第{n}话", u"第十章", K::None},
        {u"Chapter {n}*|卷=Book {n}*", u"Chapter 12: Rain", K::Chapter},
        {u"Chapter {n}*|卷=Book {n}*", u"Book ３ The Hills", K::Volume},
        {u"Chapter {n}*|卷=Book {n}*", u"Chapters 12", K::None},
        {u"番外*|第{n}章*", u"番外三", K::Chapter},
        {u"番外*|第{n}章*", u"第一卷", K::None},
        // A star before the end is the character itself; so is anything escaped.
        {u"*{n}*", u"*五*", K::Chapter},
        {u"*{n}*", u"五", K::None},
        {u"\\|{n}\\|", u"|7|", K::Chapter},
        {u"{n}", u"１０", K::Chapter},
        {u"{n}", u"一百五", K::None},
        // The length limit holds for every pattern.
        {u"第{n}章*", u"第一章 这是一个很长很长的标题，长到不像是一个标题而像是一段正文里的一句话，还在继续往下说", K::None},
        {u"|||", u"第一章", K::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(core::headingKind(c.line, SplitRules{false, std::u16string(c.pattern)}), c.kind)
            << utf8(c.pattern) << " / " << utf8(c.line);
}

// The book as an author's TXT has it: a preface, volumes with and without text of their own, a sentence
// that mentions a chapter, blank lines everywhere, LF and CR LF mixed, full-width digits, 番外 and 后记.
constexpr std::u16string_view kBook =
    u"书名：雨夜行\r\n作者：某人\r\n\r\n　　简介：一个关于雨的故事。\r\n\r\n"
    u"第一卷　风起\r\n"
    u"第一章 雨夜\r\n\r\n　　雨下了一整夜。\n\n　　他翻到第三章，看了很久。\r\n第三章的内容是……他不记得了。\r\n\r\n\r\n"
    u"第二章：  重逢\n　　“你回来了。”\n"
    u"  第二卷 云涌  \r\n　　这一卷讲的是云。\r\n"
    u"第３章 远行\r\n　　他走了。\r\n"
    u"番外一 旧梦\r\n　　梦里有雨。\r\n"
    u"后记\r\n　　谢谢大家。";

// One chapter as the test wants it: its name, the volume it falls under, and its body as
// chapterText cuts it.
struct Expected {
    std::u16string_view name, volume, text;
};

// Beyond names, volumes and bodies, this checks that chapters never overlap: each heading starts
// no earlier than the previous chapter's text ends, and no later than its own text. The ASSERT on
// the count leaves only this helper; the caller goes on.
void expectChapters(std::u16string_view text, const std::vector<FoundChapter>& got, const std::vector<Expected>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].name, want[i].name) << i;
        EXPECT_EQ(got[i].volume, want[i].volume) << i;
        EXPECT_EQ(core::chapterText(text, got[i]), want[i].text) << i;
        if (i > 0) EXPECT_LE(got[i - 1].textEnd, got[i].headingBegin) << i;
        EXPECT_LE(got[i].headingBegin, got[i].textBegin) << i;
    }
}

// The book first goes through GBK bytes and must decode back exactly before it is split.
TEST(ImportSplit, ARealLookingBookReadFromGbkBytes) {
    const std::string bytes = encoded(rt::Charset::Gbk, kBook);
    const EncodingGuess g = core::detectEncoding(bytes);
    ASSERT_EQ(g.encoding, TextEncoding::Gb18030);
    const std::u16string text = core::decodeText(bytes, g.encoding);
    ASSERT_EQ(text, kBook);

    const std::u16string_view preface = u"书名：雨夜行\r\n作者：某人\r\n\r\n　　简介：一个关于雨的故事。";
    const std::u16string_view one = u"　　雨下了一整夜。\r\n\r\n　　他翻到第三章，看了很久。\r\n第三章的内容是……他不记得了。";
    const std::u16string_view v1 = u"第一卷 风起", v2 = u"第二卷 云涌";
    expectChapters(text, core::splitChapters(text, SplitRules{}),
                   {{u"前言", u"", preface},
                    {u"第一卷 风起 第一章 雨夜", v1, one},
                    {u"第二章： 重逢", v1, u"　　“你回来了。”"},
                    {u"第二卷 云涌", v2, u"　　这一卷讲的是云。"},  // text of its own: a chapter even so
                    {u"第３章 远行", v2, u"　　他走了。"},
                    {u"番外一 旧梦", v2, u"　　梦里有雨。"},
                    {u"后记", v2, u"　　谢谢大家。"}});
    // With volumes as chapters, every volume line is its own chapter, with empty text when a
    // heading follows at once.
    expectChapters(text, core::splitChapters(text, SplitRules{true, {}}),
                   {{u"前言", u"", preface},
                    {u"第一卷 风起", v1, u""},
                    {u"第一章 雨夜", v1, one},
                    {u"第二章： 重逢", v1, u"　　“你回来了。”"},
                    {u"第二卷 云涌", v2, u"　　这一卷讲的是云。"},
                    {u"第３章 远行", v2, u"　　他走了。"},
                    {u"番外一 旧梦", v2, u"　　梦里有雨。"},
                    {u"后记", v2, u"　　谢谢大家。"}});
}

TEST(ImportSplit, VolumesPrefacesAndBooksWithoutHeadings) {
    struct Case {
        const char* name;
        std::u16string_view text;
        bool volumeAsChapter;
        std::vector<Expected> chapters;
    };
    // Blank lines, full-width-space lines included, make no preface before a heading, and empty
    // text gives no chapters at all. Of two volume lines in a row, the first becomes its own empty
    // chapter and the second joins the chapter after it. A volume line at the end is an empty
    // chapter, and a lone CR ends a line and comes back as CR LF.
    const Case cases[] = {
        {"no headings", u"\r\n　　只有一段。\r\n", false, {{u"前言", u"", u"　　只有一段。"}}},
        {"blank before the first heading", u" \r\n　\r\n第一章\r\n正文", false, {{u"第一章", u"", u"正文"}}},
        {"nothing at all", u"", false, {}},
        {"heading without text", u"第一章\r\n第二章\r\n\r\n", false, {{u"第一章", u"", u""}, {u"第二章", u"", u""}}},
        {"two volume lines in a row", u"第一卷\r\n第二卷\r\n第一章\r\n正文", false,
         {{u"第一卷", u"第一卷", u""}, {u"第二卷 第一章", u"第二卷", u"正文"}}},
        {"a volume line last", u"第一章\r\n正文\r\n第二卷\r\n", false, {{u"第一章", u"", u"正文"}, {u"第二卷", u"第二卷", u""}}},
        {"a lone CR ends a line", u"第一章\r甲\r乙\r第二章\r丙", false, {{u"第一章", u"", u"甲\r\n乙"}, {u"第二章", u"", u"丙"}}},
        {"a sentence about a chapter is text", u"第一章\n他翻到第三章，看了很久。\n", true,
         {{u"第一章", u"", u"他翻到第三章，看了很久。"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectChapters(c.text, core::splitChapters(c.text, SplitRules{c.volumeAsChapter, {}}), c.chapters);
    }
}

TEST(ImportSplit, AnAuthorsPatternCutsWhereItSays) {
    const std::u16string_view text = u"简介\r\n第一话 起\r\n第一章在这里只是正文\r\n第二话 承\r\n正文";
    // The author's pattern replaces the built-in headings, so a 第一章 line is only body text here.
    expectChapters(text, core::splitChapters(text, SplitRules{false, u"第{n}话 *"}),
                   {{u"前言", u"", u"简介"}, {u"第一话 起", u"", u"第一章在这里只是正文"}, {u"第二话 承", u"", u"正文"}});
}

TEST(ImportUnstorable, EachDamagedCharacterWithItsChapterAndLine) {
    using namespace std::string_literals;
    const std::u16string text = u"前面\x01\r\n第一章\r\n好\uFFFD字\t𠀀\r\n\r\n第二章 坏\x00名\n\xD800" u"x\n末\xDC00"s;  // s: the NUL is text too
    const auto chapters = core::splitChapters(text, SplitRules{});
    ASSERT_EQ(chapters.size(), 3u);
    EXPECT_EQ(core::unstorable(text, chapters), (std::vector<core::Unstorable>{
                                                     {0x01, 0, 1}, {0xFFFD, 1, 3}, {0x00, 2, 5}, {0xD800, 2, 6}, {0xDC00, 2, 7}}));

    // Bytes no encoding decodes reach the list as U+FFFD where they stood.
    const std::string bytes = encoded(rt::Charset::Gbk, u"第一章\r\n甲\r\n") + "\xFF" + encoded(rt::Charset::Gbk, u"乙");
    const std::u16string decoded = core::decodeText(bytes, core::detectEncoding(bytes).encoding);
    EXPECT_EQ(core::unstorable(decoded, core::splitChapters(decoded, SplitRules{})),
              (std::vector<core::Unstorable>{{0xFFFD, 0, 3}}));
    // The sample book holds nothing the store refuses.
    EXPECT_TRUE(core::unstorable(kBook, core::splitChapters(kBook, SplitRules{})).empty());
}

TEST(ImportBook, WhatTheStoreTakesIsWhatTheFileSaidInEveryEncoding) {
    using namespace std::string_literals;
    // Lone LF and CR line ends, an indented first line, a NUL, an emoji, a 4-byte CJK character.
    const std::u16string book = u"序\n第一章 雨夜\r\n\r\n\u3000\u3000雨下了。\r她说：“走吧。”😀𠀀\n\n第二章 风\n  有\x00字\n"s;
    const std::vector<std::pair<std::string, std::string>> expected = {
        {rt::utf16ToStored(u"前言"), rt::utf16ToStored(u"序")},
        // The first line's indent goes, as the editor's save drops it.
        {rt::utf16ToStored(u"第一章 雨夜"), rt::utf16ToStored(u"雨下了。\r\n她说：“走吧。”😀𠀀")},
        {rt::utf16ToStored(u"第二章 风"), rt::utf16ToStored(u"有\uFFFD字")},
    };
    // Both orders get their BOM and then the units one by one, so surrogate pairs are written as
    // two units.
    std::string le = "\xFF\xFE", be = "\xFE\xFF";
    for (char16_t u : book) {
        le += static_cast<char>(u & 0xFF), le += static_cast<char>(u >> 8);
        be += static_cast<char>(u >> 8), be += static_cast<char>(u & 0xFF);
    }
    const struct {
        const char* name;
        std::string bytes;
        TextEncoding encoding;
    } cases[] = {
        {"UTF-8", utf8(book), TextEncoding::Utf8},
        {"GB18030", rt::utf16ToStored(book), TextEncoding::Gb18030},
        {"UTF-16 LE", le, TextEncoding::Utf16Le},
        {"UTF-16 BE", be, TextEncoding::Utf16Be},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(core::detectEncoding(c.bytes).encoding, c.encoding);
        // The same plan is expected from all four encodings: no bad bytes and exactly the one NUL
        // as unstorable.
        const core::ImportPlan plan = core::planImport(c.bytes, c.encoding, SplitRules{});
        EXPECT_EQ(plan.badBytes, 0u);
        ASSERT_EQ(plan.unstorable.size(), 1u);
        EXPECT_EQ(plan.unstorable[0], (core::Unstorable{0, 2, 8}));
        const auto stored = core::storedChapters(plan);
        EXPECT_EQ(stored, expected);

        // Appended to a book that has chapters, they read back as they were given.
        store_test::TempDir dir;
        // A copy of the shipped main and companion files in a fresh directory, so appending never
        // touches the originals.
        const auto path = dir / "DATA.EDB";
        store_test::writeBytes(path, store_test::shippedMain());
        store_test::writeBytes(dir / "DATA.edt", store_test::shippedCompanion());
        core::ChapterStore store;
        ASSERT_TRUE(store.Open(path));
        int before = 0;
        // Counts the existing records so that reading can start just past them.
        for (store.GoFirst(); !store.IsPastEnd(); store.Skip(1)) ++before;
        ASSERT_TRUE(store.appendChapters(stored));
        store.GoFirst();
        store.Skip(before);
        for (const auto& [name, text] : expected) {
            ASSERT_FALSE(store.IsPastEnd());
            EXPECT_EQ(store.ReadField(core::nameFieldName()), name);
            EXPECT_EQ(store.ReadField(core::contentFieldName()), text);
            store.Skip(1);
        }
        // Ending right after the expected chapters proves that appendChapters added exactly these
        // three, at the end and in order.
        EXPECT_TRUE(store.IsPastEnd());
    }
}

TEST(ImportBook, ThePreviewShowsTheFirstLinesAsEachReadingGivesThem) {
    const std::string gbk = rt::utf16ToStored(u"\r\n\r\n书名：雨夜\r\n\u3000\r\n作者：某人\r\n第一章 起\r\n正文");
    // previewLines skips blank lines and lines of only a full-width space, and joins the first n
    // lines it keeps with CR LF.
    EXPECT_EQ(core::previewLines(gbk, TextEncoding::Gb18030, 3), u"书名：雨夜\r\n作者：某人\r\n第一章 起");
    // The same bytes as UTF-8: not the text, and nothing in it that would end or break a line.
    const std::u16string wrong = core::previewLines(gbk, TextEncoding::Utf8, 3);
    EXPECT_NE(wrong.find(u'\uFFFD'), std::u16string::npos);
    EXPECT_EQ(wrong.find(u"书名"), std::u16string::npos);
    // A preview of a big file reads only its beginning; a character cut there is dropped.
    std::string big = rt::utf16ToStored(u"第一章\r\n");
    while (big.size() < 9000) big += rt::utf16ToStored(u"很长的一行");
    // The 9000-byte file is longer than the part a preview reads, so only the start is compared.
    EXPECT_EQ(core::previewLines(big, TextEncoding::Gb18030, 5).substr(0, 5), u"第一章\r\n");
    // A code is U+ followed by at least four uppercase hex digits, and more when the value needs
    // them.
    EXPECT_EQ(core::characterCode(0), u"U+0000");
    EXPECT_EQ(core::characterCode(0x1F600), u"U+1F600");
}

}  // namespace
