#pragma once
// The writing window's statistics column and its daily target dialog.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <string>

#include "app/writing/writing_stats.hpp"
#include "runtime/win/window.hpp"

namespace app {

class Context;

// The writing window's statistics column (今日字数, 本次速度, 全书, 今日目标 and its bar) and the
// history file 小说数据\写作统计.txt. The window tells it the count of the chapter on screen at
// every clock second and around chapter switches; nothing here runs per keystroke.
class WritingStatsPanel {
public:
    // Binds the target button and menu item; the window is not created yet.
    WritingStatsPanel(rt::Window& window, Context& app);

    // Window created, before the chapter list is loaded (the store's cursor is free to move).
    void opened();
    // The chapter on screen leaves holding `count` characters; another comes holding `shownCount`.
    void leaving(std::size_t count);
    void shown(std::size_t shownCount);
    void chapterAdded();
    // Chapters (name, stored text) imported after the last one: they count in the book, not in today's writing.
    void chaptersImported(std::span<const std::pair<std::string, std::string>> chapters);
    // 字数 of a chapter's stored text, as the column counts it.
    [[nodiscard]] std::size_t countOf(std::string_view stored) const;
    // The chapter on screen was deleted.
    void chapterRemoved();
    // The clock's second, with the count of the chapter on screen: what was typed since, the labels,
    // and now and then the file.
    void tick(std::size_t count);
    void closing(std::size_t count);
    // Window size or columns changed (design pixels, outer size; the editor's left).
    void layout(int W, int H, int editorLeft);

    // Opens the target dialog; the button and the list's menu item do.
    void askTarget();
    [[nodiscard]] const core::WritingTally& tally() const { return *tally_; }

private:
    void showCaptions(std::size_t count);
    void save();
    // Renames a damaged history aside and says so in the note; false when it could not be moved.
    bool setAside(const rt::LocalDateTime& now);
    [[nodiscard]] std::filesystem::path file() const;

    rt::Window& window_;
    Context& app_;
    std::optional<core::WritingTally> tally_;
    core::WritingHistory base_;  // the file as last read or written, for merging with another window's writes
    core::BookTally book_;
    std::size_t count_ = 0;  // of the chapter on screen, as last told
    long long lastSaveAttempt_ = 0;  // local seconds
    bool saving_ = true;             // false when a damaged file could not be set aside: it must stay as it is
    bool failureShown_ = false;      // the author was told the file cannot be written; cleared by a success
    std::string pendingNote_;        // told at the first tick, once the window is up
    bool asking_ = false;
    bool barFits_ = false;
};

}  // namespace app
