#pragma once
// 查找 / 替换 in the chapter on screen and 全书查找 over every chapter, for the writing window.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/context/context.hpp"
#include "app/writing/book_find.hpp"
#include "runtime/win/window.hpp"

namespace app {

// What the find tools need of the window whose editor they search: the window with its 内容 and
// 目录框, the editor's text as it will be stored, and a save of the chapter on screen.
class FindHost {
public:
    [[nodiscard]] virtual rt::Window& window() = 0;
    [[nodiscard]] virtual const std::string& editorText() const = 0;
    virtual void saveNow() = 0;
    // Before a replace changes the editor's text.
    virtual void beforeReplace() = 0;

protected:
    ~FindHost() = default;
};

// The writing window active with the focus in its editor and the editor's selection as it was.
void returnToEditor(rt::Window& writing);
// A tool window beside the writing window's right edge, below its band, so the editor's left part stays in sight.
void placeBeside(rt::Window& tool, rt::Window& writing);

// Find (and, as 替换, replace) in the writing window's 内容. Owned by the writing window, so it stays above
// it and goes with it.
class FindWindow : public rt::Window {
public:
    FindWindow(FindHost& host, bool replace, std::string search, std::function<void(const std::string&)> remember);
    [[nodiscard]] bool replacing() const { return replace_; }
    // 下一个 / 上一个 (F3 / Shift+F3): selects the next match in the editor, or the one before.
    void selectMatch(bool forward);

private:
    void created();
    void destroying();
    void replaceOne();
    void replaceAll();
    [[nodiscard]] std::string searchText();

    FindHost& host_;
    rt::Window& writing_;
    bool replace_;
    std::string initial_;
    std::function<void(const std::string&)> remember_;
};

// 全书查找: every chapter's matching lines, searched again at each pause in the typing, a slice per tick so
// the typing never waits; a result opens its chapter with the match selected.
class BookFindWindow : public rt::Window {
public:
    BookFindWindow(FindHost& host, Context& app, std::string search, std::function<void(const std::string&)> remember);
    [[nodiscard]] bool searching() const { return job_.running; }
    // The chapter (list item) and match of each result row.
    struct Row {
        std::size_t chapter = 0, matchAt = 0;
        std::string name;  // the item's text when searched: a chapter moved or renamed since reads differently
    };
    [[nodiscard]] const std::vector<Row>& rows() const { return rows_; }

private:
    void created();
    void destroying();
    void startSearch();
    void searchSlice();
    void finish();
    void openResult();

    struct Job {
        std::string what;
        std::size_t next = 0, chapters = 0;
        std::vector<core::ChapterHits> hits;
        std::vector<std::string> names;
        bool running = false;
    };

    FindHost& host_;
    rt::Window& writing_;
    Context& app_;
    std::string initial_;
    std::function<void(const std::string&)> remember_;
    Job job_;
    std::string shownSearch_;  // the search the rows are of
    std::vector<Row> rows_;
};

// The writing window's find keys and menu items: Ctrl+F, Ctrl+H, Ctrl+Shift+F, F3 / Shift+F3.
class FindTools {
public:
    FindTools(FindHost& host, Context& app);
    ~FindTools();
    FindTools(const FindTools&) = delete;
    FindTools& operator=(const FindTools&) = delete;

    void openFind(bool replace);
    void openBookFind();
    // The last search again from the editor's selection, without a window when none is open.
    void findAgain(bool forward);
    // Shortcuts of the writing window and of the find windows; true when the key was one of them.
    bool shortcut(rt::KeyInfo key);

    [[nodiscard]] FindWindow* findWindow() { return find_ && find_->alive() ? find_.get() : nullptr; }
    [[nodiscard]] BookFindWindow* bookWindow() { return book_ && book_->alive() ? book_.get() : nullptr; }

private:
    [[nodiscard]] std::string startingSearch() const;

    FindHost& host_;
    rt::Window& writing_;
    Context& app_;
    std::string last_;
    // A window is freed at the next opening, never inside its own events.
    std::unique_ptr<FindWindow> find_, retiredFind_;
    std::unique_ptr<BookFindWindow> book_, retiredBook_;
};

}  // namespace app
