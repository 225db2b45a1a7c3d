#pragma once
// Writing statistics of the writing window that need no window: characters written per local day,
// this session's speed, the daily target, the history file's text, and where the column's rows go.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/datetime.hpp"

namespace core {

// Days as "YYYY-MM-DD" (sorts as dates do) with the characters written that day.
struct WritingHistory {
    std::map<std::string, long long> days;  // characters added; never below 0
    long long target = 0;  // characters a day; 0 is off
    // The day's net change (added less deleted; may be below 0). A day missing here was written by a
    // Penloom that kept no net figure: unknown, not 0.
    std::map<std::string, long long> net;
    bool operator==(const WritingHistory&) const = default;
};

inline constexpr long long kMaxDayCharacters = 10'000'000;  // more in one day is no figure a person wrote
inline constexpr long long kMaxTarget = 1'000'000;

[[nodiscard]] std::string dayKey(const rt::LocalDateTime& t);
// Seconds since 1970-01-01 00:00 of the same local clock; only differences are used.
[[nodiscard]] long long localSeconds(const rt::LocalDateTime& t);

// The history file's bytes (GBK): comment lines, the target line, one line per day. Empty bytes are an
// empty history; nullopt means damaged: anything but those lines, an impossible date or figure, a
// date twice, or a last line without its line break (a file cut short).
// A day's net change is a line an older Penloom takes for a comment, so it still reads the file:
//   #净增<Tab>2026-12-13<Tab>-120
// written after the day's own line; the same checks hold for it, and a figure may have a '-'.
[[nodiscard]] std::optional<WritingHistory> parseHistory(std::string_view bytes);
[[nodiscard]] std::string historyText(const WritingHistory& h);
// What this window changed since `base` (the file as it last read or wrote it) laid over the file as it
// is now, so a second window or program writing the same file in between keeps its figures.
[[nodiscard]] WritingHistory mergeHistory(const WritingHistory& base, const WritingHistory& ours, const WritingHistory& onDisk);
// GBK name a damaged history file is renamed to, beside it: 写作统计.损坏-20141205-090503.txt.
// Days since 1970-01-01 of a "YYYY-MM-DD" key; nullopt for no such day.
[[nodiscard]] std::optional<long long> dayNumber(std::string_view key);
[[nodiscard]] std::string dayKeyOf(long long dayNumber);
[[nodiscard]] std::string setAsideName(const rt::LocalDateTime& t);

// What the author typed, told by the count of the chapter on screen as it changes.
class WritingTally {
public:
    WritingTally(WritingHistory history, const rt::LocalDateTime& opened);

    // The chapter on screen holds `count` characters at `now`; the change since the last look was written
    // (or deleted) now. The day's figure never goes below 0: deleting older chapters' text cannot owe
    // characters to the day; its net figure takes every change and may. A new local day starts its own.
    void observe(std::size_t count, const rt::LocalDateTime& now);
    // Another chapter is on screen (switched, created, after a delete): its characters were not typed.
    void rebase(std::size_t count) { last_ = count; }

    [[nodiscard]] long long today() const;
    // Today's net change, deletes of older text included.
    [[nodiscard]] long long todayNet() const;
    // Net characters since the window opened; may be below 0 after deleting.
    [[nodiscard]] long long sessionNet() const { return sessionNet_; }
    // Characters per hour over the time open; nullopt during the first minute, when it would be noise.
    [[nodiscard]] std::optional<long long> speedPerHour(const rt::LocalDateTime& now) const;

    [[nodiscard]] long long target() const { return history_.target; }
    void setTarget(long long target);

    [[nodiscard]] const WritingHistory& history() const { return history_; }
    // Changed since the last markSaved.
    [[nodiscard]] bool dirty() const { return dirty_; }
    void markSaved() { dirty_ = false; }
    // The history as written after merging with the file; today's figure follows it.
    void saved(WritingHistory written) {
        history_ = std::move(written);
        dirty_ = false;
    }

private:
    WritingHistory history_;
    std::string day_;
    long long openedAt_ = 0;
    std::optional<std::size_t> last_;
    long long sessionNet_ = 0;
    bool dirty_ = false;
};

// The book's characters: every chapter as stored, except the one on screen, which counts as shown.
// Kept without list positions, so chapters moved, added or deleted never shift one figure onto another.
class BookTally {
public:
    // From the store, before any chapter is on screen.
    void reset(std::size_t stored, int chapters);
    // A chapter comes on screen holding what the store holds for it.
    void shown(std::size_t count);
    // The chapter on screen leaves holding `count`.
    void left(std::size_t count);
    // A chapter appended holding `count` (a chapter taken back from 最近删除 holds its text).
    void added(std::size_t count = 0) {
        ++chapters_;
        others_ += count;
    }
    // Counted again (by another rule): `others` of every chapter but the one on screen, which stays on screen.
    void recount(std::size_t others, int chapters) {
        others_ = others;
        chapters_ = chapters;
    }
    // The chapter on screen was deleted.
    void removedShown();
    [[nodiscard]] std::size_t total(std::size_t shownCount) const { return others_ + (onScreen_ ? shownCount : 0); }
    [[nodiscard]] int chapters() const { return chapters_; }

private:
    std::size_t others_ = 0;
    bool onScreen_ = false;
    int chapters_ = 0;
};

// Captions of the statistics labels (GBK).
[[nodiscard]] std::string todayCaption(long long today);
[[nodiscard]] std::string speedCaption(std::optional<long long> perHour);
[[nodiscard]] std::string bookCaption(std::size_t characters, int chapters);
[[nodiscard]] std::string targetCaption(long long today, long long target);
// Progress bar position 0..100; 0 when the target is off.
[[nodiscard]] int targetPercent(long long today, long long target);
// A target as typed in the dialog (ASCII or full-width digits, blanks around): 0 to kMaxTarget, empty is 0.
[[nodiscard]] std::optional<long long> parseTarget(std::string_view gbk);

// A row of the statistics column below the clock labels. The column follows the clock labels' left;
// a row is shown only when it lies wholly inside the window (H outer height, like layoutForSize) and
// right of the editor's left, so a small window hides rows rather than overlapping them.
struct StatsRow {
    int x = 0;
    bool fits = false;
};
[[nodiscard]] StatsRow statsRow(int W, int H, int editorLeft, int designX, int y, int w, int h);

}  // namespace core
