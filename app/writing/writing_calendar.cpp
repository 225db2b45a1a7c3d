/*
 * Lays one year of a WritingHistory out as a Monday-first grid of day cells. It fills each cell's
 * added and net figures and the year's totals, picks the shade thresholds and shades every written
 * cell. Dates go to day numbers through dayNumber and back through dayKeyOf, so a cell's index is
 * its offset from the year's first day plus the first day's weekday. The runs of days written are
 * counted afterwards over the whole history, not just this year.
 */
#include "app/writing/writing_calendar.hpp"

#include <algorithm>
#include <cstdio>

namespace core {

namespace {

std::string yearStart(int year) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-01-01", year);
    return buf;
}

// Monday 0 .. Sunday 6; day 0 (1970-01-01) was a Thursday.
int weekday(long long dayNumber) { return static_cast<int>(((dayNumber + 3) % 7 + 7) % 7); }

}  // namespace

YearView yearView(const WritingHistory& history, int year, const std::string& todayKey) {
    YearView v;
    v.year = year;
    // 9998 is the last year whose following Jan 1 is still a valid four-digit key, which the
    // dereferenced dayNumber calls below depend on.
    if (year < 1900 || year > 9998) return v;
    const std::string from = yearStart(year), to = yearStart(year + 1);
    const long long first = *dayNumber(from);
    const int days = static_cast<int>(*dayNumber(to) - first);
    const int offset = weekday(first);
    // For example, a year of 366 days starting on a Monday has offset 0 and (0 + 366 - 1) / 7 + 1
    // = 53 columns.
    v.columns = (offset + days - 1) / 7 + 1;
    v.cells.resize(static_cast<std::size_t>(v.columns) * 7);
    for (int i = 0; i < days; ++i) v.cells[static_cast<std::size_t>(offset + i)].key = dayKeyOf(first + i);

    std::vector<long long> written;
    const long long target = history.target;
    // Keys are fixed-width, so string order is date order and the range from Jan 1 up to the next
    // Jan 1 holds exactly this year's days.
    for (auto it = history.days.lower_bound(from); it != history.days.end() && it->first < to; ++it) {
        CalendarDay& d = v.cells[static_cast<std::size_t>(offset + (*dayNumber(it->first) - first))];
        d.added = it->second;
        d.targetMet = target > 0 && d.added >= target;
        v.total += d.added;
        // The bool adds as 0 or 1.
        v.targetMetDays += d.targetMet;
        if (d.added > 0) written.push_back(d.added);
    }
    for (auto it = history.net.lower_bound(from); it != history.net.end() && it->first < to; ++it) {
        v.cells[static_cast<std::size_t>(offset + (*dayNumber(it->first) - first))].net = it->second;
        v.netTotal += it->second;
    }
    v.daysWritten = static_cast<int>(written.size());

    if (target > 0) {
        v.shadeFrom = {1, (target + 1) / 2, target, (target * 3 + 1) / 2};
    } else if (!written.empty()) {
        std::sort(written.begin(), written.end());
        const std::size_t n = written.size();
        // (k * n + 3) / 4 - 1 is ceil(k * n / 4) - 1. With n = 5 written days, k = 1 picks the
        // second smallest figure.
        auto quartile = [&](std::size_t k) { return written[(k * n + 3) / 4 - 1]; };  // nearest rank
        v.shadeFrom = {1, quartile(1) + 1, quartile(2) + 1, quartile(3) + 1};
    } else {
        v.shadeFrom = {1, 2, 3, 4};
    }
    for (CalendarDay& d : v.cells) {
        if (d.added <= 0) continue;
        d.shade = 1;
        // Each threshold reached adds one. With a target of 1000 the thresholds are 1, 500, 1000
        // and 1500, so a day with 700 added gets shade 2.
        for (int s = 1; s < 4; ++s) d.shade += d.added >= v.shadeFrom[static_cast<std::size_t>(s)];
    }

    // One pass over every day written, in date order, for both runs.
    const std::optional<long long> today = dayNumber(todayKey);
    int run = 0, endingToday = 0, endingYesterday = 0;
    long long previous = 0;
    for (const auto& [key, added] : history.days) {
        if (added <= 0) continue;
        const auto day = dayNumber(key);
        if (!day) continue;
        // A day skipped for having nothing added breaks the run, because the next written day is
        // then not previous + 1.
        run = run > 0 && *day == previous + 1 ? run + 1 : 1;
        previous = *day;
        v.longestRun = std::max(v.longestRun, run);
        if (today && *day == *today) endingToday = run;
        if (today && *day == *today - 1) endingYesterday = run;
    }
    // A run that ended yesterday still counts, so the streak stays shown until today gets its
    // first writing.
    v.currentRun = endingToday > 0 ? endingToday : endingYesterday;
    return v;
}

}  // namespace core
