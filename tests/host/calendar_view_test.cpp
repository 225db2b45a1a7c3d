// The writing calendar's grid and texts: which day a point falls on at every DPI, and what is said of it.
#include <gtest/gtest.h>

#include <set>

#include "app/writing/calendar_view.hpp"
#include "runtime/text.hpp"

using namespace core;

namespace {

using Days = std::map<std::string, long long>;
constexpr CalendarGrid kGrid{.left = 40, .top = 96, .cell = 12, .pitch = 14};

std::string u8(const std::string& gbkText) { return rt::toUtf8(gbkText); }

}  // namespace

TEST(CalendarView, EveryPixelOfTheGridBelongsToTheCellWhosePitchBoxHoldsIt) {
    for (int year : {2026, 2012}) {  // 53 and 54 columns
        const YearView v = yearView({}, year, "2026-12-13");
        for (int dpi : {96, 120, 144, 192}) {
            // The squares as painted: one size, in order, none touching the next.
            for (int c = 0; c < v.columns; ++c) {
                for (int r = 0; r < 7; ++r) {
                    const PixelRect sq = cellRect(kGrid, c, r, dpi);
                    EXPECT_NEAR(sq.right - sq.left, kGrid.cell * dpi / 96, 1);
                    if (c + 1 < v.columns) EXPECT_LT(sq.right, cellRect(kGrid, c + 1, r, dpi).left) << dpi;
                    if (r + 1 < 7) EXPECT_LT(sq.bottom, cellRect(kGrid, c, r + 1, dpi).top) << dpi;
                    // Every pixel of a day's square is that day.
                    const int index = c * 7 + r;
                    const bool day = !v.cells[static_cast<std::size_t>(index)].key.empty();
                    for (int x : {sq.left, (sq.left + sq.right) / 2, sq.right - 1}) {
                        for (int y : {sq.top, sq.bottom - 1}) {
                            EXPECT_EQ(cellAt(kGrid, v, x, y, dpi), day ? std::optional<int>(index) : std::nullopt)
                                << year << " " << dpi << " " << c << "," << r;
                        }
                    }
                }
            }
            // Walking the grid's rows and columns pixel by pixel: days in order, no gap falls to none.
            const PixelRect first = cellRect(kGrid, 0, 0, dpi), last = cellRect(kGrid, v.columns - 1, 6, dpi);
            const int y = cellRect(kGrid, 0, 3, dpi).top + 1;
            int previous = -1;
            for (int x = first.left; x < last.right; ++x) {
                const auto at = cellAt(kGrid, v, x, y, dpi);
                if (!at) continue;  // the first or last week's cells outside the year
                if (previous >= 0) EXPECT_TRUE(*at == previous || *at == previous + 7) << "no week skipped at " << x;
                previous = *at;
            }
            // Off the grid is no day.
            EXPECT_EQ(cellAt(kGrid, v, first.left - 1, y, dpi), std::nullopt);
            EXPECT_EQ(cellAt(kGrid, v, scaledToDpi(kGrid.left + v.columns * kGrid.pitch, dpi), y, dpi), std::nullopt);
            EXPECT_EQ(cellAt(kGrid, v, first.left + 2, first.top - 1, dpi), std::nullopt);
            EXPECT_EQ(cellAt(kGrid, v, first.left + 2, scaledToDpi(kGrid.top + 7 * kGrid.pitch, dpi), dpi), std::nullopt);
        }
    }
}

TEST(CalendarView, ArrowsStepByDayAndWeekAndStopAtTheYearsEnds) {
    const YearView v = yearView({}, 2026, "2026-12-13");
    const int jan1 = *cellOf(v, "2026-01-01"), dec31 = *cellOf(v, "2026-12-31");
    const struct {
        int from, days;
        const char* to;
    } cases[] = {
        {jan1, 1, "2026-01-02"},  {jan1, 7, "2026-01-08"},  {jan1, -1, "2026-01-01"}, {jan1, -7, "2026-01-01"},
        {dec31, -7, "2026-12-24"}, {dec31, 1, "2026-12-31"}, {dec31, 7, "2026-12-31"},
        {*cellOf(v, "2026-01-04"), 1, "2026-01-05"},  // Sunday to the next week's Monday
    };
    for (const auto& c : cases) EXPECT_EQ(v.cells[static_cast<std::size_t>(stepCell(v, c.from, c.days))].key, c.to);
    EXPECT_EQ(cellOf(v, "2025-12-31"), std::nullopt);
}

TEST(CalendarView, MonthNamesStandOverTheWeekOfTheirFirstDay) {
    const YearView v = yearView({}, 2026, "2026-12-13");
    const auto columns = monthColumns(v);
    for (int m = 1; m <= 12; ++m) {
        char key[16];
        std::snprintf(key, sizeof key, "2026-%02d-01", m);
        EXPECT_EQ(columns[static_cast<std::size_t>(m - 1)], *cellOf(v, key) / 7) << key;
    }
    EXPECT_EQ(columns[0], 0);
    EXPECT_EQ(columns[11], 48);  // 2026-12-01, a Tuesday, is day 334 after three days of the first week
}

TEST(CalendarView, TheYearsOfferedSpanTheHistoryAndThisYear) {
    EXPECT_EQ(calendarYears({}, 2026), std::make_pair(2026, 2026));
    EXPECT_EQ(calendarYears({.days = Days{{"2019-05-01", 3}, {"2024-01-01", 1}}}, 2026), std::make_pair(2019, 2026));
    // A clock once set wrong wrote a later year, and net lines of an earlier one.
    EXPECT_EQ(calendarYears({.days = Days{{"2030-01-01", 3}}, .net = Days{{"2018-02-02", -5}}}, 2026), std::make_pair(2018, 2030));
}

TEST(CalendarView, TheDayTheTotalsAndTheLegendAsTheAuthorReadsThem) {
    WritingHistory h{.days = Days{{"2026-12-11", 3200}, {"2026-12-12", 1234}, {"2025-06-01", 10}},
                     .target = 3000,
                     .net = Days{{"2026-12-12", -20}}};
    const YearView v = yearView(h, 2026, "2026-12-13");
    const struct {
        const char* key;
        const char8_t* caption;
    } days[] = {
        {"2026-12-12", u8"2026年12月12日 星期六：新增 1234 字，净增 -20 字"},
        {"2026-12-11", u8"2026年12月11日 星期五：新增 3200 字，净增 —，达到目标"},  // an older Penloom kept no net
        {"2026-01-01", u8"2026年1月1日 星期四：没有写作记录"},
    };
    for (const auto& d : days) EXPECT_EQ(u8(dayCaption(v.cells[static_cast<std::size_t>(*cellOf(v, d.key))])), u8(rt::gbk(d.caption)));
    EXPECT_EQ(u8(yearCaption(2026)), "2026 年");
    EXPECT_EQ(u8(yearTotalsCaption(v)), "全年新增 4434 字　净增 -20 字（部分日子没有净增记录）　写作 2 天")
        << "12-11 has no net figure";
    const YearView allNet = yearView({.days = Days{{"2026-12-12", 5}}, .net = Days{{"2026-12-12", 5}, {"2026-12-13", -9}}}, 2026,
                                     "2026-12-13");
    EXPECT_EQ(u8(yearTotalsCaption(allNet)), "全年新增 5 字　净增 -4 字　写作 1 天") << "a day of deleting only counts in the net";
    EXPECT_EQ(u8(runsCaption(v, 3000)), "当前连续 2 天　最长连续 2 天　达到每日目标（3000 字）1 天");
    EXPECT_EQ(u8(runsCaption(v, 0)), "当前连续 2 天　最长连续 2 天　未设每日目标");
    const auto legend = legendCaptions(v);
    const char* expected[] = {"未写", "1-1499", "1500-2999", "3000-4499", "4500 以上"};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(u8(legend[i]), expected[i]);
    // A year only older versions wrote: no net figure at all, not a net of 0.
    const YearView old = yearView({.days = Days{{"2025-06-01", 10}}}, 2025, "2026-12-13");
    EXPECT_EQ(u8(yearTotalsCaption(old)), "全年新增 10 字　净增 —　写作 1 天");
    // Without a target, equal days leave the upper shades empty.
    const YearView even = yearView({.days = Days{{"2026-03-01", 500}, {"2026-03-02", 500}}}, 2026, "2026-12-13");
    const auto evenLegend = legendCaptions(even);
    EXPECT_EQ(u8(evenLegend[1]), "1-500");
    EXPECT_EQ(u8(evenLegend[2]), "—");
    EXPECT_EQ(u8(evenLegend[4]), "501 以上");
}
