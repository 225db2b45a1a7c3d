// Find and replace on GBK text: matches only on whole characters, wrap-around, the whole book's lines.
#include "app/writing/book_find.hpp"

#include <gtest/gtest.h>

#include <random>

#include "runtime/text.hpp"

using core::FindHit;
using rt::gbk;

namespace {

// `starts` holds the byte offsets where matches must begin, in ascending order.
struct BoundaryCase {
    const char* what;  // of the case
    std::string text, search;
    std::vector<std::size_t> starts;
};

// 中文 is D6 D0 CE C4; 81 41 is a character whose trailing byte is 'A'; B0 B0 and A1 A1 hide B0 A1 (啊)
// across their boundary.
TEST(BookFind, MatchesOnlyWholeCharacters) {
    // "\xD0\xCE" spans two characters, so it never matches. The 'A' at byte 1 is a trailing byte,
    // so only offset 2 counts. B0 A1 appears at offset 1 across a boundary, but only offset 4 is a
    // character. A lone lead byte at the text's end counts as one character.
    const std::vector<BoundaryCase> cases = {
        {"second byte of one and first of the next", gbk(u8"中文"), "\xD0\xCE", {}},
        {"the character itself", gbk(u8"中文"), gbk(u8"文"), {2}},
        {"Latin letter equal to a trailing byte", "\x81\x41" "A\x81\x41", "A", {2}},
        {"trailing byte equal to a leading byte", "\xB0\xB0\xA1\xA1\xB0\xA1", "\xB0\xA1", {4}},
        {"half a character searched", gbk(u8"中中"), "\xD6", {}},
        {"lone leading byte at the very end", "ab\xD6", "\xD6", {2}},
        {"mixed text", gbk(u8"a中b中b"), gbk(u8"中b"), {1, 4}},
        {"plain ASCII", "abcabc", "bc", {1, 4}},
        {"backslash as a trailing byte", "\x95\x5C\\", "\\", {2}},
        {"not there", gbk(u8"中文"), gbk(u8"英"), {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(core::findAll(c.text, c.search), c.starts) << c.what;
        EXPECT_EQ(core::countMatches(c.text, c.search), c.starts.size()) << c.what;
        // Every offset up to and including the text's end is tried, so isMatchAt must be false on
        // trailing bytes and at the end itself.
        for (std::size_t at = 0; at <= c.text.size(); ++at) {
            const bool expected = std::find(c.starts.begin(), c.starts.end(), at) != c.starts.end();
            EXPECT_EQ(core::isMatchAt(c.text, c.search, at), expected) << c.what << " at " << at;
        }
        // Replace All must count the same matches as findAll, so all four functions cut the text
        // into characters the same way.
        EXPECT_EQ(core::replaceAllMatches(c.text, c.search, "#").count, c.starts.size()) << c.what;
    }
}

// A literal re-statement: cut the text into characters and compare character sequences.
std::vector<std::string> characters(const std::string& s) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < s.size();) {
        // A byte of 0x80 or above takes the next byte with it whatever that byte is; only at the
        // very end does it stand alone.
        const std::size_t n = static_cast<unsigned char>(s[i]) >= 0x80 && i + 1 < s.size() ? 2 : 1;
        out.push_back(s.substr(i, n));
        i += n;
    }
    return out;
}

// A search over whole characters, left to right and without overlap: after a match it skips the
// matched characters, and `byte` tracks the byte offset of character i.
std::vector<std::size_t> referenceFindAll(const std::string& text, const std::string& what) {
    const auto t = characters(text), w = characters(what);
    std::vector<std::size_t> out;
    // An empty search finds nothing, as the real functions must.
    if (w.empty()) return out;
    std::size_t byte = 0;
    for (std::size_t i = 0; i < t.size();) {
        if (i + w.size() <= t.size() && std::equal(w.begin(), w.end(), t.begin() + static_cast<long>(i))) {
            out.push_back(byte);
            for (std::size_t k = 0; k < w.size(); ++k) byte += t[i + k].size();
            i += w.size();
        } else {
            byte += t[i].size();
            ++i;
        }
    }
    return out;
}

TEST(BookFind, AgreesWithACharacterByCharacterSearchOnRandomText) {
    // The pieces include "\xD0\xCE" (the bytes across 中文's boundary), B0 B0 and A1 A1, which hide
    // B0 A1, and a lone lead byte, to set boundary traps.
    const std::vector<std::string> pieces = {"\xD6\xD0", "\xCE\xC4", "\xD0\xCE", "A", "\x81\x41", "\xB0\xB0", "\xA1\xA1",
                                             "\xB0\xA1", "\r\n", " ", "\xD6"};
    std::mt19937 rng(7);
    for (int round = 0; round < 3000; ++round) {
        std::string text, what;
        const int n = static_cast<int>(rng() % 20);
        for (int i = 0; i < n; ++i) text += pieces[rng() % pieces.size()];
        // Often a piece of the text itself, cut anywhere, so half characters are searched too.
        if (rng() % 2 && !text.empty()) {
            const std::size_t from = rng() % text.size();
            // A cut of 1 to 4 bytes starting anywhere, so the search can begin or end in the
            // middle of a character.
            what = text.substr(from, 1 + rng() % 4);
        } else {
            for (int i = 0, m = 1 + static_cast<int>(rng() % 2); i < m; ++i) what += pieces[rng() % pieces.size()];
        }
        // A lone leading byte ends a text only at its very end; inside, the piece after takes it.
        const auto expected = referenceFindAll(text, what);
        ASSERT_EQ(core::findAll(text, what), expected) << "text " << testing::PrintToString(text) << " search "
                                                       << testing::PrintToString(what);
    }
}

TEST(BookFind, NextAndPreviousWrapAndSayWhen) {
    // Each 猫 is two bytes, so 狗 lies at 2 and 6 and the text is 10 bytes long.
    const std::string t = gbk(u8"猫狗猫狗猫");  // 猫 at 0, 4, 8
    const std::string cat = gbk(u8"猫");
    struct Step {
        bool forward;
        std::size_t from;
        std::size_t at;
        bool wrapped;
    };
    // Forward, a match at `from` itself counts, and from 9, 10 (the end) or 99 it wraps to 0.
    // Backward, a match must start before `from`: from 8 it gives 4, from 0 it wraps to 8, and
    // from 1 it gives 0 without wrapping.
    const Step steps[] = {
        {true, 0, 0, false},  {true, 2, 4, false},  {true, 9, 0, true},   {true, 10, 0, true},  {true, 99, 0, true},
        {false, 10, 8, false}, {false, 8, 4, false}, {false, 0, 8, true}, {false, 1, 0, false},
    };
    for (const auto& s : steps) {
        const auto hit = s.forward ? core::findNext(t, cat, s.from) : core::findPrevious(t, cat, s.from);
        ASSERT_TRUE(hit) << s.forward << " " << s.from;
        EXPECT_EQ(hit->at, s.at) << s.forward << " " << s.from;
        EXPECT_EQ(hit->wrapped, s.wrapped) << s.forward << " " << s.from;
    }
    // One match: going round comes back to it, and says so.
    const auto only = core::findNext(gbk(u8"一猫"), cat, 4);
    ASSERT_TRUE(only);
    EXPECT_EQ(only->at, 2u);
    EXPECT_TRUE(only->wrapped);
    // With no match at all, both directions return an empty result rather than wrapping.
    EXPECT_FALSE(core::findNext(t, gbk(u8"鱼"), 0));
    EXPECT_FALSE(core::findPrevious(t, gbk(u8"鱼"), 4));
}

TEST(BookFind, EmptySearchTextFindsAndReplacesNothing) {
    const std::string t = gbk(u8"中文");
    EXPECT_TRUE(core::findAll(t, "").empty());
    EXPECT_EQ(core::countMatches(t, ""), 0u);
    EXPECT_FALSE(core::findNext(t, "", 0));
    EXPECT_FALSE(core::findPrevious(t, "", 4));
    EXPECT_FALSE(core::isMatchAt(t, "", 0));
    // An empty search would match everywhere, so Replace All leaves the text as it is and counts
    // 0.
    const auto r = core::replaceAllMatches(t, "", "x");
    EXPECT_EQ(r.text, t);
    EXPECT_EQ(r.count, 0u);
    EXPECT_EQ(core::findInChapter(t, "", 10).count, 0u);
    EXPECT_TRUE(core::findAll("", gbk(u8"中")).empty());
}

TEST(BookFind, OverlappingMatchesCountOnceButStepOneByOne) {
    // findAll and countMatches skip past each match, so "aaaa" gives 0 and 2, and "aaaaa" still
    // counts 2.
    EXPECT_EQ(core::findAll("aaaa", "aa"), (std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(core::countMatches("aaaaa", "aa"), 2u);
    EXPECT_EQ(core::replaceAllMatches("aaa", "aa", "b").text, "ba");
    // Stepping starts wherever it is asked, so a match overlapping the previous one is still
    // reached.
    EXPECT_EQ(core::findNext("aaa", "aa", 1)->at, 1u);
    EXPECT_EQ(core::findPrevious("aaa", "aa", 1)->at, 0u);
    const std::string hh = gbk(u8"哈哈哈");
    EXPECT_EQ(core::countMatches(hh, gbk(u8"哈哈")), 1u);
    // 哈哈哈 counts one match of 哈哈, but findNext from byte 2 finds the overlapping one there.
    EXPECT_EQ(core::findNext(hh, gbk(u8"哈哈"), 2)->at, 2u);
}

TEST(BookFind, ReplaceAllCountsEveryMatchAndNeverRescansWhatItPutIn) {
    struct Case {
        std::string text, what, with, result;
        std::size_t count;
    };
    // A replacement holding the search text is not searched again (中中 gives 2, not more). An empty
    // replacement deletes. The hidden B0 A1 stays, so the count is 1. CR LF can be turned into LF.
    const Case cases[] = {
        {gbk(u8"中文中"), gbk(u8"中"), gbk(u8"中中"), gbk(u8"中中文中中"), 2},
        {gbk(u8"他说，他笑"), gbk(u8"他"), gbk(u8"她"), gbk(u8"她说，她笑"), 2},
        {gbk(u8"的的的"), gbk(u8"的"), "", "", 3},
        {"\xB0\xB0\xA1\xA1\xB0\xA1", "\xB0\xA1", "X", "\xB0\xB0\xA1\xA1X", 1},
        {gbk(u8"无"), gbk(u8"有"), gbk(u8"无"), gbk(u8"无"), 0},
        {"a\r\nb\r\n", "\r\n", "\n", "a\nb\n", 2},
    };
    for (const auto& c : cases) {
        const auto r = core::replaceAllMatches(c.text, c.what, c.with);
        EXPECT_EQ(r.text, c.result) << rt::toUtf8(c.text);
        EXPECT_EQ(r.count, c.count) << rt::toUtf8(c.text);
    }
}

TEST(BookFind, ChapterLinesEndAtCrLfDropLeadingBlanksAndListALineOnce) {
    // Lines end at CR LF, and leading ASCII and full-width spaces are dropped from what is shown.
    // There are four 猫, but the third line holds two, so only three lines are listed.
    const std::string text = gbk(u8"第一行\r\n    第二行有猫\r\n　　第三行猫猫\r\n\r\n猫");
    const auto hits = core::findInChapter(text, gbk(u8"猫"), 10);
    EXPECT_EQ(hits.count, 4u);
    ASSERT_EQ(hits.lines.size(), 3u);
    EXPECT_EQ(hits.lines[0].shown, gbk(u8"第二行有猫"));
    EXPECT_EQ(hits.lines[1].shown, gbk(u8"第三行猫猫"));
    EXPECT_EQ(hits.lines[2].shown, gbk(u8"猫"));
    for (const auto& l : hits.lines) EXPECT_TRUE(core::isMatchAt(text, gbk(u8"猫"), l.matchAt));
    // A line holding two matches points at the first of them.
    EXPECT_EQ(hits.lines[1].matchAt, text.find(gbk(u8"猫猫")));

    // The limit caps the lines listed, not the count.
    const auto limited = core::findInChapter(text, gbk(u8"猫"), 1);
    EXPECT_EQ(limited.count, 4u) << "the count is the chapter's, whatever is listed";
    EXPECT_EQ(limited.lines.size(), 1u);

    // A search for the line break itself shows the line it ends.
    const auto breaks = core::findInChapter(gbk(u8"甲\r\n乙"), "\r\n", 5);
    ASSERT_EQ(breaks.lines.size(), 1u);
    EXPECT_EQ(breaks.lines[0].shown, gbk(u8"甲\r"));
}

TEST(BookFind, ALongLineIsCutAroundTheMatchOnCharacterBoundaries) {
    std::string line;
    // Odd positions hold 天 (two bytes) and even ones 'a', with 猫 in place of the 'a' at position
    // 60, so the line is far longer than the cut.
    for (int i = 0; i < 100; ++i) line += gbk(i == 60 ? u8"猫" : (i % 2 ? u8"天" : u8"a"));
    const auto hits = core::findInChapter(line, gbk(u8"猫"), 5);
    ASSERT_EQ(hits.lines.size(), 1u);
    const std::string& shown = hits.lines[0].shown;
    // Two-byte GBK marks added at each end where the line was cut.
    const std::string dots = "\xA1\xAD";
    ASSERT_TRUE(shown.starts_with(dots));
    ASSERT_TRUE(shown.ends_with(dots));
    // Two bytes off each end remove the marks.
    const std::string middle = shown.substr(2, shown.size() - 4);
    EXPECT_LE(middle.size(), core::kShownBytes);
    EXPECT_NE(middle.find(gbk(u8"猫")), std::string::npos);
    // Whole characters of the line: the cut piece is found at a character start.
    EXPECT_EQ(core::countMatches(line, middle), 1u);
    // A match longer than the cut still shows whole.
    std::string longWhat;
    // Whole characters from the line's start, until the piece reaches at least 120 bytes.
    for (const auto& c : characters(line)) {
        if (longWhat.size() >= 120) break;
        longWhat += c;
    }
    // Even with a limit of one line, the single hit is listed with the whole match.
    const auto longHit = core::findInChapter(line, longWhat, 1);
    ASSERT_EQ(longHit.lines.size(), 1u);
    EXPECT_NE(longHit.lines[0].shown.find(longWhat), std::string::npos);
}

TEST(BookFind, BookResultsNameTheirChaptersInOrderAndSkipTheRest) {
    const std::string a = gbk(u8"猫在\r\n屋里"), b = gbk(u8"没有"), c = gbk(u8"猫猫");
    const std::string na = gbk(u8"第一章"), nb = gbk(u8"第二章"), nc = gbk(u8"第三章");
    const core::BookChapter book[] = {{na, a}, {nb, b}, {nc, c}};
    // Chapters without a match get no entry, and `chapter` is the index into the book.
    const auto hits = core::findInBook(book, gbk(u8"猫"), 10);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].chapter, 0u);
    EXPECT_EQ(hits[0].count, 1u);
    // The shown line stops at the chapter's first CR LF.
    EXPECT_EQ(hits[0].lines[0].shown, gbk(u8"猫在"));
    EXPECT_EQ(hits[1].chapter, 2u);
    EXPECT_EQ(hits[1].count, 2u);
    // 猫猫 is one line holding two matches, so it is counted twice but listed once.
    EXPECT_EQ(hits[1].lines.size(), 1u);
}

}  // namespace
