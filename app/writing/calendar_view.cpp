/*
 * Lays a year of writing history out as a pixel grid and builds the captions around it. Cells go
 * column by column, seven rows to a column, so a cell's index is column × 7 + row, and a cell with
 * an empty key holds no date. The geometry is in 96-dpi design pixels and passes through
 * scaledToDpi both for drawing (cellRect) and for hit testing (cellAt), so the two agree. The
 * captions build GBK text from the YearView's totals, runs and shade thresholds.
 */
#include "app/writing/calendar_view.hpp"

#include <algorithm>
#include <cstdio>

#include "runtime/text.hpp"

namespace core {

namespace {

std::string n(long long v) { return std::to_string(v); }

// Takes the first four characters as the year. A key shorter than four characters, or not a
// number, gives 0.
int yearOf(const std::string& key) { return key.size() >= 4 ? std::atoi(key.substr(0, 4).c_str()) : 0; }

}  // namespace

int scaledToDpi(int designPixels, int dpi) {
    // MulDiv rounds half away from zero.
    const long long p = static_cast<long long>(designPixels) * dpi;
    // Adding 48, half of 96, before dividing rounds to the nearest pixel. For example, 10 design
    // pixels at 120 dpi is 12.5 and becomes 13, and -10 becomes -13.
    return static_cast<int>(p >= 0 ? (p + 48) / 96 : -((-p + 48) / 96));
}

PixelRect cellRect(const CalendarGrid& g, int column, int row, int dpi) {
    const int x = g.left + column * g.pitch, y = g.top + row * g.pitch;
    return {scaledToDpi(x, dpi), scaledToDpi(y, dpi), scaledToDpi(x + g.cell, dpi), scaledToDpi(y + g.cell, dpi)};
}

std::optional<int> cellAt(const CalendarGrid& g, const YearView& view, int x, int y, int dpi) {
    // Bounds as the scaled pitch boxes give them, so no pixel belongs to two cells or to none.
    auto slot = [&](int origin, int point, int count) -> std::optional<int> {
        // Each slot spans from the scaled start of its pitch box to the scaled start of the next,
        // so neighbouring slots share an edge and rounding leaves no gap.
        for (int i = 0; i < count; ++i) {
            if (point >= scaledToDpi(origin + i * g.pitch, dpi) && point < scaledToDpi(origin + (i + 1) * g.pitch, dpi)) return i;
        }
        return std::nullopt;
    };
    const auto column = slot(g.left, x, view.columns);
    const auto row = slot(g.top, y, 7);
    if (!column || !row) return std::nullopt;
    // Column-major order: column 2, row 3 is index 17.
    const int index = *column * 7 + *row;
    // A cell without a date is not a hit.
    if (view.cells[static_cast<std::size_t>(index)].key.empty()) return std::nullopt;
    return index;
}

int stepCell(const YearView& view, int from, int days) {
    const int to = from + days;
    // A step off either end, or onto a cell without a date, leaves the selection where it was.
    // This lets callers pass ±1 for a day or ±7 for a week without checks.
    if (to < 0 || to >= static_cast<int>(view.cells.size()) || view.cells[static_cast<std::size_t>(to)].key.empty()) return from;
    return to;
}

std::optional<int> cellOf(const YearView& view, const std::string& key) {
    for (std::size_t i = 0; i < view.cells.size(); ++i) {
        if (view.cells[i].key == key) return static_cast<int>(i);
    }
    return std::nullopt;
}

std::array<int, 12> monthColumns(const YearView& view) {
    std::array<int, 12> columns{};
    for (std::size_t i = 0; i < view.cells.size(); ++i) {
        const std::string& key = view.cells[i].key;
        // Only "YYYY-MM-DD" keys ending in -01 mark a month's start, and the month's column is the
        // index divided by seven. A month with no such cell stays at column 0.
        if (key.size() == 10 && key.ends_with("-01")) {
            const int month = std::atoi(key.substr(5, 2).c_str());
            if (month >= 1 && month <= 12) columns[static_cast<std::size_t>(month - 1)] = static_cast<int>(i / 7);
        }
    }
    return columns;
}

std::pair<int, int> calendarYears(const WritingHistory& history, int thisYear) {
    int first = thisYear, last = thisYear;
    auto widen = [&](const auto& days) {
        if (days.empty()) return;
        // The range widens to the years of the first and last keys of both the added-words days
        // and the net days.
        first = std::min(first, yearOf(days.begin()->first));
        last = std::max(last, yearOf(days.rbegin()->first));
    };
    widen(history.days);
    widen(history.net);
    // With no history at all, the result is this year alone, clamped like the rest.
    return {std::clamp(first, 1900, 9998), std::clamp(last, 1900, 9998)};
}

std::string yearCaption(int year) { return n(year) + rt::gbk(u8" 年"); }

std::string yearTotalsCaption(const YearView& v) {
    // netKnown: at least one cell has a net figure. netMissing: a day with added words lacks one.
    bool netKnown = false, netMissing = false;
    for (const CalendarDay& d : v.cells) {
        netKnown = netKnown || d.net.has_value();
        netMissing = netMissing || (d.added > 0 && !d.net);
    }
    // Days an older Penloom wrote have no net figure: a sum without them says so rather than pass for the year's.
    const std::string net = !netKnown    ? rt::gbk(u8"—")
                            : netMissing ? n(v.netTotal) + rt::gbk(u8" 字（部分日子没有净增记录）")
                                         : n(v.netTotal) + rt::gbk(u8" 字");
    return rt::gbk(u8"全年新增 ") + n(v.total) + rt::gbk(u8" 字　净增 ") + net + rt::gbk(u8"　写作 ") + n(v.daysWritten) +
           rt::gbk(u8" 天");
}

std::string runsCaption(const YearView& v, long long target) {
    std::string text = rt::gbk(u8"当前连续 ") + n(v.currentRun) + rt::gbk(u8" 天　最长连续 ") + n(v.longestRun) + rt::gbk(u8" 天　");
    // A target of zero or less counts as no target set.
    if (target <= 0) return text + rt::gbk(u8"未设每日目标");
    return text + rt::gbk(u8"达到每日目标（") + n(target) + rt::gbk(u8" 字）") + n(v.targetMetDays) + rt::gbk(u8" 天");
}

std::string dayCaption(const CalendarDay& d) {
    const auto number = dayNumber(d.key);
    if (!number) return {};
    static const char8_t* const kWeekdays[] = {u8"一", u8"二", u8"三", u8"四", u8"五", u8"六", u8"日"};
    // Day 0 gives (0+3)%7 = 3, which is 四. Day -4 gives -1 after the first modulo, and the second
    // modulo turns it into 6, which is 日.
    const int weekday = static_cast<int>(((*number + 3) % 7 + 7) % 7);  // 1970-01-01 was a Thursday
    std::string text = n(yearOf(d.key)) + rt::gbk(u8"年") + n(std::atoi(d.key.substr(5, 2).c_str())) + rt::gbk(u8"月") +
                       n(std::atoi(d.key.substr(8, 2).c_str())) + rt::gbk(u8"日 星期") + rt::gbk(kWeekdays[weekday]) +
                       rt::gbk(u8"：");
    // A day with no added words and no net figure shows as having no record.
    if (d.added == 0 && !d.net) return text + rt::gbk(u8"没有写作记录");
    text += rt::gbk(u8"新增 ") + n(d.added) + rt::gbk(u8" 字，净增 ") + (d.net ? n(*d.net) + rt::gbk(u8" 字") : rt::gbk(u8"—"));
    if (d.targetMet) text += rt::gbk(u8"，达到目标");
    return text;
}

std::array<std::string, 5> legendCaptions(const YearView& v) {
    std::array<std::string, 5> out;
    out[0] = rt::gbk(u8"未写");
    for (std::size_t s = 0; s < 4; ++s) {
        const long long from = v.shadeFrom[s];
        if (s == 3) {
            out[s + 1] = n(from) + rt::gbk(u8" 以上");
            continue;
        }
        // Each band runs from its threshold up to one below the next. Thresholds 1, 500, 1000,
        // 2000 give 1-499, 500-999, 1000-1999 and "2000 and up". An empty band shows a dash, and a
        // band of one value shows a single number.
        const long long to = v.shadeFrom[s + 1] - 1;
        out[s + 1] = to < from ? rt::gbk(u8"—") : to == from ? n(from) : n(from) + "-" + n(to);
    }
    return out;
}

}  // namespace core
