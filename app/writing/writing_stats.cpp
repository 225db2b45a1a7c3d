/*
 * Keeps the daily writing history: it parses and writes its tab-separated text, does a three-way
 * merge with a copy changed on disk, and turns "YYYY-MM-DD" keys into day numbers and back.
 * WritingTally is built from a parsed history and fed character counts through observe once a
 * second. It moves each change into the current day's added and net figures and marks itself dirty
 * for saving. BookTally keeps the book total without the chapter on screen, so the live count can
 * be added to it. The free caption functions and parseTarget turn these figures into the window's
 * texts and read the target the author types.
 */
#include "app/writing/writing_stats.hpp"

#include <algorithm>
#include <cstdio>

#include "runtime/text.hpp"

namespace core {

namespace {

bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m must be 1..12. validDayKey checks that before calling.
    return m == 2 && leapYear(y) ? 29 : kDays[m - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil).
long long daysFromCivil(int y, int m, int d) {
    // Counting years from March puts Feb 29 at the end of the counted year. The epoch day itself
    // comes out as 719468 - 719468 = 0.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

bool allDigits(std::string_view s) {
    // An empty text fails here, as does any sign or blank.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A figure of at most 8 digits, so no text overflows it.
std::optional<long long> figure(std::string_view s) {
    // Eight digits cap a figure at 99,999,999, well inside long long.
    if (!allDigits(s) || s.size() > 8) return std::nullopt;
    long long v = 0;
    for (char c : s) v = v * 10 + (c - '0');
    return v;
}

bool validDayKey(std::string_view k) {
    if (k.size() != 10 || k[4] != '-' || k[7] != '-') return false;
    const auto y = figure(k.substr(0, 4)), m = figure(k.substr(5, 2)), d = figure(k.substr(8, 2));
    // The four-digit field also caps the year at 9999.
    if (!y || !m || !d || *y < 1900 || *m < 1 || *m > 12 || *d < 1) return false;
    // Feb 29 passes only in a leap year, and day 31 only in a 31-day month.
    return *d <= daysInMonth(static_cast<int>(*y), static_cast<int>(*m));
}

// Decades of days with their net lines; an older Penloom reads no more either.
constexpr std::size_t kMaxHistoryBytes = 1 << 20;

std::optional<long long> signedFigure(std::string_view s) {
    // Only a leading '-' is taken. "+5" and a bare "-" are refused, and "-0" gives 0.
    const bool minus = s.starts_with('-');
    if (minus) s.remove_prefix(1);
    const auto v = figure(s);
    if (!v) return std::nullopt;
    return minus ? -*v : *v;
}

// Hinnant's civil_from_days.
void civilFromDays(long long z, int& y, int& m, int& d) {
    // The same shift as daysFromCivil, the other way round: day numbers become March-based eras,
    // years and days, then civil fields.
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

}  // namespace

std::string dayKey(const rt::LocalDateTime& t) {
    char buf[16];
    // Zero-padded, so these keys sort in date order as strings.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", t.year, t.month, t.day);
    return buf;
}

std::optional<long long> dayNumber(std::string_view key) {
    if (!validDayKey(key)) return std::nullopt;
    // Each figure was already checked by validDayKey, so these dereferences hold a value.
    const int y = static_cast<int>(*figure(key.substr(0, 4)));
    return daysFromCivil(y, static_cast<int>(*figure(key.substr(5, 2))), static_cast<int>(*figure(key.substr(8, 2))));
}

std::string dayKeyOf(long long dayNumber) {
    rt::LocalDateTime t{};
    civilFromDays(dayNumber, t.year, t.month, t.day);
    return dayKey(t);
}

long long localSeconds(const rt::LocalDateTime& t) {
    // Wall-clock seconds with no time zone. Only differences between two such values are used, as
    // in speedPerHour.
    return daysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

std::optional<WritingHistory> parseHistory(std::string_view bytes) {
    WritingHistory h;
    // An empty file is a history with target 0 and no days.
    if (bytes.empty()) return h;
    // A file not ending in '\n' is taken as cut short. This check also means every find('\n')
    // below finds one, so end + 1 never overruns.
    if (bytes.size() > kMaxHistoryBytes || bytes.back() != '\n') return std::nullopt;
    // A person may have saved it from an editor as UTF-8; its keys are then read in that form too.
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    const std::string targetGbk = rt::gbk(u8"目标");
    const std::string targetUtf8(reinterpret_cast<const char*>(u8"目标"));
    const std::string netGbk = "#" + rt::gbk(u8"净增") + "\t";
    const std::string netUtf8 = "#" + std::string(reinterpret_cast<const char*>(u8"净增")) + "\t";
    bool targetSeen = false;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        bytes.remove_prefix(end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        // A NUL anywhere rejects the whole file, like every other failed check below.
        if (line.find('\0') != std::string_view::npos) return std::nullopt;
        // Tested before the general '#' skip, since net lines start with '#' too.
        if (line.starts_with(netGbk) || line.starts_with(netUtf8)) {
            line.remove_prefix(line.starts_with(netGbk) ? netGbk.size() : netUtf8.size());
            const std::size_t tab = line.find('\t');
            if (tab == std::string_view::npos) return std::nullopt;
            const std::string_view key = line.substr(0, tab);
            const auto value = signedFigure(line.substr(tab + 1));
            if (!validDayKey(key) || !value || *value > kMaxDayCharacters || *value < -kMaxDayCharacters) return std::nullopt;
            // A second net line for the same day rejects the file rather than choosing one.
            if (!h.net.emplace(std::string(key), *value).second) return std::nullopt;
            continue;
        }
        // Blank lines and any other '#' line are skipped.
        if (line.empty() || line.front() == '#') continue;
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos) return std::nullopt;
        const std::string_view key = line.substr(0, tab);
        const auto value = figure(line.substr(tab + 1));
        if (!value) return std::nullopt;
        if (key == targetGbk || key == targetUtf8) {
            // At most one target line, within kMaxTarget.
            if (targetSeen || *value > kMaxTarget) return std::nullopt;
            targetSeen = true;
            h.target = *value;
            continue;
        }
        if (!validDayKey(key) || *value > kMaxDayCharacters) return std::nullopt;
        // Day figures are unsigned, and a repeated day rejects the file.
        if (!h.days.emplace(std::string(key), *value).second) return std::nullopt;
    }
    return h;
}

std::string historyText(const WritingHistory& h) {
    // The target line is always written, 0 included, so parseHistory reads it back.
    std::string out = rt::gbk(u8"# Penloom 写作统计：目标为每日目标字数（0 为不设），其下每行一天：日期<Tab>当天写下字数\r\n");
    out += rt::gbk(u8"# 以 #净增 开头的行：#净增<Tab>日期<Tab>当天净变化（删去的也算，可为负）\r\n");
    out += rt::gbk(u8"目标") + "\t" + std::to_string(h.target) + "\r\n";
    const std::string netKey = "#" + rt::gbk(u8"净增") + "\t";
    // Each day's net line follows its own line; a day with deletes only has the net line alone.
    auto day = h.days.begin();
    auto net = h.net.begin();
    while (day != h.days.end() || net != h.net.end()) {
        // Two ordered maps are merged by key. On equal keys the day line goes first, so each net
        // line follows its own day.
        const bool dayFirst = net == h.net.end() || (day != h.days.end() && day->first <= net->first);
        if (dayFirst) {
            out += day->first + "\t" + std::to_string(day->second) + "\r\n";
            ++day;
        } else {
            out += netKey + net->first + "\t" + std::to_string(net->second) + "\r\n";
            ++net;
        }
    }
    return out;
}

WritingHistory mergeHistory(const WritingHistory& base, const WritingHistory& ours, const WritingHistory& onDisk) {
    // Days and nets only the file has are kept unchanged.
    WritingHistory out = onDisk;
    auto figure = [](const WritingHistory& h, const std::string& day) {
        auto it = h.days.find(day);
        return it == h.days.end() ? 0LL : it->second;
    };
    for (const auto& [day, chars] : ours.days) {
        const long long delta = chars - figure(base, day);
        // Only our change since base is applied to the file's figure. With base 100, ours 150 and
        // disk 120, the result is 120 + 50 = 170.
        out.days[day] = std::clamp(figure(onDisk, day) + delta, 0LL, kMaxDayCharacters);
    }
    // Net figures the same way, except where the file has none for a day we know: an older Penloom wrote
    // it in between and dropped its net lines, so ours stands rather than the change alone.
    for (const auto& [day, n] : ours.net) {
        const auto disk = onDisk.net.find(day);
        if (disk == onDisk.net.end()) {
            out.net[day] = n;
            continue;
        }
        const auto was = base.net.find(day);
        const long long delta = n - (was == base.net.end() ? 0 : was->second);
        // Our net change since base is added to the file's figure, within plus or minus
        // kMaxDayCharacters.
        out.net[day] = std::clamp(disk->second + delta, -kMaxDayCharacters, kMaxDayCharacters);
    }
    // The file's target stands unless ours was changed since base.
    if (ours.target != base.target) out.target = ours.target;
    return out;
}

std::string setAsideName(const rt::LocalDateTime& t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    // The second-resolution timestamp sorts names in time order and keeps set-aside files apart.
    return rt::gbk(u8"写作统计.损坏-") + buf + ".txt";
}

// ---- WritingTally ----

WritingTally::WritingTally(WritingHistory history, const rt::LocalDateTime& opened)
    : history_(std::move(history)), day_(dayKey(opened)), openedAt_(localSeconds(opened)) {}

void WritingTally::observe(std::size_t count, const rt::LocalDateTime& now) {
    // What changed since the last look counts for the day it is seen in; ticks come every second.
    day_ = dayKey(now);
    // The first count only sets the baseline, so text already there when the chapter opens adds
    // nothing.
    if (!last_) {
        last_ = count;
        return;
    }
    const long long delta = static_cast<long long>(count) - static_cast<long long>(*last_);
    last_ = count;
    if (delta == 0) return;
    sessionNet_ += delta;
    // operator[] creates the day's net at 0 before the change is added.
    long long& net = history_.net[day_];
    net = std::clamp(net + delta, -kMaxDayCharacters, kMaxDayCharacters);
    // Dirty on any change, since the net has moved even when the added figure stays.
    dirty_ = true;
    auto it = history_.days.find(day_);
    const long long before = it == history_.days.end() ? 0 : it->second;
    // Deletions lower the day's added figure but never below 0. With 30 added and a change of -50,
    // the day holds 0.
    const long long after = std::clamp(before + delta, 0LL, kMaxDayCharacters);
    // Deleting on a day with nothing added creates no day entry, only its net.
    if (it == history_.days.end() && after == 0) return;
    history_.days[day_] = after;
}

long long WritingTally::todayNet() const {
    auto it = history_.net.find(day_);
    // 0 for a day with no net entry, as today() does for added.
    return it == history_.net.end() ? 0 : it->second;
}

long long WritingTally::today() const {
    auto it = history_.days.find(day_);
    return it == history_.days.end() ? 0 : it->second;
}

std::optional<long long> WritingTally::speedPerHour(const rt::LocalDateTime& now) const {
    const long long seconds = localSeconds(now) - openedAt_;
    // No figure in the first minute, where a few characters would give a wild rate.
    if (seconds < 60) return std::nullopt;
    // A session that deleted more than it wrote shows 0. For example, 500 characters in 1800
    // seconds gives 1000 an hour.
    return std::max(0LL, sessionNet_) * 3600 / seconds;
}

void WritingTally::setTarget(long long target) {
    // Out-of-range targets are clamped, not refused. Setting the same value does not mark the
    // history for saving.
    target = std::clamp(target, 0LL, kMaxTarget);
    if (target == history_.target) return;
    history_.target = target;
    dirty_ = true;
}

// ---- BookTally ----

void BookTally::reset(std::size_t stored, int chapters) {
    // others_ starts as the whole stored book, and nothing is on screen yet.
    others_ = stored;
    chapters_ = chapters;
    onScreen_ = false;
}

void BookTally::shown(std::size_t count) {
    if (onScreen_) return;  // left() first; a second showing would take the chapter off twice
    // The min keeps the unsigned total from wrapping below 0 when the shown count is larger.
    others_ -= std::min(count, others_);
    onScreen_ = true;
}

void BookTally::left(std::size_t count) {
    if (!onScreen_) return;
    // The chapter's count as it leaves is added back, so its edits reach the book total.
    others_ += count;
    onScreen_ = false;
}

void BookTally::removedShown() {
    if (!onScreen_) return;
    onScreen_ = false;
    // The removed chapter's characters are not added back, and the chapter count drops by one,
    // never below 0.
    chapters_ = std::max(0, chapters_ - 1);
}

// ---- Captions ----

std::string todayCaption(long long today) { return rt::gbk(u8"今日字数：") + std::to_string(today); }

std::string speedCaption(std::optional<long long> perHour) {
    if (!perHour) return rt::gbk(u8"本次速度：计算中…");
    return rt::gbk(u8"本次速度：") + std::to_string(*perHour) + rt::gbk(u8" 字/时");
}

std::string bookCaption(std::size_t characters, int chapters) {
    return rt::gbk(u8"全书：") + std::to_string(characters) + rt::gbk(u8" 字/") + std::to_string(chapters) + rt::gbk(u8" 章");
}

std::string targetCaption(long long today, long long target) {
    if (target <= 0) return rt::gbk(u8"今日目标：未设定");
    if (today >= target) return rt::gbk(u8"今日目标：") + std::to_string(target) + rt::gbk(u8" 已完成");
    // Below the target the percent shows; at or above it, done.
    return rt::gbk(u8"今日目标：") + std::to_string(target) + " (" + std::to_string(targetPercent(today, target)) + "%)";
}

int targetPercent(long long today, long long target) {
    if (target <= 0 || today <= 0) return 0;
    if (today >= target) return 100;
    // Rounded down: 999 of 1000 shows 99%, never 100% before the target is met.
    return static_cast<int>(today * 100 / target);
}

std::optional<long long> parseTarget(std::string_view gbk) {
    const std::string fullSpace = rt::gbk(u8"　");
    // Blanks around the number only: blanks between digits would join two numbers into one.
    for (bool trimmed = true; trimmed;) {
        trimmed = false;
        while (!gbk.empty() && (gbk.front() == ' ' || gbk.front() == '\t')) gbk.remove_prefix(1), trimmed = true;
        while (!gbk.empty() && (gbk.back() == ' ' || gbk.back() == '\t')) gbk.remove_suffix(1), trimmed = true;
        // A full-width space is two bytes in GBK. The loop repeats until no blank of either kind
        // is left at either end.
        if (gbk.starts_with(fullSpace)) gbk.remove_prefix(2), trimmed = true;
        if (gbk.ends_with(fullSpace)) gbk.remove_suffix(2), trimmed = true;
    }
    // Blank input means no target, 0 rather than a failure.
    if (gbk.empty()) return 0;
    std::string digits;
    for (std::size_t i = 0; i < gbk.size();) {
        const auto b = static_cast<unsigned char>(gbk[i]);
        const auto next = i + 1 < gbk.size() ? static_cast<unsigned char>(gbk[i + 1]) : 0;
        if (b >= '0' && b <= '9') {
            digits += static_cast<char>(b);
            ++i;
        } else if (b == 0xA3 && next >= 0xB0 && next <= 0xB9) {
            // Full-width digits, as a Chinese input method types them.
            digits += static_cast<char>('0' + (next - 0xB0));
            // Full-width digits are two bytes whose second byte runs in digit order from 0xB0.
            i += 2;
        } else {
            // Any other character, a blank between digits included, refuses the whole text.
            return std::nullopt;
        }
    }
    const auto v = figure(digits);
    // More than 8 digits or above kMaxTarget is refused, not clamped as setTarget does.
    if (!v || *v > kMaxTarget) return std::nullopt;
    return v;
}

StatsRow statsRow(int W, int H, int editorLeft, int designX, int y, int w, int h) {
    // The design places the column at 634 with the clock labels; they move to W - 160 as the window does.
    const int x = W - 160 + (designX - 634);
    // With W 800 and designX 650, x is 640 + 16 = 656. The row shows only when it lies right of
    // the editor's left edge, inside the width, and clear of the bottom 30 pixels.
    return {x, x >= editorLeft && x + w <= W && y + h <= H - 30};
}

}  // namespace core
