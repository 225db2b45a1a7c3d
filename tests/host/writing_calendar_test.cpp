#include <gtest/gtest.h>

#include "app/writing/writing_calendar.hpp"

using namespace core;

namespace {
using Days = std::map<std::string, long long>;
}

TEST(WritingCalendar, DaysStandInWeeksFromMonday) {
    struct Case {
        int year;
        const char* key;
        int column, row, columns;
    };
    const Case cases[] = {
        {2023, "2023-01-01", 0, 6, 53},   // a year starting on Sunday: its first week is one day
        {2023, "2023-01-02", 1, 0, 53},
        {2023, "2023-12-31", 52, 6, 53},
        {2012, "2012-01-01", 0, 6, 54},   // a leap year starting on Sunday needs a 54th column
        {2012, "2012-12-31", 53, 0, 54},
        {2024, "2024-01-01", 0, 0, 53},   // starting on Monday
        {2024, "2024-02-29", 8, 3, 53},
        {2024, "2024-12-31", 52, 1, 53},
        {2026, "2026-01-01", 0, 3, 53},   // Thursday
        {2026, "2026-12-13", 49, 6, 53},
    };
    for (const auto& c : cases) {
        const YearView v = yearView({}, c.year, "2026-12-13");
        ASSERT_EQ(v.columns, c.columns) << c.year;
        ASSERT_EQ(v.cells.size(), static_cast<std::size_t>(c.columns) * 7);
        EXPECT_EQ(v.at(c.column, c.row).key, c.key);
    }
    // Every day of the year once, in order, and nothing else.
    for (int year : {2012, 2023, 2026, 2100}) {
        const YearView v = yearView({}, year, "2026-12-13");
        std::vector<std::string> keys;
        for (const auto& d : v.cells) {
            if (!d.key.empty()) keys.push_back(d.key);
        }
        ASSERT_FALSE(keys.empty());
        EXPECT_EQ(keys.front(), std::to_string(year) + "-01-01");
        EXPECT_EQ(keys.back(), std::to_string(year) + "-12-31");
        EXPECT_EQ(keys.size(), year == 2012 ? 366u : 365u) << year;
        for (std::size_t i = 1; i < keys.size(); ++i) EXPECT_EQ(*dayNumber(keys[i]), *dayNumber(keys[i - 1]) + 1) << keys[i];
    }
    EXPECT_EQ(yearView({}, 1899, "2026-12-13").columns, 0);
}

TEST(WritingCalendar, RunsCrossTheYearEndAndEndTodayOrYesterday) {
    const WritingHistory h{.days = Days{{"2025-12-29", 5},
                                        {"2025-12-30", 5},
                                        {"2025-12-31", 5},
                                        {"2026-01-01", 5},
                                        {"2026-01-02", 5},  // five days over the year's end
                                        {"2026-03-01", 1},
                                        {"2026-03-02", 1},
                                        {"2026-03-03", 1},
                                        {"2026-03-04", 0}}};  // deleted back to nothing: no writing
    struct Case {
        int year;
        const char* today;
        int current, longest;
    };
    const Case cases[] = {
        {2026, "2026-03-03", 3, 5},
        {2026, "2026-03-04", 3, 5},  // nothing yet today: yesterday's run still stands
        {2026, "2026-03-05", 0, 5},
        {2025, "2026-01-02", 5, 5},  // the same runs whichever year is shown
        {2026, "2026-01-03", 5, 5},
        {2026, "2026-01-01", 4, 5},  // the days after today are not in today's run
        {2026, "not a day", 0, 5},
    };
    for (const auto& c : cases) {
        const YearView v = yearView(h, c.year, c.today);
        EXPECT_EQ(v.currentRun, c.current) << c.today;
        EXPECT_EQ(v.longestRun, c.longest) << c.today;
    }
    const YearView y2025 = yearView(h, 2025, "2026-03-05");
    EXPECT_EQ(y2025.total, 15);
    EXPECT_EQ(y2025.daysWritten, 3);
    EXPECT_EQ(yearView(h, 2026, "2026-03-05").total, 13);
}

TEST(WritingCalendar, ShadesFollowTheTargetAndCountTheDaysItWasMet) {
    const WritingHistory h{.days = Days{{"2026-01-05", 400},
                                        {"2026-01-06", 500},
                                        {"2026-01-07", 999},
                                        {"2026-01-08", 1000},
                                        {"2026-01-09", 1499},
                                        {"2026-01-10", 1500},
                                        {"2026-01-11", 0},
                                        {"2025-12-31", 9000}},  // another year's day
                           .target = 1000,
                           .net = Days{{"2026-01-05", 350}, {"2026-01-12", -200}}};
    const YearView v = yearView(h, 2026, "2026-01-12");
    // 2026-01-05 is the second column's Monday.
    const int shades[] = {1, 2, 2, 3, 3, 4, 0};
    const bool met[] = {false, false, false, true, true, true, false};
    for (int row = 0; row < 7; ++row) {
        EXPECT_EQ(v.at(1, row).shade, shades[row]) << v.at(1, row).key;
        EXPECT_EQ(v.at(1, row).targetMet, met[row]) << v.at(1, row).key;
    }
    EXPECT_EQ(v.targetMetDays, 3);
    EXPECT_EQ(v.total, 400 + 500 + 999 + 1000 + 1499 + 1500);
    EXPECT_EQ(v.shadeFrom, (std::array<long long, 4>{1, 500, 1000, 1500}));
    // Net beside each day where it is known; a day an older Penloom wrote shows none.
    EXPECT_EQ(v.at(1, 0).net, 350);
    EXPECT_EQ(v.at(1, 1).net, std::nullopt);
    EXPECT_EQ(v.at(2, 0).net, -200);
    EXPECT_EQ(v.at(2, 0).shade, 0) << "deleting only is no writing";
    EXPECT_EQ(v.netTotal, 150);
}

TEST(WritingCalendar, WithoutATargetShadesAreTheYearsQuartiles) {
    struct Case {
        std::vector<long long> figures;  // on consecutive days from 2024-01-01, a Monday
        std::vector<int> shades;
    };
    const Case cases[] = {
        {{10, 20, 30, 40}, {1, 2, 3, 4}},
        {{8, 7, 6, 5, 4, 3, 2, 1}, {4, 4, 3, 3, 2, 2, 1, 1}},
        {{50, 50, 50}, {1, 1, 1}},
        {{0, 1, 0, 100}, {0, 1, 0, 3}},  // of two days the larger is the upper quartile itself
    };
    for (const auto& c : cases) {
        WritingHistory h;
        for (std::size_t i = 0; i < c.figures.size(); ++i) h.days[dayKeyOf(*dayNumber("2024-01-01") + static_cast<long long>(i))] = c.figures[i];
        const YearView v = yearView(h, 2024, "2024-06-01");
        for (std::size_t i = 0; i < c.shades.size(); ++i) {
            const auto& cell = v.cells[i];
            EXPECT_EQ(cell.shade, c.shades[i]) << cell.key << " of " << c.figures.size();
            EXPECT_FALSE(cell.targetMet);
        }
        EXPECT_EQ(v.targetMetDays, 0);
    }
}
