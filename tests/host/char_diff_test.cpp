// Character comparison of two versions: the runs spell both texts, never split a surrogate pair, and
// change as few characters as can be; unrelated long texts give up within the effort limit.
#include "app/history/char_diff.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

using core::Change;
using core::CharDiff;
using core::DiffRun;

namespace {

bool isHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// The characters of a text, each as its units: a high surrogate with a low one after it is one.
std::vector<std::u16string> characters(std::u16string_view s) {
    std::vector<std::u16string> out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const std::size_t n = isHigh(s[i]) && i + 1 < s.size() && isLow(s[i + 1]) ? 2 : 1;
        out.emplace_back(s.substr(i, n));
        i += n - 1;
    }
    return out;
}

bool splitsPair(std::u16string_view s, std::size_t at) { return at > 0 && at < s.size() && isHigh(s[at - 1]) && isLow(s[at]); }

struct Counted {
    std::size_t deleted = 0, inserted = 0;  // characters
};

// Checks what holds of every answer and counts the characters it changes.
Counted checkRuns(const CharDiff& d, std::u16string_view older, std::u16string_view newer, const std::string& what) {
    std::u16string spelledOld, spelledNew;
    Counted c;
    for (std::size_t i = 0; i < d.runs.size(); ++i) {
        const DiffRun& r = d.runs[i];
        EXPECT_GT(r.length, 0u) << what << " run " << i;
        if (i > 0) {
            EXPECT_NE(r.change, d.runs[i - 1].change) << what << " run " << i << " not merged";
            EXPECT_FALSE(r.change == Change::Deleted && d.runs[i - 1].change == Change::Inserted)
                << what << " run " << i << ": insertion before deletion";
        }
        const bool inOld = r.change != Change::Inserted;
        std::u16string& spelled = inOld ? spelledOld : spelledNew;
        const std::u16string_view text = inOld ? older : newer;
        EXPECT_EQ(r.at, spelled.size()) << what << " run " << i;
        if (r.at + r.length > text.size()) {
            ADD_FAILURE() << what << " run " << i << " past the end";
            return c;
        }
        EXPECT_FALSE(splitsPair(text, r.at) || splitsPair(text, r.at + r.length)) << what << " run " << i;
        const std::u16string_view piece = text.substr(r.at, r.length);
        spelled += piece;
        if (r.change == Change::Same) {
            EXPECT_FALSE(splitsPair(newer, spelledNew.size())) << what << " run " << i;
            spelledNew += piece;
        }
        if (r.change == Change::Deleted) c.deleted += characters(piece).size();
        if (r.change == Change::Inserted) c.inserted += characters(piece).size();
    }
    EXPECT_TRUE(spelledOld == older) << what << ": the runs do not spell the older text";
    EXPECT_TRUE(spelledNew == newer) << what << ": the runs do not spell the newer text";
    return c;
}

// The longest common subsequence of characters, by the whole table.
std::size_t commonLength(std::u16string_view older, std::u16string_view newer) {
    const auto a = characters(older), b = characters(newer);
    std::vector<std::vector<std::size_t>> l(a.size() + 1, std::vector<std::size_t>(b.size() + 1, 0));
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j)
            l[i][j] = a[i - 1] == b[j - 1] ? l[i - 1][j - 1] + 1 : std::max(l[i - 1][j], l[i][j - 1]);
    return l[a.size()][b.size()];
}

// Runs written as "=2 -1 +1": equal, deleted, inserted, with their lengths in units.
std::string shown(const CharDiff& d) {
    std::string out;
    for (const DiffRun& r : d.runs) {
        if (!out.empty()) out += ' ';
        out += r.change == Change::Same ? '=' : r.change == Change::Deleted ? '-' : '+';
        out += std::to_string(r.length);
    }
    return out;
}

// Units in hex, for failure messages: surrogates show as they are.
std::string units(std::u16string_view s) {
    std::string out;
    char unit[8];
    for (const char16_t u : s) {
        std::snprintf(unit, sizeof unit, "%s%04X", out.empty() ? "" : " ", static_cast<unsigned>(u));
        out += unit;
    }
    return out;
}

// U+20BB7 is D842 DFB7; U+20BB6 (D842 DFB6) shares its high surrogate, U+2A7B7 (D869 DFB7) its low one.
constexpr char16_t kJi[] = u"\U00020BB7";
constexpr char16_t kSameHigh[] = u"\U00020BB6";
constexpr char16_t kSameLow[] = u"\U0002A7B7";

struct Case {
    const char* what;
    std::u16string older, newer;
    std::size_t common;    // characters kept by a shortest script
    std::string runs;      // the runs as shown(), where only one answer is right; "*" where several are
};

TEST(CharDiff, CasesSpellBothTextsWithTheFewestChanges) {
    const std::u16string ji = kJi, sameHigh = kSameHigh, sameLow = kSameLow;
    const std::vector<Case> cases = {
        {"insert in the middle", u"他走了", u"他慢慢走了", 3, "=1 +2 =2"},
        {"delete in the middle", u"他慢慢走了", u"他走了", 3, "=1 -2 =2"},
        {"replace in the middle", u"他走了出去", u"他跑了出去", 4, "=1 -1 +1 =3"},
        {"insert at the start", u"走了", u"他走了", 2, "+1 =2"},
        {"delete at the start", u"他走了", u"走了", 2, "-1 =2"},
        {"replace at the start", u"他走了", u"她走了", 2, "-1 +1 =2"},
        {"insert at the end", u"他走", u"他走了。", 2, "=2 +2"},
        {"delete at the end", u"他走了。", u"他走", 2, "=2 -2"},
        {"the whole text replaced", u"春眠不觉晓", u"处处闻啼鸟", 0, "-5 +5"},
        {"empty older", u"", u"新的一章", 0, "+4"},
        {"empty newer", u"旧的一章", u"", 0, "-4"},
        {"both empty", u"", u"", 0, ""},
        {"identical", u"第一章 风起", u"第一章 风起", 6, "=6"},
        {"CJK and Latin mixed", u"他用iPhone 12拍照", u"她用iPhone 15 Pro拍照", 11, "-1 +1 =9 -1 +5 =2"},
        {"pair inserted next to BMP", u"中文", u"中" + ji + u"文", 2, "=1 +2 =1"},
        {"pair deleted next to BMP", u"中" + ji + u"文", u"中文", 2, "=1 -2 =1"},
        {"pair replaced by BMP", u"中" + ji + u"文", u"中吉文", 2, "=1 -2 +1 =1"},
        {"BMP replaced by pair", u"中吉文", u"中" + ji + u"文", 2, "=1 -1 +2 =1"},
        {"pair replaced by one with its high surrogate", u"中" + ji + u"文", u"中" + sameHigh + u"文", 2, "=1 -2 +2 =1"},
        {"pair replaced by one with its low surrogate", u"中" + ji + u"文", u"中" + sameLow + u"文", 2, "=1 -2 +2 =1"},
        {"pair at the very end replaced", u"a" + ji, u"a" + sameHigh, 1, "=1 -2 +2"},
        {"pair at the very start replaced", ji + u"a", sameLow + u"a", 1, "-2 +2 =1"},
        {"pair's halves alone", ji, u"\xD842x\xDFB7", 0, "-2 +3"},
        {"one of three alike deleted", u"aaa", u"aa", 2, "=2 -1"},
        {"one of three alike inserted", u"哈哈哈", u"哈哈哈哈", 3, "=3 +1"},
        {"repeats moved about", u"abcabba", u"cbabac", 4, "*"},
        {"alike characters around a change", u"啊啊啊嗯啊啊", u"啊啊嗯嗯啊啊啊", 5, "*"},
        {"pairs repeated", ji + ji + u"a" + ji, ji + u"a" + ji + ji, 3, "*"},
    };
    for (const Case& c : cases) {
        const std::string what = c.what;
        const CharDiff d = core::diffCharacters(c.older, c.newer);
        EXPECT_TRUE(d.exact) << what;
        const Counted n = checkRuns(d, c.older, c.newer, what);
        ASSERT_EQ(commonLength(c.older, c.newer), c.common) << what << ": the table itself is wrong";
        EXPECT_EQ(n.deleted, characters(c.older).size() - c.common) << what;
        EXPECT_EQ(n.inserted, characters(c.newer).size() - c.common) << what;
        if (c.runs != "*") EXPECT_EQ(shown(d), c.runs) << what;
    }
}

// Short texts of a few letters, two CJK characters, pairs sharing a half and lone halves (a lone high
// then a lone low make a pair, as they would in the editor), against the whole table's answer.
TEST(CharDiff, RandomTextsChangeAsFewAsTheWholeTable) {
    const std::u16string ji = kJi, sameHigh = kSameHigh, sameLow = kSameLow;
    const std::vector<std::u16string> pieces = {u"a", u"b", u"c", u"中", u"文", ji, sameHigh, sameLow, u"\xD842", u"\xDFB7"};
    std::mt19937 random(20240611);
    auto text = [&] {
        std::u16string s;
        for (std::size_t n = random() % 13; n > 0; --n) s += pieces[random() % pieces.size()];
        return s;
    };
    for (int round = 0; round < 3000; ++round) {
        const std::u16string older = text();
        // Half the time the newer text is the older one edited, as versions are.
        std::u16string newer = older;
        if (round % 2) {
            for (std::size_t edits = random() % 4; edits > 0; --edits) {
                const std::size_t at = newer.empty() ? 0 : random() % (newer.size() + 1);
                if (random() % 2 && at < newer.size())
                    newer.erase(at, 1 + random() % 2);
                else
                    newer.insert(at, pieces[random() % pieces.size()]);
            }
        } else {
            newer = text();
        }
        const std::string what = units(older) + " -> " + units(newer) + " (round " + std::to_string(round) + ")";
        const CharDiff d = core::diffCharacters(older, newer);
        EXPECT_TRUE(d.exact) << what;
        const Counted n = checkRuns(d, older, newer, what);
        const std::size_t common = commonLength(older, newer);
        EXPECT_EQ(n.deleted, characters(older).size() - common) << what;
        EXPECT_EQ(n.inserted, characters(newer).size() - common) << what;
        if (HasFailure()) break;
    }
}

// Chinese text from a fixed seed: characters of the common range U+4E00..U+9FA5, and a comma now and then.
std::u16string chinese(std::size_t characters, unsigned seed) {
    std::mt19937 random(seed);
    std::u16string s;
    s.reserve(characters);
    for (std::size_t i = 0; i < characters; ++i)
        s += i % 17 == 16 ? u'，' : static_cast<char16_t>(0x4E00 + random() % 0x51A6);
    return s;
}

// Deleting characters and inserting ones the older text never holds changes exactly those: nothing
// inserted can be kept, and what was not deleted is a common subsequence.
TEST(CharDiff, ALongChapterWithScatteredEditsStaysExact) {
    const std::u16string older = chinese(100'000, 7);
    std::u16string newer;
    std::mt19937 random(8);
    std::size_t deleted = 0, inserted = 0;
    for (std::size_t i = 0; i < older.size();) {
        const unsigned roll = random() % 200;
        const std::size_t n = 1 + random() % 5;
        if (roll == 0) {
            deleted += std::min(n, older.size() - i);
            i += n;
            continue;
        }
        if (roll == 1) {
            for (std::size_t k = 0; k < n; ++k) newer += static_cast<char16_t>(u'A' + random() % 26);
            inserted += n;
        }
        newer += older[i++];
    }
    ASSERT_GT(deleted + inserted, 1000u);
    const CharDiff d = core::diffCharacters(older, newer);
    EXPECT_TRUE(d.exact);
    const Counted n = checkRuns(d, older, newer, "scattered edits");
    EXPECT_EQ(n.deleted, deleted);
    EXPECT_EQ(n.inserted, inserted);
}

TEST(CharDiff, UnrelatedLongTextsGiveUpKeepingTheCommonEnds) {
    const std::u16string head = u"第三章 夜雨\n", tail = u"\n（本章完）";
    const std::u16string older = head + chinese(200'000, 1) + tail, newer = head + chinese(150'000, 2) + tail;
    const CharDiff d = core::diffCharacters(older, newer);
    EXPECT_FALSE(d.exact);
    checkRuns(d, older, newer, "unrelated");
    const std::vector<DiffRun> expected = {
        {Change::Same, 0, head.size()},
        {Change::Deleted, head.size(), 200'000},
        {Change::Inserted, head.size(), 150'000},
        {Change::Same, head.size() + 200'000, tail.size()},
    };
    EXPECT_EQ(d.runs, expected);
}

TEST(CharDiff, ChangeStartsTakeAReplacementAsOneChange) {
    struct StartsCase {
        const char* what;
        std::u16string older, newer;
        std::vector<std::size_t> starts;
    };
    const std::vector<StartsCase> cases = {
        {"none", u"风起", u"风起", {}},
        {"both empty", u"", u"", {}},
        {"at the start and end", u"他走了", u"她走了。", {0, 3}},
        {"a deletion, a replacement, an insertion", u"一二三四五六七", u"一三四九六七八", {1, 3, 6}},
        {"everything replaced", u"甲乙", u"丙丁", {0}},
    };
    for (const auto& c : cases) {
        const CharDiff d = core::diffCharacters(c.older, c.newer);
        ASSERT_TRUE(d.exact) << c.what;
        EXPECT_EQ(core::changeStarts(d), c.starts) << c.what << ": " << shown(d);
    }
    // Runs as the window may be handed them, not only as the comparison makes them.
    CharDiff handMade;
    handMade.runs = {{Change::Deleted, 0, 1}, {Change::Same, 1, 2}, {Change::Inserted, 3, 1}, {Change::Same, 3, 1},
                     {Change::Deleted, 4, 2}, {Change::Inserted, 4, 1}};
    EXPECT_EQ(core::changeStarts(handMade), (std::vector<std::size_t>{0, 2, 4}));
}

}  // namespace
