#pragma once
// The writing calendar window without the window: where its grid lies, which day a point of it falls on,
// which years it offers, and the texts around the grid (GBK).
#include <array>
#include <optional>
#include <string>
#include <utility>

#include "app/writing/writing_calendar.hpp"

namespace core {

// The grid in design pixels: a square of `cell` per day, one every `pitch` (the cell and the gap after it).
struct CalendarGrid {
    int left = 0, top = 0;
    int cell = 12, pitch = 14;
};

struct PixelRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const PixelRect&) const = default;
};

// Design pixels to device pixels, rounded as the window's own scaling (MulDiv) rounds them.
[[nodiscard]] int scaledToDpi(int designPixels, int dpi);
// A day's square in device pixels, as the window paints it.
[[nodiscard]] PixelRect cellRect(const CalendarGrid& grid, int column, int row, int dpi);
// The index into view.cells (column * 7 + row) of the day under a point in device pixels. Each cell owns
// the gap after it, so a pointer moving along the grid never falls between two days; the cells before
// Jan 1 and after Dec 31, and everything off the grid, are none.
[[nodiscard]] std::optional<int> cellAt(const CalendarGrid& grid, const YearView& view, int x, int y, int dpi);
// The cell reached from `from` by the arrow keys (a column is a week, a row a weekday): the next day
// or week of the year, or `from` itself at the year's ends.
[[nodiscard]] int stepCell(const YearView& view, int from, int days);
// The cell of a "YYYY-MM-DD" key in the view; none for another year.
[[nodiscard]] std::optional<int> cellOf(const YearView& view, const std::string& key);

// The column each month begins in, January first, for the month names over the grid.
[[nodiscard]] std::array<int, 12> monthColumns(const YearView& view);

// The years the calendar goes back and forth between: those of the history and this year.
[[nodiscard]] std::pair<int, int> calendarYears(const WritingHistory& history, int thisYear);

[[nodiscard]] std::string yearCaption(int year);
// 全年新增 12345 字　净增 11000 字　写作 120 天; the net marked as partial when days written lack it.
[[nodiscard]] std::string yearTotalsCaption(const YearView& view);
// 当前连续 5 天　最长连续 21 天　达到每日目标 30 天
[[nodiscard]] std::string runsCaption(const YearView& view, long long target);
// 2026年12月12日 星期六：新增 1234 字，净增 -20 字 (净增 — where an older Penloom kept no net figure).
[[nodiscard]] std::string dayCaption(const CalendarDay& day);
// What each of the five shades stands for, shade 0 first.
[[nodiscard]] std::array<std::string, 5> legendCaptions(const YearView& view);

}  // namespace core
