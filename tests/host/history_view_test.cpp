// What the history windows show: time and count texts, the rows, and two texts compared as runs.
#include <gtest/gtest.h>

#include "app/writing/history_view.hpp"
#include "runtime/text.hpp"

using core::VersionInfo;
using core::VersionReason;
using rt::gbk;
using rt::RunLook;
using rt::TextRun;

namespace {

// Each case builds a local time with localSeconds and expects versionTimeText to show it to the
// minute, with the seconds cut off rather than rounded: 14:05:59 shows as 14:05, and 23:59:59 on a
// leap day stays on 2024-02-29.
TEST(HistoryView, TimesAreLocalDateAndMinute) {
    struct Case {
        int y, mo, d, h, mi, s;
        const char* shown;
    } cases[] = {
        {2026, 12, 13, 14, 5, 59, "2026-12-13 14:05"},
        {1970, 1, 1, 0, 0, 0, "1970-01-01 00:00"},
        {2024, 2, 29, 23, 59, 59, "2024-02-29 23:59"},
        {2000, 3, 1, 0, 1, 0, "2000-03-01 00:01"},
        {2100, 12, 31, 12, 30, 0, "2100-12-31 12:30"},
    };
    for (const Case& c : cases) {
        // localSeconds and versionTimeText are only checked as a pair, so whatever zone offset one
        // applies the other must undo.
        EXPECT_EQ(core::versionTimeText(core::localSeconds(c.y, c.mo, c.d, c.h, c.mi, c.s)), c.shown);
    }
}

TEST(HistoryView, CountChangesCarryTheirSign) {
    // A positive change gets an explicit plus sign.
    EXPECT_EQ(core::countChangeText(120), "+120");
    // A negative change is written with the minus sign U+2212 rather than an ASCII hyphen, so the
    // expected text goes through gbk like any other non-ASCII text.
    EXPECT_EQ(core::countChangeText(-35), gbk(u8"−35"));
    EXPECT_EQ(core::countChangeText(0), "0");
}

TEST(HistoryView, VersionRowsNameWhatTheAuthorNamedOrWhatTheChapterWasCalled) {
    // The minute is count % 60, so 150 gives 09:30 and both 185 and 65 give 09:05; each row's time
    // therefore shows which version it came from.
    auto v = [](std::uint32_t count, VersionReason why, const char8_t* name, const char8_t* label) {
        VersionInfo i;
        i.time = core::localSeconds(2026, 12, 13, 9, count % 60, 0);
        i.reason = why;
        i.name = gbk(name);
        i.label = gbk(label);
        i.count = count;
        return i;
    };
    const std::vector<VersionInfo> versions = {
        v(150, VersionReason::Manual, u8"第一章 雨夜", u8"改完开头"),
        v(185, VersionReason::Periodic, u8"第一章 雨夜", u8""),
        v(65, VersionReason::Left, u8"第一章", u8""),
    };
    // The third column holds the label where one was given, the version's chapter name where it
    // differs from the name passed here, and nothing otherwise. The last column is this count
    // minus the next listed one: 150 − 185 = −35 and 185 − 65 = +120. The last row has nothing
    // after it, so that column stays empty.
    const auto rows = core::versionRows(versions, gbk(u8"第一章 雨夜"));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], gbk(u8"2026-12-13 09:30\t手动保存\t改完开头\t150\t−35"));
    EXPECT_EQ(rows[1], gbk(u8"2026-12-13 09:05\t定时\t\t185\t+120"));
    EXPECT_EQ(rows[2], gbk(u8"2026-12-13 09:05\t离开本章\t第一章\t65\t"));
}

// deletedRows gives name, deletion time in the versionTimeText form, and count, separated by tabs;
// an empty name is shown as （未命名）.
TEST(HistoryView, DeletedRowsGiveNameDateAndCount) {
    core::DeletedChapter d;
    d.name = gbk(u8"第九章");
    d.deletedAt = core::localSeconds(2026, 12, 1, 8, 0, 0);
    d.count = 3000;
    // The copy differs only in its cleared name, so the two rows can differ only in their first
    // column.
    core::DeletedChapter unnamed = d;
    unnamed.name.clear();
    EXPECT_EQ(core::deletedRows({d, unnamed}),
              (std::vector<std::string>{gbk(u8"第九章\t2026-12-01 08:00\t3000"), gbk(u8"（未命名）\t2026-12-01 08:00\t3000")}));
}

// text is both versions merged into one UTF-16 string, runs cover it exactly with lengths in
// UTF-16 units, and changeAt holds each change's start in that string. In the third case 猫 is
// deleted at 0 and 狗 inserted at 1, 在 is kept, and 屋里 is deleted at 3 with 门外 inserted at 5. Each
// replacement counts once as an insertion and once as a deletion, which gives 2 and 2.
TEST(HistoryView, ComparisonsShowBothTextsInRunsWithTheirChangeStarts) {
    struct Case {
        const char8_t *older, *newer;
        std::u16string text;
        std::vector<TextRun> runs;
        std::vector<std::size_t> changeAt;
        int inserted, deleted;
    } cases[] = {
        {u8"猫在屋里", u8"猫在屋里", u"猫在屋里", {{RunLook::Plain, 4}}, {}, 0, 0},
        {u8"猫在屋里", u8"猫睡在屋里", u"猫睡在屋里", {{RunLook::Plain, 1}, {RunLook::Inserted, 1}, {RunLook::Plain, 3}}, {1}, 1, 0},
        {u8"猫在屋里", u8"狗在门外", u"猫狗在屋里门外",
         {{RunLook::Deleted, 1}, {RunLook::Inserted, 1}, {RunLook::Plain, 1}, {RunLook::Deleted, 2}, {RunLook::Inserted, 2}},
         {0, 3}, 2, 2},
        // A line break is one unit either side, so the runs stay on the characters the control shows.
        {u8"甲\r\n乙\r\n丙", u8"甲\r\n丙", u"甲\n乙\n丙", {{RunLook::Plain, 2}, {RunLook::Deleted, 2}, {RunLook::Plain, 1}}, {2}, 0, 1},
        // A character past the BMP is two units, never split.
        {u8"你😀好", u8"你好", u"你😀好", {{RunLook::Plain, 1}, {RunLook::Deleted, 2}, {RunLook::Plain, 1}}, {1}, 0, 1},
        {u8"", u8"新的", u"新的", {{RunLook::Inserted, 2}}, {0}, 1, 0},
    };
    for (const Case& c : cases) {
        // Failures are labelled with the newer text, converted back to UTF-8.
        SCOPED_TRACE(rt::toUtf8(gbk(c.newer)));
        const core::Comparison got = core::compareTexts(gbk(c.older), gbk(c.newer));
        EXPECT_TRUE(got.text == c.text);
        EXPECT_EQ(got.runs, c.runs);
        EXPECT_EQ(got.changeAt, c.changeAt);
        EXPECT_EQ(got.inserted, c.inserted);
        EXPECT_EQ(got.deleted, c.deleted);
        EXPECT_TRUE(got.exact);
    }
    // A replacement is one change from its deletion's start to its insertion's end.
    const core::Comparison replaced = core::compareTexts(gbk(u8"猫在屋里"), gbk(u8"狗在门外"));
    // The first change runs from 猫 at 0 to just past 狗 at 2, and the second from 屋里 at 3 to just
    // past 门外 at 7, so the ends are exclusive.
    EXPECT_EQ(replaced.changeEnd, (std::vector<std::size_t>{2, 7}));
}

TEST(HistoryView, SummarySaysHowManyOrThatNothingChanged) {
    // The flag picks what the text was compared with: true gives "same as the current content",
    // false gives "same as the previous version".
    EXPECT_EQ(core::comparisonSummary(core::compareTexts("abc", "abc"), true), gbk(u8"与当前内容相同"));
    EXPECT_EQ(core::comparisonSummary(core::compareTexts("abc", "abc"), false), gbk(u8"与上一版本相同"));
    // The space replaced by X is one insertion and one deletion, and the appended "!" is a second
    // insertion, which makes 2 and 1.
    EXPECT_EQ(core::comparisonSummary(core::compareTexts("a b c", "aXb c!"), true), gbk(u8"插入 2 处，删除 1 处"));
}

// nextChange returns an index into the change starts, or -1 where there is none. Going forward it
// finds the first start after from, so 3 gives 1 and 42 gives -1. Going back it finds the last
// start before from, so 10 gives 0 and 3 gives -1.
TEST(HistoryView, NextChangeStepsThroughTheStartsAndStopsAtEitherEnd) {
    const std::vector<std::size_t> at = {3, 10, 42};
    struct Case {
        std::ptrdiff_t from;
        bool forward;
        std::ptrdiff_t index;
    } cases[] = {
        {-1, true, 0}, {0, true, 0}, {3, true, 1}, {9, true, 1}, {10, true, 2}, {42, true, -1},
        {100, false, 2}, {42, false, 1}, {11, false, 1}, {10, false, 0}, {3, false, -1}, {0, false, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(core::nextChange(at, c.from, c.forward), c.index) << c.from << " " << c.forward;
    // With no changes at all, even a step forward from before the start finds nothing.
    EXPECT_EQ(core::nextChange({}, -1, true), -1);
}

}  // namespace
