#pragma once
// 一键排版 and 发布检查 for the writing window: the chapter on screen, a run of chapters or the book.
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/context/context.hpp"
#include "app/history/history_store.hpp"
#include "app/writing/publish_check.hpp"
#include "app/writing/publish_settings.hpp"
#include "runtime/win/window.hpp"

namespace app {

// What the publishing tools need of the writing window.
class PublishHost {
public:
    [[nodiscard]] virtual rt::Window& window() = 0;
    [[nodiscard]] virtual const std::string& editorText() const = 0;
    [[nodiscard]] virtual int shownPlace() const = 0;
    virtual void saveNow() = 0;
    // The text on screen kept as a version for `reason`, then `text` (stored bytes) in the editor as one
    // undo step and in the store. False when refused; the author has been told why.
    virtual bool replaceShownText(std::string_view text, core::VersionReason reason) = 0;

protected:
    ~PublishHost() = default;
};

// The word lists of 小说数据 and the settings file, read afresh for each check.
struct PublishFiles {
    std::filesystem::path settings, sensitive, typos;
};

// Chapters first..last (list items), inclusive.
struct ChapterSpan {
    int first = 0, last = -1;
};

// 一键排版: the rules, the chapter on screen as it would change, applied to it or to chapters of the book.
// The book is done a slice at a time so the windows keep working; each chapter changed gets a version
// first, 取消 stops between two chapters, and what was done is said.
class LayoutDialog : public rt::Window {
public:
    LayoutDialog(PublishHost& host, Context& app, core::PublishSettings& settings, std::function<void()> saveSettings);
    [[nodiscard]] bool running() const { return run_.running; }

protected:
    LRESULT handleMessage(UINT msg, WPARAM wp, LPARAM lp, bool& handled) override;

private:
    void created();
    void destroying();
    void showRules();
    void rulesChanged();
    void preview();
    void apply();
    void startRun(ChapterSpan span);
    void runSlice();
    // False when the chapter could not be done and the run must stop (note set).
    [[nodiscard]] bool layOutStored(int item);
    void endRun(std::string note);
    void setRunning(bool running);

    struct Run {
        bool running = false;
        int next = 0, last = -1, first = 0;
        std::vector<std::string> names;  // the list's items when the run began
        int changed = 0, unchanged = 0;
        std::vector<std::string> skipped;  // chapters that could not be read as text
        std::string stop;
    };

    PublishHost& host_;
    rt::Window& writing_;
    Context& app_;
    core::PublishSettings& settings_;
    std::function<void()> saveSettings_;
    Run run_;
    bool showing_ = false;  // the controls being set from the settings: their events change nothing
    std::string previewOf_;  // the editor's text the preview was made from
};

// 发布检查: the hits of the chapters chosen, a row each; a row opens its chapter with the hit selected.
// The chapter on screen is checked again at each pause in the typing, the others never again.
class CheckWindow : public rt::Window {
public:
    CheckWindow(PublishHost& host, Context& app, core::PublishSettings& settings, std::function<void()> saveSettings,
                PublishFiles files, std::function<bool(const std::filesystem::path&)> openForEditing);
    // A check of these chapters, as if chosen in the window.
    void checkSpan(ChapterSpan span);
    // The chapters chosen in the window checked again.
    void checkAgain() { start(); }
    // The editor changed: the chapter on screen is checked again after a pause.
    void editorChanged();
    [[nodiscard]] bool running() const { return run_.running; }

    struct Row {
        int chapter = 0;
        std::string name;  // the item's text when checked
        core::CheckHit hit;
    };
    [[nodiscard]] const std::vector<Row>& rows() const { return rows_; }

private:
    void created();
    void destroying();
    void start();
    void slice();
    void finish(bool cancelled);
    void recheckShown();
    void note(int chapter, std::u16string_view text);
    void showRows();
    void openResult();
    void editList(const std::filesystem::path& file, std::string (*newFile)());
    [[nodiscard]] bool loadLists();

    struct Run {
        bool running = false;
        int next = 0, last = -1, first = 0;
        std::vector<std::string> names;
    };

    PublishHost& host_;
    rt::Window& writing_;
    Context& app_;
    core::PublishSettings& settings_;
    std::function<void()> saveSettings_;
    PublishFiles files_;
    std::function<bool(const std::filesystem::path&)> openForEditing_;
    core::WordMatcher matcher_;
    std::string listNote_;  // what reading the lists found, told under the results
    Run run_;
    ChapterSpan checked_{0, -1};  // the chapters the results are of
    std::vector<std::string> names_;  // their items' texts then
    struct Found {
        core::CheckHit hit;
        std::string row;  // kind and line, as the list shows them after the chapter's name
    };
    std::map<int, std::vector<Found>> hits_;  // by chapter
    std::vector<Row> rows_;
    bool cancelled_ = false;
    bool showing_ = false;  // the controls being set by the window itself: their events choose nothing
};

// The writing window's publishing keys and menu items: Ctrl+Shift+L, F7.
class PublishTools {
public:
    PublishTools(PublishHost& host, Context& app);
    ~PublishTools();
    PublishTools(const PublishTools&) = delete;
    PublishTools& operator=(const PublishTools&) = delete;

    void openLayout();
    // The check window over the writing window, checking `span` (the chapter on screen when none).
    void openCheck(std::optional<ChapterSpan> span = std::nullopt);
    bool shortcut(rt::KeyInfo key);
    void editorChanged();

    // How many hits a chapter's stored text holds, with the lists as they are now: for the export dialog.
    [[nodiscard]] std::function<std::size_t(std::string_view)> hitCounter();

    [[nodiscard]] LayoutDialog* layoutDialog() { return layout_ && layout_->alive() ? layout_.get() : nullptr; }
    [[nodiscard]] CheckWindow* checkWindow() { return check_ && check_->alive() ? check_.get() : nullptr; }
    // How a word list is opened for the author to edit (Notepad); tests put their own here.
    std::function<bool(const std::filesystem::path&)> openForEditing;

private:
    void saveSettings();

    PublishHost& host_;
    rt::Window& writing_;
    Context& app_;
    PublishFiles files_;
    core::PublishSettings settings_;
    bool settingsFailureShown_ = false;
    std::unique_ptr<LayoutDialog> layout_, retiredLayout_;
    std::unique_ptr<CheckWindow> check_, retiredCheck_;
};

}  // namespace app
