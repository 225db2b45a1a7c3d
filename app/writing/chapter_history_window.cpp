/*
 * Provides three cooperating pieces: a chapter-history window that lists the versions of the
 * chapter on screen, compares one with the editor text or with the version before it, and steps
 * through, restores or copies it; a deleted-chapters window that restores or empties recently
 * deleted chapters; and HistoryTools, which opens each from the writing window and reuses one
 * already open. Both windows read the store through Context and reach the writing window through
 * HistoryHost, and they refresh after the host reports a successful restore. A replaced window
 * object is moved to a retired slot and freed only at the following opening.
 */
#include "app/writing/chapter_history_window.hpp"

#include <algorithm>

#include "app/forms/forms.hpp"
#include "app/writing/history_view.hpp"
#include "runtime/datetime.hpp"
#include "runtime/text.hpp"
#include "runtime/win/system.hpp"

namespace app {

namespace {

// The local wall-clock time in seconds, the reference the store uses to decide which deletions
// fall in its window.
std::int64_t nowSeconds() {
    const rt::LocalDateTime t = rt::now();
    return core::localSeconds(t.year, t.month, t.day, t.hour, t.minute, t.second);
}

// Over the writing window, a little below its band, kept on the screen the writing window is on.
void placeOver(rt::Window& tool, rt::Window& w) {
    RECT owner{}, self{};
    GetWindowRect(w.hwnd(), &owner);
    GetWindowRect(tool.hwnd(), &self);
    MONITORINFO screen{};
    screen.cbSize = sizeof screen;
    GetMonitorInfoW(MonitorFromWindow(w.hwnd(), MONITOR_DEFAULTTONEAREST), &screen);
    const RECT& area = screen.rcWork;
    const int width = self.right - self.left, height = self.bottom - self.top;
    // Centred horizontally on the writing window, 48 design pixels below its top edge.
    int x = owner.left + ((owner.right - owner.left) - width) / 2;
    int y = owner.top + tool.scale(48);
    // Clamped to the work area; the left edge wins, so a window wider than the screen sits at its
    // left.
    x = std::max(static_cast<int>(area.left), std::min(x, static_cast<int>(area.right) - width));
    y = std::max(static_cast<int>(area.top), std::min(y, static_cast<int>(area.bottom) - height));
    // Only moved: the form's size, z-order and activation are left as they are.
    SetWindowPos(tool.hwnd(), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

// ---- 章节历史 ----

ChapterHistoryWindow::ChapterHistoryWindow(HistoryHost& host, Context& app, std::function<void()> openDeleted)
    : rt::Window(forms::k章节历史), host_(host), app_(app), openDeleted_(std::move(openDeleted)) {
    onCreated([this] { created(); });
    // The list and both comparison buttons lead to chooseVersion, which reads the chosen mode
    // itself.
    on(u8"版本列表", rt::Event::SelectionChanged, [this] { chooseVersion(); });
    on(u8"对比_当前", rt::Event::Clicked, [this] { chooseVersion(); });
    on(u8"对比_上一版", rt::Event::Clicked, [this] { chooseVersion(); });
    on(u8"上一处", rt::Event::Clicked, [this] { showChange(false); });
    on(u8"下一处", rt::Event::Clicked, [this] { showChange(true); });
    on(u8"恢复此版本", rt::Event::Clicked, [this] { restore(); });
    on(u8"复制", rt::Event::Clicked, [this] { copy(); });
    on(u8"最近删除", rt::Event::Clicked, [this] {
        if (openDeleted_) openDeleted_();
    });
    on(u8"关闭", rt::Event::Clicked, [this] { requestDestroy(); });
    onShortcut([this](rt::KeyInfo k) {
        // F7 with no modifier steps forward and with modifier value 2 steps back; any other
        // combination is passed on.
        if (k.key != VK_F7 || (k.modifiers != 0 && k.modifiers != 2)) return false;
        showChange(k.modifiers == 0);
        return true;
    });
}

void ChapterHistoryWindow::created() {
    placeOver(*this, host_.window());
    // Checked before refresh() so the first comparison is against the current text.
    control(u8"对比_当前").setChecked(true);
    refresh();
}

void ChapterHistoryWindow::refresh() {
    const int place = host_.shownPlace();
    auto& history = app_.history();
    const std::string name = place >= 0 ? host_.shownName() : std::string();
    // Titles with the chapter's name, or a placeholder when it has none, and with no name when no
    // chapter is shown.
    const std::string title = place >= 0 ? rt::gbk(u8"章节历史 - ") + (name.empty() ? rt::gbk(u8"（未命名）") : name) : rt::gbk(u8"章节历史");
    SetWindowTextW(hwnd(), rt::toWide(title).c_str());
    versions_.clear();
    // The place is checked against chapterCount before chapterAt, so a stale place yields no
    // versions instead of a bad index.
    if (place >= 0 && static_cast<std::size_t>(place) < history.chapterCount()) {
        versions_ = history.versionsOf(history.chapterAt(static_cast<std::size_t>(place)));
    }
    // One fill for the whole list: a row at a time costs a repaint each.
    control(u8"版本列表").setItems(core::versionRows(versions_, name));
    // The list is filled before these early returns, so it is emptied as well.
    if (place < 0) return showNothing(rt::gbk(u8"没有打开的章节：请先在目录中选一章。"));
    if (versions_.empty()) return showNothing(rt::gbk(u8"这一章还没有保存过历史版本。"));
    // Row 0 is chosen and compared at once.
    control(u8"版本列表").setPosition(0);
    chooseVersion();
}

// Typing goes on in the writing window while this one is open; the comparison is redone when the author
// comes back to it, not at every key (a redraw of a long chapter would make typing wait).
LRESULT ChapterHistoryWindow::handleMessage(UINT msg, WPARAM wp, LPARAM, bool& handled) {
    // Redone only on activation and only if the editor text differs from what was compared;
    // comparedWith_ is empty in previous-version mode, so that mode is never redone here.
    if (msg == WM_ACTIVATE && LOWORD(wp) != WA_INACTIVE && comparedWith_ && *comparedWith_ != host_.editorText()) {
        chooseVersion();
    }
    handled = false;
    return 0;
}

void ChapterHistoryWindow::showNothing(const std::string& note) {
    // Clears every piece of comparison state so restore, copy and change stepping have nothing to
    // act on.
    comparedWith_.reset();
    chosenText_.reset();
    changeAt_.clear();
    changeEnd_.clear();
    at_ = -1;
    control(u8"对比内容").setRuns({}, {});
    control(u8"状态").setText(note);
    for (auto name : {u8"上一处", u8"下一处", u8"恢复此版本", u8"复制"}) control(name).setEnabled(false);
}

void ChapterHistoryWindow::chooseVersion() {
    const int row = control(u8"版本列表").position();
    if (row < 0 || static_cast<std::size_t>(row) >= versions_.size()) return showNothing(rt::gbk(u8"请在列表中选一个版本。"));
    auto& history = app_.history();
    // Only the chosen row is read and compared: a chapter may have hundreds of versions.
    chosenText_ = history.textOf(versions_[static_cast<std::size_t>(row)].seq);
    // textOf gives none for an unreadable record; the window then offers no restore or copy.
    if (!chosenText_) return showNothing(rt::gbk(u8"这个版本的内容读不出来（历史文件中它的记录已损坏），不能恢复或复制。"));
    const bool againstCurrent = control(u8"对比_当前").checked();
    std::string older, newer;
    std::string note;
    comparedWith_.reset();
    if (againstCurrent) {
        // The version is the older side and the editor the newer, so additions are what the editor
        // has gained since.
        older = *chosenText_;
        newer = host_.editorText();
        comparedWith_ = newer;
    } else {
        newer = *chosenText_;
        // The next row is taken as the version before; for the last row, or one unreadable, older
        // stays empty and the whole version shows as added.
        if (static_cast<std::size_t>(row) + 1 < versions_.size()) {
            const auto previous = history.textOf(versions_[static_cast<std::size_t>(row) + 1].seq);
            if (previous) older = *previous;
            else note = rt::gbk(u8"；上一版本读不出来，整章按新加显示");
        } else {
            note = rt::gbk(u8"；这是最早的版本，整章按新加显示");
        }
    }
    const core::Comparison c = core::compareTexts(older, newer);
    control(u8"对比内容").setRuns(c.text, c.runs);
    changeAt_ = c.changeAt;
    changeEnd_ = c.changeEnd;
    // -1 makes the following showChange(true) pick the first change.
    at_ = -1;
    control(u8"状态").setText(core::comparisonSummary(c, againstCurrent) + note);
    control(u8"恢复此版本").setEnabled(true);
    control(u8"复制").setEnabled(true);
    control(u8"上一处").setEnabled(!changeAt_.empty());
    control(u8"下一处").setEnabled(!changeAt_.empty());
    // The first change in sight at once: in a long chapter it may lie far down.
    if (!changeAt_.empty()) showChange(true);
}

void ChapterHistoryWindow::showChange(bool forward) {
    const std::ptrdiff_t i = core::nextChange(changeAt_, at_, forward);
    // A negative index means no change in that direction; the selection stays.
    if (i < 0) return;
    at_ = static_cast<std::ptrdiff_t>(changeAt_[static_cast<std::size_t>(i)]);
    control(u8"对比内容").selectAndShow(static_cast<int>(at_), static_cast<int>(changeEnd_[static_cast<std::size_t>(i)]));
}

void ChapterHistoryWindow::restore() {
    // Nothing happens when showNothing has cleared the chosen text.
    if (!chosenText_) return;
    const std::string text = *chosenText_;
    // Refreshes only if the host succeeded and this window still exists after the call.
    if (host_.restoreVersion(text) && alive()) refresh();
}

void ChapterHistoryWindow::copy() {
    if (!chosenText_) return;
    // On failure the status line says so and keeps the old text out of it.
    if (!rt::copyToClipboard(hwnd(), *chosenText_)) {
        control(u8"状态").setText(rt::gbk(u8"复制失败：剪贴板正被别的程序占用，请稍后再试。"));
        return;
    }
    control(u8"状态").setText(rt::gbk(u8"已复制这个版本的全文。"));
}

// ---- 最近删除 ----

DeletedChaptersWindow::DeletedChaptersWindow(HistoryHost& host, Context& app)
    : rt::Window(forms::k最近删除), host_(host), app_(app) {
    onCreated([this] { created(); });
    on(u8"删除列表", rt::Event::SelectionChanged, [this] { chosen(); });
    on(u8"删除列表", rt::Event::DoubleClicked, [this] { restore(); });
    on(u8"恢复", rt::Event::Clicked, [this] { restore(); });
    on(u8"清空", rt::Event::Clicked, [this] { empty(); });
    on(u8"关闭", rt::Event::Clicked, [this] { requestDestroy(); });
}

void DeletedChaptersWindow::created() {
    placeOver(*this, host_.window());
    refresh();
}

void DeletedChaptersWindow::refresh() {
    // The deleted list is read relative to the current time on each refresh.
    chapters_ = app_.history().deleted(nowSeconds());
    control(u8"删除列表").setItems(core::deletedRows(chapters_));
    if (!chapters_.empty()) control(u8"删除列表").setPosition(0);
    control(u8"状态").setText(chapters_.empty() ? rt::gbk(u8"最近 30 天没有删除过章节。")
                                                : rt::gbk(u8"删除的章节保留 30 天；恢复的章节放在全书最后。"));
    control(u8"清空").setEnabled(!chapters_.empty());
    // Sets 恢复 from the position just chosen; empty list leaves it disabled.
    chosen();
}

void DeletedChaptersWindow::chosen() {
    const int row = control(u8"删除列表").position();
    control(u8"恢复").setEnabled(row >= 0 && static_cast<std::size_t>(row) < chapters_.size());
}

void DeletedChaptersWindow::restore() {
    const int row = control(u8"删除列表").position();
    if (row < 0 || static_cast<std::size_t>(row) >= chapters_.size()) return;
    // Copied because a successful restore refreshes and replaces chapters_.
    const core::DeletedChapter chapter = chapters_[static_cast<std::size_t>(row)];
    if (host_.restoreDeleted(chapter) && alive()) refresh();
}

void DeletedChaptersWindow::empty() {
    if (chapters_.empty()) return;
    const std::string question = rt::gbk(u8"清空后，这 ") + rt::numberText(static_cast<long long>(chapters_.size())) +
                                 rt::gbk(u8" 章和它们的历史版本都不能再恢复。确定要清空吗？");
    if (app_.ui().messageBox(question, rt::gbk(u8"清空最近删除"), rt::kMbYesNoExclamation) != rt::kAnswerYes) return;
    // The window may have closed while the question was open.
    if (!alive()) return;
    // A failed empty is reported, and the list is refreshed either way.
    if (!app_.history().emptyDeleted(nowSeconds())) {
        (void)app_.ui().messageBox(rt::gbk(u8"清空失败：历史文件写不进去（磁盘已满或文件被占用）。"), "", rt::kMbOkExclamation);
    }
    if (alive()) refresh();
}

// ---- The writing window's side ----

HistoryTools::HistoryTools(HistoryHost& host, Context& app) : host_(host), app_(app) {
    host_.window().onShortcut([this](rt::KeyInfo k) { return shortcut(k); });
}

HistoryTools::~HistoryTools() = default;

bool HistoryTools::shortcut(rt::KeyInfo k) {
    // H with modifier value 3 opens the history; everything else is passed on.
    if (k.key != 'H' || k.modifiers != 3) return false;
    openHistory();
    return true;
}

void HistoryTools::openHistory() {
    // What is on screen goes in first, so the newest version listed is what the author last saw saved.
    host_.saveNow();
    // An open window is refreshed and raised rather than a second one made.
    if (auto* open = historyWindow()) {
        open->refresh();
        open->bringToFront();
        return;
    }
    // The old object moves to the retired slot, staying alive until the next opening; the one
    // retired before is freed now.
    retiredHistory_ = std::move(history_);
    history_ = std::make_unique<ChapterHistoryWindow>(host_, app_, [this] { openDeleted(); });
    // The history window takes the same key, so pressing it there refreshes and raises it.
    history_->onShortcut([this](rt::KeyInfo k) { return shortcut(k); });
    history_->create(host_.window().hwnd());
}

void HistoryTools::openDeleted() {
    if (auto* open = deletedWindow()) {
        open->refresh();
        open->bringToFront();
        return;
    }
    retiredDeleted_ = std::move(deleted_);
    deleted_ = std::make_unique<DeletedChaptersWindow>(host_, app_);
    deleted_->create(host_.window().hwnd());
}

// Refreshes whichever of the two windows is open.
void HistoryTools::chapterShown() {
    if (auto* open = historyWindow()) open->refresh();
    if (auto* open = deletedWindow()) open->refresh();
}

ChapterHistoryWindow* HistoryTools::historyWindow() {
    // A window closed or waiting to be destroyed counts as not open, so the next opening makes a
    // new one.
    return history_ && history_->alive() && !history_->destroyPending() ? history_.get() : nullptr;
}

DeletedChaptersWindow* HistoryTools::deletedWindow() {
    return deleted_ && deleted_->alive() && !deleted_->destroyPending() ? deleted_.get() : nullptr;
}

}  // namespace app
