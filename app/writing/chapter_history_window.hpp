#pragma once
// 章节历史 and 最近删除: the versions of the chapter on screen, compared and restored; deleted chapters back.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/context/context.hpp"
#include "app/history/history_store.hpp"
#include "runtime/win/window.hpp"

namespace app {

// What the history windows need of the writing window.
class HistoryHost {
public:
    [[nodiscard]] virtual rt::Window& window() = 0;
    // List place of the chapter on screen, -1 when none; its name and text as they will be stored.
    [[nodiscard]] virtual int shownPlace() const = 0;
    [[nodiscard]] virtual std::string shownName() = 0;
    [[nodiscard]] virtual const std::string& editorText() const = 0;
    // The chapter on screen into the store (and its history notes), without asking or telling anything.
    virtual void saveNow() = 0;
    // The text on screen kept as a version, then `text` in the editor and the store as one step.
    // False when refused; the author has been told why.
    virtual bool restoreVersion(std::string_view text) = 0;
    // A deleted chapter back at the end of the book with its versions, shown; false when refused (told).
    virtual bool restoreDeleted(const core::DeletedChapter& chapter) = 0;

protected:
    ~HistoryHost() = default;
};

// 章节历史: the versions of the chapter on screen, newest first; the one chosen compared with the current
// text or with the version before it, 下一处 / 上一处 (F7 / Shift+F7) through the changes, restored or copied.
class ChapterHistoryWindow : public rt::Window {
public:
    ChapterHistoryWindow(HistoryHost& host, Context& app, std::function<void()> openDeleted);
    // The versions read again for the chapter on screen, the newest chosen.
    void refresh();
    // The next change (or the one before) selected in the comparison.
    void showChange(bool forward);
    [[nodiscard]] const std::vector<core::VersionInfo>& versions() const { return versions_; }

protected:
    LRESULT handleMessage(UINT msg, WPARAM wp, LPARAM lp, bool& handled) override;

private:
    void created();
    void chooseVersion();
    void restore();
    void copy();
    void showNothing(const std::string& note);

    HistoryHost& host_;
    Context& app_;
    std::function<void()> openDeleted_;
    std::vector<core::VersionInfo> versions_;
    std::optional<std::string> chosenText_;
    std::vector<std::size_t> changeAt_, changeEnd_;
    std::ptrdiff_t at_ = -1;  // start of the change selected, -1 before the first
    // The editor's text the comparison was made against, to redo it when the author comes back from typing.
    std::optional<std::string> comparedWith_;
};

// 最近删除: the chapters deleted in the last 30 days, restored at the end of the book or emptied for good.
class DeletedChaptersWindow : public rt::Window {
public:
    DeletedChaptersWindow(HistoryHost& host, Context& app);
    void refresh();
    [[nodiscard]] const std::vector<core::DeletedChapter>& chapters() const { return chapters_; }

private:
    void created();
    void chosen();
    void restore();
    void empty();

    HistoryHost& host_;
    Context& app_;
    std::vector<core::DeletedChapter> chapters_;
};

// The writing window's history keys and menu items: Ctrl+Shift+H opens 章节历史.
class HistoryTools {
public:
    HistoryTools(HistoryHost& host, Context& app);
    ~HistoryTools();
    HistoryTools(const HistoryTools&) = delete;
    HistoryTools& operator=(const HistoryTools&) = delete;

    void openHistory();
    void openDeleted();
    // True when the key was one of the history keys.
    bool shortcut(rt::KeyInfo key);
    // The chapter on screen changed (another chosen, moved, restored): an open history shows the new one.
    void chapterShown();

    [[nodiscard]] ChapterHistoryWindow* historyWindow();
    [[nodiscard]] DeletedChaptersWindow* deletedWindow();

private:
    HistoryHost& host_;
    Context& app_;
    // A window is freed at the next opening, never inside its own events.
    std::unique_ptr<ChapterHistoryWindow> history_, retiredHistory_;
    std::unique_ptr<DeletedChaptersWindow> deleted_, retiredDeleted_;
};

}  // namespace app
