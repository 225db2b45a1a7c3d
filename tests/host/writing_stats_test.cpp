/*
 * Checks the daily writing tally, its history file and the helpers around them using only the
 * public calls. A WritingTally is built from a saved history and the time the window opened.
 * rebase() then tells it the character count of the chapter now on screen, and each observe()
 * compares a new count with the last one to add to or take from the day. A history goes through
 * historyText() and parseHistory() and must come back equal, and mergeHistory() joins a base, our
 * copy and the file on disk. BookTally, the target parser and captions, and the stats row layout
 * are checked with worked figures.
 */
#include <gtest/gtest.h>

#include "app/writing/writing_logic.hpp"
#include "app/writing/writing_stats.hpp"
#include "runtime/text.hpp"

using namespace core;
using rt::gbk;

namespace {

// The date defaults to December 2026, so at(12, 9, 0) is 2026-12-12 09:00:00. Month and year come
// last so that most cases need only a day and a time.
rt::LocalDateTime at(int day, int hour, int minute, int second = 0, int month = 12, int year = 2026) {
    return {.year = year, .month = month, .day = day, .hour = hour, .minute = minute, .second = second};
}

// The window hands the tally the count label's figure of the editor's text.
void look(WritingTally& t, const std::string& gbkText, const rt::LocalDateTime& now) {
    // Going through countCharacters means every test counts characters the same way the count
    // label does; the tally itself only ever sees the resulting number.
    t.observe(countCharacters(gbkText), now);
}

}  // namespace

TEST(WritingTally, TypingCountsAsTheCountLabelCounts) {
    struct Step {
        std::u8string_view text;  // the whole chapter after the change
        long long today;
    };
    // Half-width spaces and line breaks are no characters; full-width spaces, tabs, letters,
    // digits and punctuation are.
    const Step steps[] = {
        {u8"", 0},
        {u8"    ", 0},
        {u8"    第一章", 3},
        {u8"    第一章\r\n", 3},
        {u8"    第一章\r\n　　风起。", 8},
        {u8"    第一章\r\n　　风起。\tab 1!", 13},
    };
    WritingTally t({}, at(12, 9, 0));
    // Rebasing to 0 before the first look makes the first observe count everything in the text;
    // without it the first look would only set the starting count, as the next test shows.
    t.rebase(0);
    int second = 0;
    for (const auto& s : steps) {
        // The second goes up by one each step, so every observation is later than the last and on
        // the same day.
        look(t, gbk(s.text), at(12, 9, 0, ++second));
        EXPECT_EQ(t.today(), s.today) << rt::toUtf8(gbk(s.text));
    }
    // The session started from the same empty chapter, so its net is the day's 13.
    EXPECT_EQ(t.sessionNet(), 13);
    EXPECT_TRUE(t.dirty());
}

// With no rebase, the first observation only records the count it sees, so a chapter already on
// screen adds nothing and leaves nothing to save.
TEST(WritingTally, TheFirstLookOnlyTakesTheChapterAsItWas) {
    WritingTally t({}, at(12, 9, 0));
    look(t, gbk(u8"旧章三千字的开头"), at(12, 9, 0, 1));
    EXPECT_EQ(t.today(), 0);
    EXPECT_FALSE(t.dirty());
}

TEST(WritingTally, SwitchingChaptersIsNotWriting) {
    WritingTally t({}, at(12, 9, 0));
    // 短章 counts 2, and 短章加五个字 counts 6, so the day is 6 - 2 = 4.
    t.rebase(countCharacters(gbk(u8"短章")));
    look(t, gbk(u8"短章加五个字"), at(12, 9, 0, 1));
    ASSERT_EQ(t.today(), 4);
    // A long chapter comes on screen, then a short one: neither is typed nor deleted.
    t.rebase(5000);
    t.observe(5000, at(12, 9, 0, 2));
    t.rebase(2);
    t.observe(2, at(12, 9, 0, 3));
    EXPECT_EQ(t.today(), 4);
    t.observe(3, at(12, 9, 0, 4));
    EXPECT_EQ(t.today(), 5) << "typing in the chapter switched to counts again";
}

TEST(WritingTally, DeletingTakesOffTheDayButNeverBelowZero) {
    struct Step {
        std::size_t count;
        long long today, session;
    };
    // A chapter of 1000 characters from earlier days.
    const Step steps[] = {
        {1100, 100, 100},  // typed 100
        {1070, 70, 70},    // deleted 30 of them
        {900, 0, -100},    // deleted older text too: the day stops at 0, the session owes it
        {910, 10, -90},    // typing after that counts from 0
        {1910, 1010, 910}, // a pasted passage is characters added
    };
    // Traced from 1000: +100 and -30 leave 70. -170 would be -100 on the day, but the day stays at
    // 0 while the session net goes to -100. +10 then counts from 0 for a day of 10, and +1000
    // makes 1010 with a session of 910.
    WritingTally t({}, at(12, 9, 0));
    t.rebase(1000);
    int second = 0;
    for (const auto& s : steps) {
        t.observe(s.count, at(12, 9, 0, ++second));
        EXPECT_EQ(t.today(), s.today) << s.count;
        EXPECT_EQ(t.sessionNet(), s.session) << s.count;
    }
}

TEST(WritingTally, MidnightStartsTheNextDayWhileTheWindowIsOpen) {
    WritingTally t({}, at(12, 23, 50));
    t.rebase(0);
    // 23:59:59 is still the 12th, so the 40 typed go to that day.
    t.observe(40, at(12, 23, 59, 59));
    EXPECT_EQ(t.today(), 40);
    // The first look after midnight sees the same 40, so the new day starts at 0. Later counts are
    // still compared with the last one seen: 55 gives 15, and 45 gives 5.
    t.observe(40, at(13, 0, 0, 0));
    EXPECT_EQ(t.today(), 0) << "nothing typed yet on the new day";
    t.observe(55, at(13, 0, 0, 1));
    EXPECT_EQ(t.today(), 15);
    t.observe(45, at(13, 0, 0, 2));
    EXPECT_EQ(t.today(), 5) << "deleting after midnight comes off the new day";
    const auto& days = t.history().days;
    EXPECT_EQ(days.at("2026-12-12"), 40);
    EXPECT_EQ(days.at("2026-12-13"), 5);
    // The year's end and a leap day are days like any other.
    WritingTally y({}, at(31, 23, 59, 0, 12, 2027));
    y.rebase(0);
    y.observe(7, at(31, 23, 59, 30, 12, 2027));
    y.observe(9, at(1, 0, 0, 1, 1, 2028));
    y.observe(10, at(29, 0, 0, 1, 2, 2028));
    EXPECT_EQ(y.history().days, (std::map<std::string, long long>{{"2027-12-31", 7}, {"2028-01-01", 2}, {"2028-02-29", 1}}));
}

TEST(WritingTally, TodayContinuesAfterARestartAndStartsAfreshTheNextDay) {
    WritingTally first({}, at(12, 9, 0));
    first.rebase(0);
    first.observe(300, at(12, 9, 30));
    first.setTarget(2000);
    // Saving and restarting is acted out as a round trip through the file text, so the target and
    // the day's 300 must survive the format.
    const auto saved = parseHistory(historyText(first.history()));
    ASSERT_TRUE(saved.has_value());

    // A tally opened later the same day takes up the saved 300 and adds to it. sessionNet covers
    // only this opening: 350 - 300 = 50.
    WritingTally again(*saved, at(12, 14, 0));
    again.rebase(300);  // the same chapter back on screen
    again.observe(300, at(12, 14, 0, 1));
    EXPECT_EQ(again.today(), 300);
    EXPECT_EQ(again.target(), 2000);
    again.observe(350, at(12, 14, 0, 2));
    EXPECT_EQ(again.today(), 350);
    EXPECT_EQ(again.sessionNet(), 50) << "the session is this opening only";

    // Opened on the 13th, the same history gives a fresh day at 0, while the 12th keeps its 350.
    WritingTally tomorrow(*parseHistory(historyText(again.history())), at(13, 8, 0));
    tomorrow.rebase(350);
    tomorrow.observe(350, at(13, 8, 0, 1));
    EXPECT_EQ(tomorrow.today(), 0);
    EXPECT_EQ(tomorrow.history().days.at("2026-12-12"), 350);
}

TEST(WritingTally, SpeedIsNetPerHourAfterTheFirstMinute) {
    struct Case {
        rt::LocalDateTime opened, now;
        std::size_t count;
        std::optional<long long> perHour;
    };
    // In these cases, speed is the net typed since opening, scaled to an hour, and there is none
    // before a full minute. 50 in 1 minute gives 3000, and 600 in 30 minutes gives 1200. 1000 over
    // the hour across midnight gives 1000. 900 over the two hours from 23:00 on 2026-12-31 to
    // 01:00 gives 450, and nothing typed gives 0.
    const Case cases[] = {
        {at(12, 10, 0), at(12, 10, 0, 59), 500, std::nullopt},
        {at(12, 10, 0), at(12, 10, 1, 0), 50, 3000},
        {at(12, 10, 0), at(12, 10, 30), 600, 1200},
        {at(12, 23, 30), at(13, 0, 30), 1000, 1000},    // across midnight
        {at(31, 23, 0, 0, 12, 2026), at(1, 1, 0, 0, 1, 2027), 900, 450},  // across the year
        {at(12, 10, 0), at(12, 11, 0), 0, 0},
    };
    for (const auto& c : cases) {
        WritingTally t({}, c.opened);
        t.rebase(0);
        t.observe(c.count, c.now);
        EXPECT_EQ(t.speedPerHour(c.now), c.perHour) << dayKey(c.now) << " " << c.now.hour << ":" << c.now.minute;
    }
    // 600 deleted in ten minutes reads as 0, not as a negative speed.
    WritingTally deleting({}, at(12, 10, 0));
    deleting.rebase(1000);
    deleting.observe(400, at(12, 10, 10));
    EXPECT_EQ(deleting.speedPerHour(at(12, 10, 10)), 0) << "deleting is no negative speed";
}

TEST(WritingHistory, OurOwnTextReadsBackAndIsReadableByAPerson) {
    // 10,000,000 is the largest day figure accepted; the damaged-file test rejects 10000001. A day
    // of 0 is kept and written out too.
    const WritingHistory h{.days = {{"2026-12-11", 2345}, {"2026-12-12", 0}, {"2027-01-01", 10'000'000}}, .target = 3000};
    const std::string text = historyText(h);
    EXPECT_EQ(parseHistory(text), h);
    // The target line comes before the first day, fields are separated by tabs and lines end in
    // CRLF, so the file opens as plain text in any editor.
    EXPECT_NE(text.find(gbk(u8"目标") + "\t3000\r\n2026-12-11\t2345\r\n"), std::string::npos);
    for (unsigned char c : text) EXPECT_NE(c, 0);
}

TEST(WritingHistory, AcceptsWhatAPersonsEditorLeaves) {
    struct Case {
        std::string bytes;
        WritingHistory expected;
    };
    // Besides CRLF files, the reader takes an empty file (an empty history), LF-only lines, blank
    // and '#' lines, and UTF-8 that starts with its byte-order mark. A real leap day is accepted
    // too.
    const Case cases[] = {
        {"", {}},
        {"2026-12-12\t5\n", {.days = {{"2026-12-12", 5}}}},                    // LF only
        {"\r\n# note\r\n\r\n2026-12-12\t5\r\n", {.days = {{"2026-12-12", 5}}}},  // blank and comment lines
        {"\xEF\xBB\xBF" + std::string(reinterpret_cast<const char*>(u8"目标")) + "\t800\r\n", {.target = 800}},  // UTF-8
        {"2024-02-29\t1\n", {.days = {{"2024-02-29", 1}}}},
    };
    for (const auto& c : cases) EXPECT_EQ(parseHistory(c.bytes), c.expected) << c.bytes;
}

TEST(WritingHistory, DamagedFilesAreRecognised) {
    const std::string target = gbk(u8"目标");
    // Any one of these makes the whole file unreadable rather than partly read. A missing final
    // line break marks a cut file. Fields must be exactly a zero-padded real date, a tab and plain
    // digits, with no extra field, space or sign. A day may not appear twice and the target only
    // once, with the target at most 1,000,000. Strings built with an explicit length keep their
    // embedded NUL bytes.
    const std::string cases[] = {
        "garbage\r\n",
        std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
        "2026-12-12\t1234",               // cut short: no line break at the end
        "2026-12-12\t12\r\n2026-12-1",     // cut in the middle of a line
        "2026-12-12\r\n",                  // no figure
        "2026-12-12\t\r\n",
        "2026-12-12\t-5\r\n",
        "2026-12-12\t5\t6\r\n",
        "2026-12-12\t 5\r\n",
        "2026-12-12\t10000001\r\n",        // more than a person writes in a day
        "2026-12-12\t123456789012\r\n",    // more digits than any figure
        "2026-02-29\t1\r\n",               // no such day
        "2026-13-01\t1\r\n",
        "2026-12-00\t1\r\n",
        "0000-01-01\t1\r\n",
        "2026-1-5\t1\r\n",
        "2026-12-12\t1\r\n2026-12-12\t2\r\n",  // a day twice
        target + "\t1000001\r\n",
        target + "\t5\r\n" + target + "\t6\r\n",
        std::string("2026-12-12\t1\r\n\0\r\n", 16),
        std::string(2 << 20, '#') + "\n",  // too big to be ours
    };
    for (const auto& c : cases) EXPECT_FALSE(parseHistory(c).has_value()) << rt::toUtf8(c.substr(0, 40));
}

TEST(WritingHistory, TwoWindowsWritingTheSameFileKeepEachOthersCharacters) {
    struct Case {
        const char* what;
        WritingHistory base, ours, onDisk, merged;
    };
    using Days = std::map<std::string, long long>;
    // Each day's figure is the file's plus our change since the base, and it never goes below 0:
    // 130 + (150 - 100) = 180, and 40 + (0 - 100) becomes 0. Days only the file has are kept. Our
    // target is used only when we changed it from the base; otherwise the file's target stays.
    const Case cases[] = {
        {"nobody else wrote", {.days = Days{{"2026-12-12", 100}}}, {.days = Days{{"2026-12-12", 150}}},
         {.days = Days{{"2026-12-12", 100}}}, {.days = Days{{"2026-12-12", 150}}}},
        {"the other window added 30 meanwhile", {.days = Days{{"2026-12-12", 100}}}, {.days = Days{{"2026-12-12", 150}}},
         {.days = Days{{"2026-12-12", 130}}}, {.days = Days{{"2026-12-12", 180}}}},
        {"we deleted more than the file now holds", {.days = Days{{"2026-12-12", 100}}}, {.days = Days{{"2026-12-12", 0}}},
         {.days = Days{{"2026-12-12", 40}}}, {.days = Days{{"2026-12-12", 0}}}},
        {"days only the file has stay", {}, {.days = Days{{"2026-12-13", 5}}}, {.days = Days{{"2026-12-11", 77}}},
         {.days = Days{{"2026-12-11", 77}, {"2026-12-13", 5}}}},
        {"our target change wins", {.target = 100}, {.target = 0}, {.target = 300}, {.target = 0}},
        {"their target change stays", {.target = 100}, {.target = 100}, {.target = 300}, {.target = 300}},
    };
    for (const auto& c : cases) EXPECT_EQ(mergeHistory(c.base, c.ours, c.onDisk), c.merged) << c.what;
}

TEST(WritingHistory, SetAsideNameCarriesTheTime) {
    // The time is written as year, month and day, then hour, minute and second, each zero-padded:
    // 2014-01-05 09:05:03 becomes 20140105-090503.
    EXPECT_EQ(rt::toUtf8(setAsideName(at(5, 9, 5, 3, 1, 2014))), "写作统计.损坏-20140105-090503.txt");
}

TEST(Target, TypedTargetsAndTheirProgress) {
    struct Case {
        std::u8string_view typed;
        std::optional<long long> target;
    };
    // An empty or all-blank entry means 0, which is no target. Full-width spaces and digits are
    // read like ASCII ones. 1,000,000 is the largest target; inner spaces, signs, suffixes,
    // written-out numbers and 11 digits give nullopt.
    const Case cases[] = {
        {u8"", 0},          {u8"  ", 0},       {u8"3000", 3000},  {u8" 3000 ", 3000}, {u8"　３０００　", 3000},
        {u8"0", 0},         {u8"1000000", 1000000},                {u8"1000001", std::nullopt},
        {u8"30 00", std::nullopt}, {u8"-5", std::nullopt},         {u8"3k", std::nullopt}, {u8"三千", std::nullopt},
        {u8"99999999999", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseTarget(gbk(c.typed)), c.target) << rt::toUtf8(gbk(c.typed));

    struct Progress {
        long long today, target;
        int percent;
        std::u8string_view caption;
    };
    // The percent rounds down and stops at 100: 1234 * 100 / 3000 = 41.13 gives 41. A target of 0
    // gives 0% and the caption for no target.
    const Progress progress[] = {
        {500, 0, 0, u8"今日目标：未设定"},
        {0, 3000, 0, u8"今日目标：3000 (0%)"},
        {1234, 3000, 41, u8"今日目标：3000 (41%)"},
        {3000, 3000, 100, u8"今日目标：3000 已完成"},
        {9000, 3000, 100, u8"今日目标：3000 已完成"},
    };
    for (const auto& p : progress) {
        EXPECT_EQ(targetPercent(p.today, p.target), p.percent) << p.today << "/" << p.target;
        EXPECT_EQ(targetCaption(p.today, p.target), gbk(p.caption));
    }
    WritingTally t({}, at(12, 9, 0));
    t.setTarget(3000);
    EXPECT_TRUE(t.dirty());
    // markSaved clears dirty, so the second setTarget(3000) shows that setting an unchanged target
    // does not mark the tally dirty again.
    t.markSaved();
    t.setTarget(3000);
    EXPECT_FALSE(t.dirty()) << "the same target again is no change";
}

TEST(BookTally, FollowsChaptersTypedSwitchedAddedAndDeleted) {
    BookTally b;
    // reset takes the whole book's count and chapter count. shown records the on-screen chapter's
    // count, and total() adds the editor's current count to the rest: 600 - 100 + 130 = 630.
    b.reset(100 + 200 + 300, 3);
    b.shown(100);
    EXPECT_EQ(b.total(100), 600u);
    EXPECT_EQ(b.total(130), 630u) << "typing in the chapter on screen";
    // left folds the chapter's final count back into the book, so the next shown chapter is taken
    // out by its own count wherever it sits in the list.
    b.left(130);
    b.shown(200);  // the second chapter, wherever it stands in the list
    EXPECT_EQ(b.total(200), 630u);
    b.left(200);
    // added with no count is an empty new chapter. removedShown drops the on-screen chapter and
    // its 40 characters: 670 - 40 = 630, back to 3 chapters.
    b.added();
    b.shown(0);
    EXPECT_EQ(b.total(40), 670u);
    b.removedShown();  // the new chapter deleted with its 40 characters
    b.shown(300);
    EXPECT_EQ(b.total(300), 630u);
    EXPECT_EQ(b.chapters(), 3);
    EXPECT_EQ(bookCaption(b.total(300), b.chapters()), gbk(u8"全书：630 字/3 章"));
    // Chapters moved in the list reload the one on screen: left and shown again, nothing counted twice.
    b.left(300);
    // A second shown of the same chapter without left in between does not take its 300 out twice.
    b.shown(300);
    b.shown(300);
    EXPECT_EQ(b.total(300), 630u);
    // A chapter taken back with its 50 characters, then shown: in the book once.
    b.left(300);
    // added(50) puts a chapter and its 50 characters into the book, so total(50) is 630 + 50 = 680
    // with 4 chapters.
    b.added(50);
    b.shown(50);
    EXPECT_EQ(b.total(50), 680u);
    EXPECT_EQ(b.chapters(), 4);
    // Counted again by another rule while it is on screen: the others anew, the one on screen as shown.
    b.recount(200, 4);
    EXPECT_EQ(b.total(20), 220u);
    b.left(20);
    b.shown(100);
    EXPECT_EQ(b.total(100), 220u);
}

TEST(StatsRow, RowsMoveWithTheClockColumnAndHideWhenTheyDoNotFit) {
    struct Case {
        int W, H, editorLeft, y, h;
        int x;
        bool fits;
    };
    // In every case x is W - 160. A row fits at height 700 when y + h is at most 670 (646 + 24
    // fits, 647 + 24 does not), and it never fits when x lies left of editorLeft, as 120 < 128
    // shows.
    const Case cases[] = {
        {1000, 700, 128, 394, 16, 840, true},   // as the clock labels at 1000 x 700
        {1000, 700, 128, 646, 24, 840, true},   // the last row just above the bottom
        {1000, 700, 128, 647, 24, 840, false},
        {810, 420, 128, 394, 16, 650, false},   // the designed size has no room below 秒
        {60, 40, 128, 394, 16, -100, false},    // the smallest window
        {1000, 2000, 128, 394, 16, 840, true},
        {280, 2000, 128, 394, 16, 120, false},  // left of the editor: over the chapter list
    };
    for (const auto& c : cases) {
        const auto r = statsRow(c.W, c.H, c.editorLeft, 634, c.y, 160, c.h);
        EXPECT_EQ(r.x, c.x) << c.W << "x" << c.H << " y " << c.y;
        EXPECT_EQ(r.fits, c.fits) << c.W << "x" << c.H << " y " << c.y;
    }
}

namespace {

using Days = std::map<std::string, long long>;

// An older Penloom's reader: blank and '#' lines are skipped, any other line must be the target or a day.
bool olderReaderTakes(std::string_view line) {
    // Any line that is not blank or '#' needs exactly one tab and only digits after it. A net line
    // that could be negative must therefore start with '#' to pass.
    if (line.empty() || line.front() == '#') return true;
    const std::size_t tab = line.find('\t');
    return tab != std::string_view::npos && line.find('\t', tab + 1) == std::string_view::npos &&
           line.substr(tab + 1).find_first_not_of("0123456789") == std::string_view::npos;
}

// Splits on CRLF only; a final piece without CRLF is still returned, and text ending in CRLF
// yields no empty last line.
std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        const std::size_t end = text.find("\r\n");
        out.push_back(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 2);
    }
    return out;
}

}  // namespace

TEST(WritingHistoryNet, AFileAnOlderPenloomWroteStillReads) {
    // A file with only the header, the target and day lines reads with an empty net map.
    const std::string older = gbk(
        u8"# Penloom 写作统计：目标为每日目标字数（0 为不设），其下每行一天：日期<Tab>当天净增字数\r\n"
        u8"目标\t3000\r\n2026-12-11\t2345\r\n2026-12-12\t0\r\n");
    const WritingHistory expected{.days = Days{{"2026-12-11", 2345}, {"2026-12-12", 0}}, .target = 3000};
    EXPECT_EQ(parseHistory(older), expected);
}

TEST(WritingHistoryNet, NetLinesReadAndWriteBackByteForByte) {
    // Net lines follow the day they belong to, may be negative, and may stand without a day line
    // (the 12th), just as a day may have no net line (the 13th). historyText rebuilding this text
    // byte for byte fixes that order and the two header lines.
    const std::string text = gbk(
        u8"# Penloom 写作统计：目标为每日目标字数（0 为不设），其下每行一天：日期<Tab>当天写下字数\r\n"
        u8"# 以 #净增 开头的行：#净增<Tab>日期<Tab>当天净变化（删去的也算，可为负）\r\n"
        u8"目标\t2000\r\n"
        u8"2026-12-11\t2345\r\n"
        u8"#净增\t2026-12-11\t2100\r\n"
        u8"#净增\t2026-12-12\t-120\r\n"   // deleted only: no figure of its own
        u8"2026-12-13\t50\r\n"            // an older Penloom's day: no net
        u8"2026-12-14\t0\r\n"
        u8"#净增\t2026-12-14\t0\r\n");
    const WritingHistory expected{.days = Days{{"2026-12-11", 2345}, {"2026-12-13", 50}, {"2026-12-14", 0}},
                                  .target = 2000,
                                  .net = Days{{"2026-12-11", 2100}, {"2026-12-12", -120}, {"2026-12-14", 0}}};
    const auto parsed = parseHistory(text);
    ASSERT_EQ(parsed, expected);
    EXPECT_EQ(historyText(*parsed), text);
    // Saved from an editor as UTF-8 and with LF only, the net lines still read.
    std::string utf8 = "\xEF\xBB\xBF" + rt::toUtf8(text);
    // The BOM is added and every CR is removed, so the net lines must also be found in UTF-8 with
    // LF endings.
    std::erase(utf8, '\r');
    EXPECT_EQ(parseHistory(utf8), expected);
}

TEST(WritingHistoryNet, AnOlderReaderSeesTheNetLinesAsComments) {
    // -10,000,000 is the lowest net accepted; the damaged-net test rejects -10000001.
    const WritingHistory h{.days = Days{{"2026-12-11", 900}, {"2026-12-13", 10}},
                           .target = 500,
                           .net = Days{{"2026-12-11", 850}, {"2026-12-12", -40}, {"2026-12-13", -10'000'000}}};
    const std::string text = historyText(h);
    std::string withoutComments;
    int comments = 0;
    for (std::string_view line : lines(text)) {
        EXPECT_TRUE(olderReaderTakes(line)) << rt::toUtf8(std::string(line));
        if (line.starts_with('#')) {
            ++comments;
        } else {
            withoutComments += std::string(line) + "\r\n";
        }
    }
    // The 2 is the two header lines, and the 3 is one net line for each day in h.net.
    EXPECT_EQ(comments, 2 + 3) << "two header lines and a net line a day";
    // What the older reader keeps is all it knew: the net lines carry nothing else.
    EXPECT_EQ(parseHistory(withoutComments), (WritingHistory{.days = h.days, .target = h.target}));
    EXPECT_EQ(parseHistory(text), h);
}

TEST(WritingHistoryNet, DamagedNetLinesAreRecognisedAndNotesAreNot) {
    const std::string net = "#" + gbk(u8"净增") + "\t";
    // A '#' line in the exact net form must be whole and well formed: a real date, an optional
    // single minus, then digits with nothing after them, at most once per day.
    const std::string damaged[] = {
        net + "2026-12-12\r\n",           net + "2026-12-12\t\r\n",        net + "2026-02-30\t5\r\n",
        net + "2026-12-12\t--5\r\n",      net + "2026-12-12\t+5\r\n",      net + "2026-12-12\t-\r\n",
        net + "2026-12-12\t-10000001\r\n", net + "2026-12-12\t1 \r\n",
        net + "2026-12-12\t1\r\n" + net + "2026-12-12\t2\r\n",
    };
    for (const auto& d : damaged) EXPECT_FALSE(parseHistory(d).has_value()) << rt::toUtf8(d);
    // A space instead of the tab after the tag, or a different tag, leaves the line an ordinary
    // comment, so the file reads as an empty history.
    const std::string notes[] = {"#" + gbk(u8"净增") + " 是删后剩下的\r\n", "#net\t2026-12-12\tx\r\n"};
    for (const auto& n : notes) EXPECT_EQ(parseHistory(n), WritingHistory{}) << rt::toUtf8(n);
}

TEST(WritingHistoryNet, MergingKeepsEveryWindowsNetAndWhatAnOlderPenloomDropped) {
    struct Case {
        const char* what;
        Days base, ours, onDisk, merged;
    };
    const std::string a = "2026-12-01", c = "2026-12-03", d = "2026-12-04", e = "2026-12-05";
    // Net merges like the day figures but with no floor: 50 + (130 - 100) = 80, and -90 is kept. A
    // day missing from the file counts as still at its base, so 100 + 30 = 130. A day we did not
    // change takes the file's 40.
    const Case cases[] = {
        {"the other window deleted 50 meanwhile", {{d, 100}}, {{d, 130}}, {{d, 50}}, {{d, 80}}},
        {"ours went below 0", {{d, 10}}, {{d, -90}}, {{d, 10}}, {{d, -90}}},
        {"an older Penloom rewrote the file without its net lines", {{c, 7}, {d, 100}}, {{c, 7}, {d, 130}}, {},
         {{c, 7}, {d, 130}}},
        {"days only the file has stay", {}, {{e, -5}}, {{a, 3}}, {{a, 3}, {e, -5}}},
        {"unchanged days take the file's", {{d, 1}}, {{d, 1}}, {{d, 40}}, {{d, 40}}},
    };
    for (const auto& x : cases) {
        const auto merged = mergeHistory({.net = x.base}, {.net = x.ours}, {.net = x.onDisk});
        EXPECT_EQ(merged.net, x.merged) << x.what;
    }
}

TEST(WritingTally, NetFollowsEveryChangeWhereTheDaysFigureStopsAtZero) {
    struct Step {
        std::size_t count;
        rt::LocalDateTime now;
        long long today, net;
    };
    // Traced from 1000: the figure stops at 0 on 900 while the net goes to -100, and 910 gives 10
    // and -90. The 13th, deleting 110, has a net of -110 and a figure of 0, and that 0 never
    // becomes a day line.
    const Step steps[] = {
        {1100, at(12, 9, 0, 1), 100, 100},
        {1070, at(12, 9, 0, 2), 70, 70},
        {900, at(12, 9, 0, 3), 0, -100},   // older text deleted: the figure stops, the net does not
        {910, at(12, 9, 0, 4), 10, -90},
        {800, at(13, 0, 0, 1), 0, -110},   // the next day deletes only
        {800, at(13, 0, 0, 2), 0, -110},
    };
    WritingTally t({}, at(12, 9, 0));
    t.rebase(1000);
    for (const auto& s : steps) {
        t.observe(s.count, s.now);
        EXPECT_EQ(t.today(), s.today) << s.count;
        EXPECT_EQ(t.todayNet(), s.net) << s.count;
    }
    EXPECT_TRUE(t.dirty());
    EXPECT_EQ(t.history().days, (Days{{"2026-12-12", 10}}));
    EXPECT_EQ(t.history().net, (Days{{"2026-12-12", -90}, {"2026-12-13", -110}}));
    EXPECT_EQ(parseHistory(historyText(t.history())), t.history());

    t.markSaved();
    // After markSaved, 800 → 700 leaves the day's figure at 0 but moves the net to -210, and that
    // alone must mark the tally dirty.
    t.observe(700, at(13, 0, 0, 3));
    EXPECT_TRUE(t.dirty()) << "a delete changes the net even when the day's figure is already 0";
}
