/*
 * Exercises the publishing checks. WordMatcher searches texts for listed sensitive terms and typo
 * pairs. checkChapter merges those hits with its own checks for unpaired marks, half-width
 * punctuation, doubled characters and long paragraphs. shownLine cuts a display line around a hit,
 * and kindText names each kind. readListFile decodes list files, and typoPairs and sensitiveTerms
 * draw terms from them. Texts are UTF-16, and every hit's position and length counts UTF-16 units;
 * the helpers build code points, encoded bytes and UTF-16 files from literals, and seen() pairs
 * each hit with the slice it covers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <tuple>

#include "app/writing/publish_check.hpp"
#include "runtime/charsets.hpp"

using namespace core;

namespace {

// Joins each surrogate pair into one code point before encoding, e.g. U+20000 is D840 DC00:
// 0x10000 + (0x40 << 10) + 0 = 0x20000. A high half in the last unit stays as it is. The result of
// encodeText is not checked, because the string only feeds failure messages.
std::string utf8(std::u16string_view s) {
    std::u32string cps;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size()) c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        cps.push_back(c);
    }
    std::string out;
    (void)rt::encodeText(rt::Charset::Utf8, cps, out);
    return out;
}

// Same pairing as utf8 without the encoding. It feeds encoded() and counts a shown line's width in
// code points, so 𠀀 counts once though it takes two units.
std::u32string codePoints(std::u16string_view s) {
    std::u32string cps;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size()) c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        cps.push_back(c);
    }
    return cps;
}

std::string encoded(rt::Charset charset, std::u16string_view s) {
    std::string out;
    // A character the charset cannot hold fails the test at once, naming the text, instead of
    // giving a list file with a silent gap.
    EXPECT_EQ(rt::encodeText(charset, codePoints(s), out), rt::kAllConverted) << utf8(s);
    return out;
}

// Writes the byte-order mark for the chosen order, then each code unit high byte first or low byte
// first, e.g. U+0061 as 00 61 or 61 00. A surrogate pair goes out as its two units, and a lone
// half is written unchecked, which the damaged-file cases need.
std::string utf16Bytes(std::u16string_view s, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t u : s) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
}

// A hit as the result list and the editor's selection see it.
struct Seen {
    // Start of the hit in UTF-16 units of the checked text.
    std::size_t at;
    // selected is the text the hit covers, separators inside it included; word is the list's own
    // spelling; suggestion stays empty for sensitive terms.
    std::u16string selected, word, suggestion;
    bool operator==(const Seen&) const = default;
};

// gtest finds this overload through argument-dependent lookup and uses it to print a Seen in
// failure output.
void PrintTo(const Seen& s, std::ostream* os) {
    *os << s.at << " [" << utf8(s.selected) << "] " << utf8(s.word);
    if (!s.suggestion.empty()) *os << " -> " << utf8(s.suggestion);
}

std::vector<Seen> seen(std::u16string_view text, const std::vector<CheckHit>& hits) {
    std::vector<Seen> out;
    for (const CheckHit& h : hits) {
        // substr would quietly shorten a hit that runs past the end, so the bound is checked
        // first.
        EXPECT_LE(h.at + h.length, text.size());
        out.push_back({h.at, std::u16string(text.substr(h.at, h.length)), h.word, h.suggestion});
    }
    return out;
}

std::vector<Seen> found(const WordMatcher& m, std::u16string_view text) {
    std::vector<CheckHit> hits;
    m.find(text, hits);
    return seen(text, hits);
}

}  // namespace

namespace core {
// Declared in core so argument-dependent lookup finds it for CheckHit, which lives there.
void PrintTo(const CheckHit& h, std::ostream* os) {
    *os << "{" << h.at << "+" << h.length << " kind " << int(h.kind) << " " << utf8(h.word) << "}";
}
}  // namespace core

TEST(WordMatcher, FindsTermsThroughTheWaysTheyAreDisguised) {
    // Matching ignores letter case and full-width or half-width forms on both sides, so the text's
    // AB1 is reported with the list's spelling ａｂ１. Blanks, dots, asterisks and some full-width
    // marks may sit between a term's characters, but line ends, the Chinese comma and full stop,
    // and quotes break it. Separators before or after a term are not part of the hit. A Latin term
    // must not touch another letter or digit, full-width ones included, while Chinese neighbours
    // do not matter. Overlapping hits are all reported.
    const WordMatcher m(WordLists{.sensitive = {u"敏感", u"sb", u"QQ群", u"ａｂ１", u"真龙", u"龙王"}, .typos = {}});
    struct Case {
        std::u16string_view text;
        std::vector<Seen> want;
    };
    const Case cases[] = {
        {u"这个敏感词", {{2, u"敏感", u"敏感", {}}}},
        {u"过敏感冒", {{1, u"敏感", u"敏感", {}}}},                  // inside a longer word
        {u"加ＱＱ群", {{1, u"ＱＱ群", u"QQ群", {}}}},                // full-width in the text
        {u"加qq群", {{1, u"qq群", u"QQ群", {}}}},                    // letter case
        {u"号码AB1。", {{2, u"AB1", u"ａｂ１", {}}}},                // full-width in the list
        {u"敏 感", {{0, u"敏 感", u"敏感", {}}}},
        {u"敏.感", {{0, u"敏.感", u"敏感", {}}}},
        {u"敏*感", {{0, u"敏*感", u"敏感", {}}}},
        {u"敏　感", {{0, u"敏　感", u"敏感", {}}}},
        {u"敏－·＿感", {{0, u"敏－·＿感", u"敏感", {}}}},
        {u"**敏感**", {{2, u"敏感", u"敏感", {}}}},                 // separators around are not the term's
        {u"过敏\r\n感冒", {}},
        {u"过敏\n感冒", {}},
        {u"过敏，感冒", {}},
        {u"过敏。感冒", {}},
        {u"过敏“感冒”", {}},
        {u"第一行\r\n很敏感\r\n下一段", {{6, u"敏感", u"敏感", {}}}},
        {u"结尾很敏感", {{3, u"敏感", u"敏感", {}}}},
        {u"真龙王", {{0, u"真龙", u"真龙", {}}, {1, u"龙王", u"龙王", {}}}},  // overlapping
        {u"你sb了", {{1, u"sb", u"sb", {}}}},
        {u"你ＳＢ了", {{1, u"ＳＢ", u"sb", {}}}},
        {u"说 s.b 吧", {{2, u"s.b", u"sb", {}}}},
        {u"sbx", {}},
        {u"asb", {}},
        {u"sb2", {}},
        {u"ａsb", {}},                                              // a full-width letter is a letter too
        {u"SB!", {{0, u"SB", u"sb", {}}}},
    };
    for (const Case& c : cases) EXPECT_EQ(found(m, c.text), c.want) << utf8(c.text);
}

TEST(WordMatcher, TypoSuggestsTheRightWordUnlessTheTextAlreadyReadsIt) {
    // Made-up lists: 帐 is wrong for 账 but right in 帐篷, the right word of another pair; 二's own right
    // word holds it one character in.
    const WordMatcher m(WordLists{.sensitive = {}, .typos = {{u"在坐", u"在座"}, {u"帐", u"账"}, {u"帐蓬", u"帐篷"}, {u"二", u"一二三"}}});
    struct Case {
        std::u16string_view text;
        std::vector<Seen> want;
    };
    const Case cases[] = {
        {u"各位在坐的", {{2, u"在坐", u"在坐", u"在座"}}},
        {u"记帐本", {{1, u"帐", u"帐", u"账"}}},
        {u"一顶帐篷", {}},
        {u"一顶帐 篷", {}},
        {u"一顶帐蓬", {{2, u"帐", u"帐", u"账"}, {2, u"帐蓬", u"帐蓬", u"帐篷"}}},
        {u"一二三", {}},
        {u"二三", {{0, u"二", u"二", u"一二三"}}},
        {u"一二", {{1, u"二", u"二", u"一二三"}}},
        {u"一二\r\n三", {{1, u"二", u"二", u"一二三"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(found(m, c.text), c.want) << utf8(c.text);
}

TEST(WordMatcher, EachListReportsItsTermOnceWhateverItsSpellings) {
    // sb, ＳＢ and s b differ only in width, case or a separator, so the three spellings give one
    // hit, reported as the first spelling, sb. The same span listed as sensitive and as a typo
    // gives two hits, the sensitive one first.
    const WordMatcher m(WordLists{.sensitive = {u"sb", u"ＳＢ", u"s b", u"敏感"}, .typos = {{u"敏感", u"民感"}}});
    std::vector<CheckHit> hits;
    m.find(u"sb敏感", hits);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0], (CheckHit{0, 2, HitKind::Sensitive, u"sb", {}}));
    EXPECT_EQ(hits[1], (CheckHit{2, 2, HitKind::Sensitive, u"敏感", {}}));
    EXPECT_EQ(hits[2], (CheckHit{2, 2, HitKind::Typo, u"敏感", u"民感"}));
}

TEST(WordMatcher, EmptyWithoutATermThatCanBeFound) {
    EXPECT_TRUE(WordMatcher().empty());
    // Nothing here can ever match: an empty term, a term of separators only, a term across a line
    // end, a typo pair whose two words are the same and one with no right word.
    EXPECT_TRUE(WordMatcher(WordLists{.sensitive = {u"", u"...", u"a\r\nb"}, .typos = {{u"对", u"对"}, {u"x", u""}}}).empty());
    WordMatcher m(WordLists{.sensitive = {u"词"}, .typos = {}});
    EXPECT_FALSE(m.empty());
    // The matcher left after a move keeps its terms and still finds them.
    WordMatcher moved = std::move(m);
    EXPECT_EQ(found(moved, u"一词").size(), 1u);
}

// Against a plain search, term by term, over texts made of a few characters, separators and line ends.
TEST(WordMatcher, AgreesWithAPlainSearchOnRandomTexts) {
    const std::u16string alphabet = u"天地人和风雨";
    const std::u16string noise = u" .*，\r\n";
    // A fixed seed makes each run draw the same terms and texts, so a failure can be repeated.
    std::mt19937 random(7);
    std::set<std::u16string> terms;
    // The set drops repeats, so exactly 300 distinct terms of one to four characters are drawn
    // from the six-character alphabet.
    while (terms.size() < 300) {
        std::u16string t;
        for (std::size_t n = 1 + random() % 4; n > 0; --n) t += alphabet[random() % alphabet.size()];
        terms.insert(t);
    }
    const WordMatcher m(WordLists{.sensitive = {terms.begin(), terms.end()}, .typos = {}});
    // Only the three ASCII separators in noise are skipped here; the Chinese comma, CR and LF in
    // noise break a term.
    auto separator = [](char16_t u) { return u == u' ' || u == u'.' || u == u'*'; };
    for (int trial = 0; trial < 50; ++trial) {
        std::u16string text;
        for (int i = 0; i < 200; ++i)
            text += random() % 4 == 0 ? noise[random() % noise.size()] : alphabet[random() % alphabet.size()];
        std::set<std::tuple<std::size_t, std::size_t, std::u16string>> want, got;
        for (const std::u16string& t : terms) {
            for (std::size_t at = 0; at < text.size(); ++at) {
                // Reference search: from each start it matches the term in order and skips
                // separators only after the first character matches, so a hit never starts on one.
                // last marks the last matched character, so trailing separators stay out. For 天
                // space 地 and the term 天地: at 0 the search matches 天, skips the blank, matches 地
                // at 2, giving start 0 and length 3; from 1 the blank comes with k at 0 and the
                // search stops.
                std::size_t i = at, k = 0, last = 0;
                while (k < t.size() && i < text.size()) {
                    if (text[i] == t[k]) last = i, ++k, ++i;
                    else if (k > 0 && separator(text[i])) ++i;
                    else break;
                }
                if (k == t.size()) want.insert({at, last + 1 - at, t});
            }
        }
        std::vector<CheckHit> hits;
        m.find(text, hits);
        // Hits must come out ordered by start; the sets below compare contents but not order.
        EXPECT_TRUE(std::is_sorted(hits.begin(), hits.end(), [](const CheckHit& a, const CheckHit& b) { return a.at < b.at; }));
        for (const CheckHit& h : hits) got.insert({h.at, h.length, h.word});
        // Comparing sets ignores the order of hits with one start and would also hide a repeated
        // hit. ASSERT stops at the first trial that differs.
        ASSERT_EQ(got, want) << utf8(text);
    }
}

TEST(CheckChapter, OwnChecks) {
    struct Want {
        // Unpaired marks are reported where the unmatched one stands, and pairing ends with the
        // paragraph. A right single quote between Latin letters is an apostrophe. Half-width
        // punctuation counts after Chinese but not in numbers, English phrases, addresses or after
        // a Latin word, and ?! is reported as one hit. A run of one repeated character is flagged
        // whole, except in the set phrases listed, such as 的的确确 and 不了了之. 受不了了 stands, yet 受不了了了
        // is flagged from index 2.
        HitKind kind;
        std::size_t at;
        std::u16string_view word;
    };
    struct Case {
        std::u16string_view text;
        std::vector<Want> want;
    };
    using enum HitKind;
    const Case cases[] = {
        {u"他说：“你好。”", {}},
        {u"他说：“你好。", {{Unpaired, 3, u"“"}}},
        {u"你好。”", {{Unpaired, 3, u"”"}}},
        {u"《书名》和《书", {{Unpaired, 5, u"《"}}},
        {u"（注）」", {{Unpaired, 3, u"」"}}},
        {u"“他说‘好’。”", {}},
        {u"“第一段\r\n第二段”", {{Unpaired, 0, u"“"}, {Unpaired, 9, u"”"}}},  // a paragraph's own
        {u"他说I’m fine。", {}},                                              // an apostrophe
        {u"『甲』「乙", {{Unpaired, 3, u"「"}}},
        {u"你好,世界", {{HalfWidth, 2, u","}}},
        {u"你好, 世界", {{HalfWidth, 2, u","}}},
        {u"你好.", {{HalfWidth, 2, u"."}}},
        {u"真的?!”", {{HalfWidth, 2, u"?!"}, {Unpaired, 4, u"”"}}},
        {u"他说:“走”", {{HalfWidth, 2, u":"}}},
        {u"圆周率3.14。", {}},
        {u"他说Hello, world。", {}},
        {u"访问www.example.com吧", {}},
        {u"他用Windows.", {}},
        {u"我的的书", {{Doubled, 1, u"的的"}}},
        {u"他走了了", {{Doubled, 2, u"了了"}}},
        {u"他在在家", {{Doubled, 1, u"在在"}}},
        {u"你是是谁", {{Doubled, 1, u"是是"}}},
        {u"好的的的", {{Doubled, 1, u"的的的"}}},
        {u"的的确确", {}},
        {u"不了了之", {}},
        {u"我受不了了", {}},
        {u"为了了解", {}},
        {u"是是非非", {}},
        {u"实实在在", {}},
        {u"现在在做什么", {}},
        {u"要是是我", {}},
        {u"目的的达成", {}},
        {u"受不了了了", {{Doubled, 2, u"了了了"}}},
    };
    // A matcher with no terms, so only checkChapter's own checks report.
    const WordMatcher none;
    for (const Case& c : cases) {
        std::vector<CheckHit> want;
        // Each expected hit spans exactly its word, counted in UTF-16 units.
        for (const Want& w : c.want) want.push_back({w.at, w.word.size(), w.kind, std::u16string(w.word), {}});
        EXPECT_EQ(checkChapter(c.text, none, {}), want) << utf8(c.text);
    }
}

TEST(CheckChapter, LongParagraphCountsCharactersNotBlanks) {
    // Counts skip blanks, and 𠀀 is one character in two units. The paragraphs start at 0, 9 and
    // 18: the first has 5 characters and the second 6, since its blank is not counted. The third
    // has five characters in ten units. With a limit of 5 only the second is longer, giving start
    // 9 and length 7. With 4 all three are longer, and 0 turns the check off.
    const std::u16string_view text = u"　　一二三四五\r\n一 二三四五六\r\n𠀀𠀀𠀀𠀀𠀀";
    EXPECT_EQ(checkChapter(text, {}, {.longParagraph = 5}), (std::vector<CheckHit>{{9, 7, HitKind::LongParagraph, {}, {}}}));
    EXPECT_EQ(checkChapter(text, {}, {.longParagraph = 4}).size(), 3u);
    EXPECT_TRUE(checkChapter(text, {}, {.longParagraph = 0}).empty());
}

TEST(CheckChapter, ListsAndOwnChecksTogetherByPositionThenKind) {
    const WordMatcher m(WordLists{.sensitive = {u"敏感"}, .typos = {{u"在坐", u"在座"}}});
    // The paragraph lengths are 6 and 4 against a limit of 4, so only the first is flagged, over
    // its 6 units. At index 0 the Unpaired hit comes before LongParagraph, and the unclosed quote
    // is reported though its paragraph ends at the CR LF. The typo sits at 8, after the two units
    // of CR LF.
    const std::u16string_view text = u"“敏感的的话\r\n在坐,各";
    const std::vector<CheckHit> want = {
        {0, 1, HitKind::Unpaired, u"“", {}},
        {0, 6, HitKind::LongParagraph, {}, {}},
        {1, 2, HitKind::Sensitive, u"敏感", {}},
        {3, 2, HitKind::Doubled, u"的的", {}},
        {8, 2, HitKind::Typo, u"在坐", u"在座"},
        {10, 1, HitKind::HalfWidth, u",", {}},
    };
    EXPECT_EQ(checkChapter(text, m, {.longParagraph = 4}), want);
}

TEST(ShownLine, CutsAroundTheHit) {
    struct Case {
        std::u16string_view text;
        std::size_t at, length, width;
        std::u16string_view want;
    };
    const Case cases[] = {
        {u"　　他说敏感的话", 4, 2, 40, u"他说【敏感】的话"},
        {u"第一行\r\n　　第二行敏感\r\n第三行", 10, 2, 40, u"第二行【敏感】"},
        {u"一二三四五六七八九十敏感甲乙丙丁戊己庚辛", 10, 2, 10, u"…九十【敏感】甲乙…"},
        {u"一敏感二三四五六七八九十", 1, 2, 10, u"一【敏感】二三四五…"},
        {u"一二三四五六七八九十敏感", 10, 2, 10, u"…六七八九十【敏感】"},
        {u"　　一二三四五六七八九十一二三四五六七八九十", 0, 22, 10, u"【一二三四五六七…】"},
        {u"甲一二三四五六七八九十一二三四五六七八九十", 1, 20, 10, u"…【一二三四五六…】"},
        {u"𠀀𠀀𠀀𠀀𠀀敏感𠀀𠀀𠀀𠀀𠀀", 10, 2, 8, u"…𠀀【敏感】𠀀…"},
    };
    for (const Case& c : cases) {
        const std::u16string shown = shownLine(c.text, {c.at, c.length, HitKind::Sensitive, {}, {}}, c.width);
        EXPECT_EQ(shown, c.want) << utf8(c.text);
        // Whatever the cut, the shown line never exceeds width code points.
        EXPECT_LE(codePoints(shown).size(), c.width) << utf8(shown);
    }
}

TEST(KindText, NamesEachKindAndTheMark) {
    struct Case {
        HitKind kind;
        std::u16string_view word, want;
    };
    // Unpaired hits are named by their mark: quote marks give one text, brackets and book-title
    // marks another.
    const Case cases[] = {
        {HitKind::Sensitive, u"词", u"敏感词"}, {HitKind::Typo, u"在坐", u"错别字"},
        {HitKind::Unpaired, u"“", u"引号不成对"}, {HitKind::Unpaired, u"』", u"引号不成对"},
        {HitKind::Unpaired, u"（", u"括号不成对"}, {HitKind::Unpaired, u"》", u"括号不成对"},
        {HitKind::HalfWidth, u",", u"半角标点"}, {HitKind::Doubled, u"的的", u"重复的字"},
        {HitKind::LongParagraph, u"", u"段落过长"},
    };
    for (const Case& c : cases) EXPECT_EQ(kindText({0, 1, c.kind, std::u16string(c.word), {}}), c.want) << utf8(c.word);
}

TEST(ListFile, ReadsEachEncoding) {
    // Lines starting with # are notes and blank lines are dropped. ASCII and ideographic blanks at
    // a line's ends are trimmed, but inner blanks stay. CR LF and a lone LF both end a line. GBK
    // bytes are reported as GB18030.
    const std::u16string_view content = u"# 说明：一行一个词\r\n敏感\r\n  词 语 \r\n\r\n　坏人\n最后";
    const std::vector<std::u16string> lines = {u"敏感", u"词 语", u"坏人", u"最后"};
    struct Case {
        const char* name;
        std::string bytes;
        ListFile::Encoding encoding;
    };
    const Case cases[] = {
        {"UTF-8", encoded(rt::Charset::Utf8, content), ListFile::Encoding::Utf8},
        {"UTF-8 with BOM", "\xEF\xBB\xBF" + encoded(rt::Charset::Utf8, content), ListFile::Encoding::Utf8},
        {"GBK", encoded(rt::Charset::Gbk, content), ListFile::Encoding::Gb18030},
        {"UTF-16 LE", utf16Bytes(content, false), ListFile::Encoding::Utf16},
        {"UTF-16 BE", utf16Bytes(content, true), ListFile::Encoding::Utf16},
    };
    for (const Case& c : cases) {
        const ListFile f = readListFile(c.bytes);
        EXPECT_EQ(f.lines, lines) << c.name;
        EXPECT_EQ(f.encoding, c.encoding) << c.name;
        EXPECT_TRUE(f.badLines.empty()) << c.name;
    }
}

TEST(ListFile, ReadsGb18030FourByteCodesAndEveryLineEnd) {
    // 𠀀 and 한 have only four-byte codes in GB18030.
    const ListFile f = readListFile(encoded(rt::Charset::Gb18030, u"𠀀字\r한국\r末\n"));
    EXPECT_EQ(f.lines, (std::vector<std::u16string>{u"𠀀字", u"한국", u"末"}));
    EXPECT_EQ(f.encoding, ListFile::Encoding::Gb18030);
    EXPECT_TRUE(f.badLines.empty());
}

TEST(ListFile, AFileCutInsideACharacterLosesOnlyThatCharacter) {
    const std::u16string_view content = u"敏感\r\n坏人";
    auto cut = [](std::string bytes, std::size_t n) { return bytes.substr(0, bytes.size() - n); };
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::u16string> lines;
    };
    // A character cut off at the file's end is dropped quietly: it neither appears nor counts as a
    // bad line. Cuts of 1 or 2 bytes in UTF-8, 1 or 3 in GB18030, an odd UTF-16 byte, or a lost
    // low half all leave 坏.
    const Case cases[] = {
        {"UTF-8", cut(encoded(rt::Charset::Utf8, content), 1), {u"敏感", u"坏"}},
        {"UTF-8", cut(encoded(rt::Charset::Utf8, content), 2), {u"敏感", u"坏"}},
        {"GBK", cut(encoded(rt::Charset::Gbk, content), 1), {u"敏感", u"坏"}},
        {"GB18030 four-byte", cut(encoded(rt::Charset::Gb18030, u"敏感\r\n坏𠀀"), 1), {u"敏感", u"坏"}},
        {"GB18030 four-byte", cut(encoded(rt::Charset::Gb18030, u"敏感\r\n坏𠀀"), 3), {u"敏感", u"坏"}},
        {"UTF-16 odd byte", cut(utf16Bytes(content, false), 1), {u"敏感", u"坏"}},
        {"UTF-16 half a pair", cut(utf16Bytes(u"敏感\r\n坏𠀀", true), 2), {u"敏感", u"坏"}},
    };
    for (const Case& c : cases) {
        const ListFile f = readListFile(c.bytes);
        EXPECT_EQ(f.lines, c.lines) << c.name;
        EXPECT_TRUE(f.badLines.empty()) << c.name;
    }
}

TEST(ListFile, BytesThatBeginNoCharacterSkipTheirLine) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::u16string> lines;
        std::vector<std::size_t> badLines;
        ListFile::Encoding encoding;
    };
    const std::string u8 = encoded(rt::Charset::Utf8, u"敏感\r\n坏人\r\n"), gb = encoded(rt::Charset::Gbk, u"敏感\r\n");
    const Case cases[] = {
        // A damaged UTF-8 list stays UTF-8.
        {"UTF-8", u8 + "好\xFF\r\n" + encoded(rt::Charset::Utf8, u"词一\r\n词二"), {u"敏感", u"坏人", u"词一", u"词二"}, {3}, ListFile::Encoding::Utf8},
        {"UTF-8 with BOM", "\xEF\xBB\xBF" "a\r\n\xC3(\r\nb", {u"a", u"b"}, {2}, ListFile::Encoding::Utf8},
        {"GBK, 0xFF", gb + "\xFF\r\n" + encoded(rt::Charset::Gbk, u"坏人"), {u"敏感", u"坏人"}, {2}, ListFile::Encoding::Gb18030},
        {"GBK, a lead byte at a line end", gb + "\x81\r\nx", {u"敏感", u"x"}, {2}, ListFile::Encoding::Gb18030},
        {"GBK, a note", gb + "#\xFF\r\nx", {u"敏感", u"x"}, {}, ListFile::Encoding::Gb18030},
        {"UTF-16, a lone half", utf16Bytes(u"a\r\n\xDC00" u"b\r\nc", false), {u"a", u"c"}, {2}, ListFile::Encoding::Utf16},
    };
    for (const Case& c : cases) {
        const ListFile f = readListFile(c.bytes);
        EXPECT_EQ(f.lines, c.lines) << c.name;
        EXPECT_EQ(f.badLines, c.badLines) << c.name;
        EXPECT_EQ(f.encoding, c.encoding) << c.name;
    }
}

TEST(ListFile, EmptyFilesHoldNoLines) {
    // None of these gives a line: no bytes, a byte-order mark alone, blank lines only, or a note
    // only.
    for (const std::string_view bytes : {"", "\xEF\xBB\xBF", "\xFF\xFE", "\r\n\r\n", "# only a note"}) {
        const ListFile f = readListFile(bytes);
        EXPECT_TRUE(f.lines.empty()) << bytes;
        EXPECT_TRUE(f.badLines.empty()) << bytes;
    }
}

TEST(ListFile, TypoPairsTakeEachWayOfPartingTheWords) {
    // Words may be parted by a blank, a tab, an ASCII or full-width comma, an arrow with or
    // without blanks, or an ideographic space. A third word is ignored, and a pair with both words
    // the same is dropped. A line with one word is reported through lonely as an index into
    // f.lines, here 7 for 孤词, not as a file line number.
    const ListFile f = readListFile(encoded(rt::Charset::Utf8,
                                            u"在坐 在座\r\n按步\t按部\r\n以经,已经\r\n既使，即使\r\n蓝球→篮球\r\n"
                                            u"坚苦 -> 艰苦\r\n题纲　提纲\r\n孤词\r\n再接再励 再接再厉 旧的说法\r\n同 同"));
    std::vector<std::size_t> lonely;
    EXPECT_EQ(typoPairs(f, &lonely), (std::vector<std::pair<std::u16string, std::u16string>>{
                                         {u"在坐", u"在座"}, {u"按步", u"按部"}, {u"以经", u"已经"}, {u"既使", u"即使"},
                                         {u"蓝球", u"篮球"}, {u"坚苦", u"艰苦"}, {u"题纲", u"提纲"}, {u"再接再励", u"再接再厉"}}));
    EXPECT_EQ(lonely, std::vector<std::size_t>{7});
    EXPECT_EQ(f.lines[lonely[0]], u"孤词");
}

TEST(ListFile, NewListsAreNotesOnlyAndTheirExampleWorksUncommented) {
    struct Case {
        std::string file;
        bool typo;
    };
    for (const Case& c : {Case{newSensitiveListFile(), false}, Case{newTypoListFile(), true}}) {
        // New list files start with the UTF-8 byte-order mark and use CR LF throughout. They hold
        // only notes, so reading one yields no lines and no terms.
        ASSERT_TRUE(c.file.starts_with("\xEF\xBB\xBF"));
        EXPECT_TRUE(c.file.ends_with("\r\n"));
        EXPECT_EQ(std::count(c.file.begin(), c.file.end(), '\n'), std::count(c.file.begin(), c.file.end(), '\r'));
        const ListFile f = readListFile(c.file);
        EXPECT_EQ(f.encoding, ListFile::Encoding::Utf8);
        EXPECT_TRUE(f.lines.empty());
        EXPECT_TRUE(f.badLines.empty());
        std::vector<std::size_t> lonely;
        EXPECT_TRUE(sensitiveTerms(f).empty());
        EXPECT_TRUE(typoPairs(f, &lonely).empty());
        EXPECT_TRUE(lonely.empty());

        // The last note is the example line: without its # it is a term, or a pair.
        const std::size_t lastLine = c.file.rfind("\r\n", c.file.size() - 3) + 2;
        const ListFile example = readListFile(c.file.substr(lastLine + 1));
        ASSERT_EQ(example.lines.size(), 1u);
        if (c.typo) {
            EXPECT_EQ(typoPairs(example).size(), 1u);
        } else {
            EXPECT_EQ(sensitiveTerms(example).size(), 1u);
        }
    }
}
