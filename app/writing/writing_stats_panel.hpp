#pragma once
// The writing window's statistics column, its daily target, its count rule and its calendar.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "app/writing/calendar_window.hpp"
#include "app/writing/count_rules.hpp"
#include "app/writing/writing_stats.hpp"
#include "runtime/win/window.hpp"

namespace app {

class Context;

// What the statistics column needs of the writing window.
class StatsHost {
public:
    [[nodiscard]] virtual rt::Window& window() = 0;
    // Stored text of the editor as of its last change, and a number that grows with every change.
    [[nodiscard]] virtual const std::string& editorText() const = 0;
    [[nodiscard]] virtual std::uint64_t editorChanges() const = 0;
    // List item of the chapter on screen; -1 when none.
    [[nodiscard]] virtual int shownPlace() const = 0;

protected:
    ~StatsHost() = default;
};

// The writing window's statistics column (今日字数, 本次速度, 全书, 字数规则, 今日目标 and its bar), the
// history file 小说数据\写作统计.txt and the rule file 统计设置.ini. Every figure is counted by the
// author's rule; the count label keeps its own. The editor's text is counted at the clock's second, and
// only when it changed since: nothing here runs per keystroke.
class WritingStatsPanel {
public:
    // Binds the buttons and menu items; the window is not created yet.
    WritingStatsPanel(StatsHost& host, Context& app);

    // Window created, before the chapter list is loaded (the store's cursor is free to move).
    void opened();
    // The chapter on screen is about to leave; another comes holding `storedText`.
    void leaving();
    void shown(std::string_view storedText);
    // A chapter appended, holding `storedText` (empty for a new one).
    void chapterAdded(std::string_view storedText = {});
    // Chapters (name, stored text) imported after the last one: they count in the book, not in today's writing.
    void chaptersImported(std::span<const std::pair<std::string, std::string>> chapters);
    // 字数 of a chapter's stored text, by the rule the column counts by.
    [[nodiscard]] std::size_t countOf(std::string_view stored) const;
    // The chapter on screen was deleted.
    void chapterRemoved();
    // The clock's second: what was typed since, the labels, the calendar, and now and then the file.
    void tick();
    void closing();
    // Window size or columns changed (design pixels, outer size; the editor's left).
    void layout(int W, int H, int editorLeft);

    // Opens the target dialog; the button and the list's menu item do.
    void askTarget();
    // Opens the rule dialog; the rule's line and the list's menu item do.
    void askRule();
    // The rule every figure is counted by from now on: today's figure does not move, the book is counted again.
    void setRule(core::CountRule rule);
    // 写作日历 over the writing window, or the one open brought forward.
    void openCalendar();

    [[nodiscard]] const core::WritingTally& tally() const { return *tally_; }
    [[nodiscard]] core::CountRule rule() const { return rule_; }
    [[nodiscard]] CalendarWindow* calendar() { return calendar_ && calendar_->alive() ? calendar_.get() : nullptr; }

private:
    // The editor's text by the rule, counted again only when it changed.
    [[nodiscard]] std::size_t editorCount();
    [[nodiscard]] std::size_t countBook(bool skipShown, int& chapters);
    void showCaptions();
    void showCalendar();
    void save();
    void saveRule();
    // Renames a damaged history aside and says so in the note; false when it could not be moved.
    bool setAside(const rt::LocalDateTime& now);
    [[nodiscard]] std::filesystem::path file() const;
    [[nodiscard]] std::filesystem::path ruleFile() const;

    StatsHost& host_;
    rt::Window& window_;
    Context& app_;
    core::CountRule rule_ = core::CountRule::NonBlank;
    std::optional<core::WritingTally> tally_;
    core::WritingHistory base_;  // the file as last read or written, for merging with another window's writes
    core::BookTally book_;
    std::size_t count_ = 0;                  // of the chapter on screen, by the rule
    std::uint64_t countedChanges_ = 0;       // the editor's change number count_ was counted at
    std::size_t countedSize_ = 0;            // and the text's size then
    long long lastSaveAttempt_ = 0;  // local seconds
    bool saving_ = true;             // false when a damaged file could not be set aside: it must stay as it is
    bool failureShown_ = false;      // the author was told the file cannot be written; cleared by a success
    bool ruleFailureShown_ = false;  // the same for the rule file, told once
    std::string pendingNote_;        // told at the first tick, once the window is up
    bool asking_ = false;
    bool barFits_ = false;
    std::unique_ptr<CalendarWindow> calendar_, retiredCalendar_;
};

}  // namespace app
