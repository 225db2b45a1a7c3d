#pragma once
// 码字窗口, the writing window.
#include <filesystem>
#include <memory>
#include <string>

#include "app/context/context.hpp"
#include "app/writing/autosave_logic.hpp"
#include "app/writing/chapter_history_window.hpp"
#include "app/writing/writing_logic.hpp"
#include "app/writing/writing_stats_panel.hpp"
#include "app/writing/export_dialog.hpp"
#include "app/writing/find_window.hpp"
#include "app/writing/import_window.hpp"
#include "app/writing/publish_window.hpp"
#include "runtime/win/dialogs.hpp"
#include "runtime/win/handle.hpp"
#include "runtime/win/window.hpp"

namespace app {

// 码字窗口: where the author writes, chapter by chapter. The name box and the editor always edit the
// chapter whose list item is selected; the store's cursor stays on that chapter's record.
class WritingWindow : public rt::Window, public FindHost, public HistoryHost, public PublishHost, public StatsHost,
                      public ImportHost {
public:
    explicit WritingWindow(Context& app);
    ~WritingWindow() override;

    // The chapter on screen into its record and the auto-save file, without asking or telling anything.
    void saveNow() override;

    // Stored text of the editor as of its last change.
    [[nodiscard]] const std::string& editorText() const override { return editorText_; }
    [[nodiscard]] std::uint64_t editorChanges() const override { return editorVersion_; }
    [[nodiscard]] rt::Window& window() override { return *this; }
    // 查找, 替换 and 全书查找 of this window.
    [[nodiscard]] FindTools& findTools() { return *findTools_; }
    // 章节历史 and 最近删除 of this window.
    [[nodiscard]] HistoryTools& historyTools() { return *historyTools_; }
    // 一键排版 and 发布检查 of this window.
    [[nodiscard]] PublishTools& publishTools() { return *publishTools_; }
    // The statistics column, its count rule and 写作日历.
    [[nodiscard]] WritingStatsPanel& stats() { return stats_; }

    // History host (writing_window_history.cpp).
    [[nodiscard]] int shownPlace() const override { return shownItem_; }
    [[nodiscard]] std::string shownName() override;
    bool restoreVersion(std::string_view text) override;
    bool replaceShownText(std::string_view text, core::VersionReason reason) override;
    bool restoreDeleted(const core::DeletedChapter& chapter) override;
    // Before 替换 or 全部替换 changes the chapter on screen: its text kept for good.
    void beforeReplace() override;

    // Import host (writing_window_import.cpp).
    [[nodiscard]] int chapterCount() override;
    [[nodiscard]] std::size_t countOf(std::string_view stored) override;
    bool appendImported(std::span<const std::pair<std::string, std::string>> chapters) override;
    // 导入TXT over this window; the one open comes forward.
    void openImport();
    [[nodiscard]] ImportDialog* importDialog() { return import_ && import_->alive() ? import_.get() : nullptr; }

protected:
    LRESULT handleMessage(UINT msg, WPARAM wp, LPARAM lp, bool& handled) override;

private:
    void created();
    void destroying();

    // Chapters.
    void loadList();
    void loadSelectedChapter();
    void 目录框_selectionChanged();
    void 时钟_保存_tick();
    // Writes the boxes into the current record and retitles the item; false when the record refused them.
    [[nodiscard]] bool saveChapter(int item);
    // The chapter store took no write: the author is told what did not happen; the chapter stays on screen.
    void tellStoreRefused(std::u8string_view what);
    void newChapter();
    void deleteChapter();
    // Export (writing_window_export.cpp): the chapter on screen saved, then the export dialog over this window.
    void exportBook();
    [[nodiscard]] std::vector<StoredChapter> readForExport(std::span<const int> items);
    // Chapter order (writing_window_order.cpp): the selected chapter one place up (-1) or down (1).
    [[nodiscard]] bool orderShortcut(rt::KeyInfo key);
    void moveChapter(int places);

    // History (writing_window_history.cpp).
    [[nodiscard]] std::int64_t historyNow() const;
    void openHistory(const std::vector<std::string>& names);
    void historyFailed();
    // A version of the chapter on screen as the store has it (the caller saved first).
    core::HistoryStore::Taken keepVersion(core::VersionReason reason, std::string_view label = {});
    void keepTextBeforeEditing();
    void chapterShownForHistory(const std::string& name, const std::string& text);
    void chapterEdited();
    // A version of the chapter on screen when it changed since the last one.
    void leavingChapter();
    void historyTick();
    void saveVersionByHand();
    // The chapter on screen saved and kept as a version for `reason`, then `text` in the editor as one undo
    // step and in the store; the author is told in their terms what did not happen.
    bool replaceEditorText(std::string_view text, core::VersionReason reason, std::u8string_view refusedBefore,
                           std::u8string_view refusedAfter);

    // Safety copies.
    void 时钟_自动保存_tick();
    void autoSaveFailed(const std::filesystem::path& folder, const std::filesystem::path& file);
    void restAutoSave();
    void wakeAutoSave();
    void 码字关闭_clicked();

    // Editor aids.
    void 内容_changed();
    void 内容_keyUp(rt::KeyInfo key);
    void 内容_keyDown(rt::KeyInfo key);
    void 字体设置_clicked();
    void setClockLabels();
    void layoutForSize();
    void layoutColumns(int target);
    void toggleFolderViewer();
    void applyEditorFont();
    // The window's outer size in design pixels.
    [[nodiscard]] SIZE outerDesignSize() const;

    Context& app_;
    bool ready_ = false;        // controls exist: the layout may run
    std::string editorText_;    // read once per change, for the count and the next save
    std::uint64_t editorVersion_ = 0;  // counts changes of the editor, for the auto-save
    core::AutoSaveGate autoSave_;
    int autoSaveRestingPeriod_ = 0;  // the auto-save timer's period while it rests, else 0
    bool autoSaveFailureShown_ = false;  // the author was told the auto-save fails; cleared by a success
    bool storeFailureShown_ = false;     // the same for the 100 ms save into the chapter store
    bool unsaved_ = false;      // something changed since the last save, or the chapter on screen was loaded
    int shownItem_ = -1;        // list item of the chapter on screen

    core::EditorFont editorFont_;
    rt::FontDialog 通用对话框1_;
    rt::UniqueFont editorHFont_;
    COLORREF editorInk_ = RGB(0, 0, 0);
    COLORREF editorPaper_ = RGB(255, 255, 255);
    rt::UniqueBrush editorBrush_;
    rt::UniqueBrush windowBrush_;

    // History: the chapter as it was shown, kept as a version once the author begins changing it.
    int loadedItem_ = -1;
    std::string loadedName_, loadedText_;
    bool editedSinceVersion_ = false;
    std::int64_t editingSince_ = 0;
    bool historyTroubleShown_ = false;  // a damaged history file is told once
    bool historyFailureShown_ = false;  // a history that refuses versions is told once, until asked by hand
    bool savingVersion_ = false;

    std::size_t editorCount_ = 0;  // the count label's figure of the editor's text
    WritingStatsPanel stats_{*this, app_};
    std::unique_ptr<FindTools> findTools_;  // last: its windows go before this one's controls
    std::unique_ptr<HistoryTools> historyTools_;
    std::unique_ptr<PublishTools> publishTools_;
    std::unique_ptr<ImportDialog> import_, retiredImport_;
};

}  // namespace app
