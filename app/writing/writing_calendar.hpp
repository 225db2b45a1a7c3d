#pragma once
// The writing calendar: a year of the history as a grid of days, as the statistics window draws it,
// with the runs of days written and the days the target was met.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app/writing/writing_stats.hpp"

namespace core {

struct CalendarDay {
    std::string key;  // "YYYY-MM-DD"; empty for the cells before Jan 1 and after Dec 31
    long long added = 0;
    std::optional<long long> net;  // none for a day an older Penloom wrote
    int shade = 0;                 // 0 nothing written, 1..4 more and more
    bool targetMet = false;
    bool operator==(const CalendarDay&) const = default;
};

// Weeks run Monday to Sunday, as a Chinese calendar prints them: a column is a week, row 0 its Monday.
// The first column holds Jan 1, the last Dec 31, so a year has 53 columns, or 54 when a leap year
// starts on a Sunday.
//
// Shades: with a target, 1 is below half of it, 2 half or more, 3 the target met, 4 one and a half times
// it or more. Without one, the year's days with writing are ranked: 1 up to the lower quartile, 2 up to
// the median, 3 up to the upper quartile, 4 above (quartiles by nearest rank), so a year of equal days
// is all shade 1. shadeFrom holds the least figure of each shade 1..4, for the legend.
struct YearView {
    int year = 0;
    int columns = 0;
    std::vector<CalendarDay> cells;  // columns * 7, column after column
    std::array<long long, 4> shadeFrom{};
    long long total = 0;     // characters added in the year
    long long netTotal = 0;  // of the days whose net is known
    int daysWritten = 0;
    // Days of the year at or above the target as it is set now (the history keeps no older targets).
    int targetMetDays = 0;
    // Days in a row with writing, ending today or, while today has none yet, yesterday; of all years.
    int currentRun = 0;
    // The longest such run in the whole history, across year ends.
    int longestRun = 0;

    [[nodiscard]] const CalendarDay& at(int column, int row) const { return cells[static_cast<std::size_t>(column * 7 + row)]; }
};

// Years before 1900 or after 9998 have no days a history holds: an empty view.
[[nodiscard]] YearView yearView(const WritingHistory& history, int year, const std::string& todayKey);

}  // namespace core
