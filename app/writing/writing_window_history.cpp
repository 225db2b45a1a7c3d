// Chapter history in the writing window: versions taken by themselves as the author works, by hand with
// 保存版本…, and the chapters' place in the book followed through 新章, 删除 and moves.
#include "app/forms/forms.hpp"
#include "app/store/chapter_store.hpp"
#include "app/writing/writing_window.hpp"
#include "runtime/datetime.hpp"
#include "runtime/text.hpp"

namespace app {

namespace {

// After this much editing of one chapter a version is taken, if it changed.
constexpr std::int64_t kPeriodicSeconds = 5 * 60;

// 保存版本: an optional name for the version; Enter keeps it, Esc keeps none.
class SaveVersionDialog : public rt::Window {
public:
    SaveVersionDialog() : rt::Window(forms::k保存版本) {
        onCreated([this] { control(u8"版本名称").focus(); });
        on(u8"确定", rt::Event::Clicked, [this] {
            chosen = control(u8"版本名称").text();
            requestDestroy();
        });
        on(u8"取消", rt::Event::Clicked, [this] { requestDestroy(); });
    }
    std::optional<std::string> chosen;
};

}  // namespace

std::int64_t WritingWindow::historyNow() const {
    const auto t = rt::now();
    return core::localSeconds(t.year, t.month, t.day, t.hour, t.minute, t.second);
}

void WritingWindow::openHistory(const std::vector<std::string>& names) {
    auto& history = app_.history();
    if (!history.isOpen()) history.open(app_.path("\\小说数据"));
    const std::int64_t now = historyNow();
    const bool matched = history.matchChapters(names, now);
    if (history.trouble() != core::HistoryStore::Trouble::None && !historyTroubleShown_) {
        historyTroubleShown_ = true;
        (void)app_.ui().messageBox(
            rt::gbk(u8"章节历史文件有损坏或不完整：\r\n") + rt::fromWide(history.troubleFile().wstring()) +
                rt::gbk(u8"\r\n\r\n能读出的版本仍可在“章节历史”中查看，新的版本照常保存；章节内容不受影响。"),
            rt::gbk(u8"章节历史"), rt::kMbOkExclamation);
    }
    if (!matched) historyFailed();
    // Once a day at most, and when the history has grown past its limit: at opening, before any typing.
    if (history.thinningDue(now)) (void)history.thin(now);
}

// Told once per window: the chapter itself is in the store whatever the history does.
void WritingWindow::historyFailed() {
    if (historyFailureShown_ || !alive()) return;
    historyFailureShown_ = true;
    (void)app_.ui().messageBox(
        rt::gbk(u8"章节历史未能写入“小说数据”文件夹，这次的旧版本没有保存下来。\r\n\r\n"
                u8"请检查磁盘是否已满，或“章节历史.dat”是否被其他程序占用。章节内容已保存在章节数据库中，不受影响。"),
        rt::gbk(u8"章节历史"), rt::kMbOkExclamation);
}

std::string WritingWindow::shownName() { return control(u8"名称").text(); }

core::HistoryStore::Taken WritingWindow::keepVersion(core::VersionReason reason, std::string_view label) {
    using Taken = core::HistoryStore::Taken;
    if (shownItem_ < 0) return Taken::Unchanged;
    keepTextBeforeEditing();
    const std::string text = rt::trimLeadingSpaces(editorText_);
    const auto taken = app_.history().takeVersion(static_cast<std::size_t>(shownItem_), shownName(), text,
                                                  static_cast<std::uint32_t>(core::countCharacters(text)), reason,
                                                  historyNow(), label);
    if (taken == Taken::Failed) {
        historyFailed();
        return taken;
    }
    editedSinceVersion_ = false;
    return taken;
}

// The text as shown, kept before the first change to it: a chapter written before there was a history,
// then overwritten by a key typed over the whole selection, is still there to restore.
void WritingWindow::keepTextBeforeEditing() {
    if (!editedSinceVersion_ || loadedItem_ != shownItem_ || shownItem_ < 0) return;
    loadedItem_ = -1;
    // A chapter that was empty has nothing to get back: a version of it would only crowd the list.
    if (loadedText_.empty()) return;
    const auto taken = app_.history().takeVersion(
        static_cast<std::size_t>(shownItem_), loadedName_, loadedText_,
        static_cast<std::uint32_t>(core::countCharacters(loadedText_)), core::VersionReason::BeforeEditing, historyNow());
    loadedText_.clear();
    loadedText_.shrink_to_fit();
    if (taken == core::HistoryStore::Taken::Failed) historyFailed();
}

void WritingWindow::chapterShownForHistory(const std::string& name, const std::string& text) {
    loadedItem_ = shownItem_;
    loadedName_ = name;
    loadedText_ = rt::trimLeadingSpaces(text);
    editedSinceVersion_ = false;
    if (historyTools_) historyTools_->chapterShown();
}

void WritingWindow::chapterEdited() {
    if (editedSinceVersion_) return;
    editedSinceVersion_ = true;
    editingSince_ = historyNow();
}

void WritingWindow::leavingChapter() {
    if (editedSinceVersion_) (void)keepVersion(core::VersionReason::Left);
}

// Every second: after five minutes of editing one chapter a version, taken from what the store has.
void WritingWindow::historyTick() {
    if (!editedSinceVersion_) return;
    // The text before the change goes in at the first tick after it, not inside the keystroke.
    keepTextBeforeEditing();
    if (historyNow() - editingSince_ < kPeriodicSeconds) return;
    if (!saveChapter(control(u8"目录框").position())) return;
    (void)keepVersion(core::VersionReason::Periodic);
}

void WritingWindow::saveVersionByHand() {
    if (shownItem_ < 0 || savingVersion_) return;
    savingVersion_ = true;
    SaveVersionDialog dialog;
    dialog.runModal(hwnd());
    savingVersion_ = false;
    if (!dialog.chosen || !alive()) return;
    if (!saveChapter(control(u8"目录框").position())) {
        tellStoreRefused(u8"无法保存版本：本章内容未能写入章节数据库。");
        return;
    }
    historyFailureShown_ = false;  // asked for by hand: a failure is told every time
    if (keepVersion(core::VersionReason::Manual, rt::trimLeadingSpaces(*dialog.chosen)) ==
        core::HistoryStore::Taken::Failed)
        return;
    app_.trace("history: version saved");
}

void WritingWindow::beforeReplace() {
    (void)saveChapter(control(u8"目录框").position());
    (void)keepVersion(core::VersionReason::BeforeReplace);
}

bool WritingWindow::restoreVersion(std::string_view text) {
    // Kept for good whatever it holds: a restore is itself restorable.
    return replaceEditorText(text, core::VersionReason::BeforeRestore, u8"无法恢复版本：本章当前内容未能写入章节数据库。",
                             u8"版本已放回编辑框，但未能写入章节数据库。");
}

bool WritingWindow::replaceShownText(std::string_view text, core::VersionReason reason) {
    return replaceEditorText(text, reason, u8"无法排版：本章当前内容未能写入章节数据库。",
                             u8"排版结果已放入编辑框，但未能写入章节数据库。");
}

bool WritingWindow::replaceEditorText(std::string_view text, core::VersionReason reason, std::u8string_view refusedBefore,
                                      std::u8string_view refusedAfter) {
    if (shownItem_ < 0) return false;
    if (!saveChapter(control(u8"目录框").position())) {
        tellStoreRefused(refusedBefore);
        return false;
    }
    historyFailureShown_ = false;
    if (keepVersion(reason) == core::HistoryStore::Taken::Failed) return false;
    auto& editor = control(u8"内容");
    // One replacement of the whole text: the editor's undo takes it back, as after 全部替换.
    const std::wstring wide = rt::toWide(text);
    SendMessageW(editor.hwnd(), EM_SETSEL, 0, -1);
    SendMessageW(editor.hwnd(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(wide.c_str()));
    SendMessageW(editor.hwnd(), EM_SETSEL, 0, 0);
    SendMessageW(editor.hwnd(), EM_SCROLLCARET, 0, 0);
    editorText_ = editor.text();
    unsaved_ = true;
    ++editorVersion_;
    wakeAutoSave();
    editorCount_ = core::countCharacters(editorText_);
    control(u8"透明标签2").setText(rt::numberText(static_cast<long long>(editorCount_)));
    if (!saveChapter(control(u8"目录框").position())) {
        tellStoreRefused(refusedAfter);
        return false;
    }
    editedSinceVersion_ = false;
    app_.flushStore();
    return true;
}

bool WritingWindow::restoreDeleted(const core::DeletedChapter& chapter) {
    auto& history = app_.history();
    const auto text = history.textOf(chapter.seq);
    if (!text) {
        (void)app_.ui().messageBox(rt::gbk(u8"无法恢复：这一章在章节历史中的内容已损坏，读不出来。"), rt::gbk(u8"最近删除"),
                                   rt::kMbOkExclamation);
        return false;
    }
    if (!saveChapter(control(u8"目录框").position())) {
        tellStoreRefused(u8"无法恢复章节：本章内容未能写入章节数据库。");
        return false;
    }
    leavingChapter();
    auto& store = app_.store();
    if (!store.AppendBlank()) {
        tellStoreRefused(u8"无法恢复章节：章节数据库写入失败，没有恢复。");
        return false;
    }
    if (!store.ModifyCurrent({{core::contentFieldName(), *text}, {core::nameFieldName(), chapter.name}})) {
        // A blank chapter now stands at the end: the history follows it as a new one.
        (void)history.chapterAppended(historyNow());
        auto& list = control(u8"目录框");
        list.addItem("", 0);
        stats_.chapterAdded();
        tellStoreRefused(u8"无法恢复章节：章节数据库写入失败，末尾多了一个空白章节。");
        return false;
    }
    if (!history.chapterRestored(chapter.chapter, historyNow())) historyFailed();
    app_.flushStore();
    auto& list = control(u8"目录框");
    list.addItem(rt::trimLeadingSpaces(chapter.name), 0);
    stats_.chapterAdded(*text);
    list.setPosition(list.itemCount() - 1);
    loadSelectedChapter();
    return true;
}

}  // namespace app
