#include "app/writing/find_window.hpp"

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>

#include "app/store/chapter_store.hpp"
#include "app/forms/forms.hpp"
#include "app/writing/writing_logic.hpp"
#include "runtime/text.hpp"

namespace app {

namespace {

constexpr int kPauseMs = 300;               // typing pause that starts a whole-book search
constexpr auto kSliceBudget = std::chrono::milliseconds(15);  // work per tick, well under a keystroke's wait
constexpr std::size_t kSliceChapters = 500;  // and a bound the clock cannot stretch
constexpr std::size_t kLinesPerChapter = 20;
constexpr std::size_t kMaxRows = 2000;      // a list of more lines than this helps nobody find anything
constexpr std::size_t kLongestSelectionTaken = 64;

// The editor counts UTF-16 units: one for a two-byte character, one or two for a four-byte one.
int unitsBefore(std::string_view text, std::size_t at) {
    int units = 0;
    for (std::size_t i = 0; i < at && i < text.size();) {
        const std::size_t length = rt::charLengthAt(text, i);
        units += static_cast<int>(rt::utf16UnitsOf(text, i, length));
        i += length;
    }
    return units;
}

std::size_t bytesAt(std::string_view text, int units) {
    std::size_t i = 0;
    for (int u = 0; u < units && i < text.size();) {
        const std::size_t length = rt::charLengthAt(text, i);
        u += static_cast<int>(rt::utf16UnitsOf(text, i, length));
        i += length;
    }
    return i;
}

std::pair<int, int> selectionOf(HWND edit) {
    DWORD s = 0, e = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    return {static_cast<int>(s), static_cast<int>(e)};
}

void selectAndShow(HWND edit, std::string_view text, std::size_t at, std::size_t length) {
    SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(unitsBefore(text, at)), static_cast<LPARAM>(unitsBefore(text, at + length)));
    SendMessageW(edit, EM_SCROLLCARET, 0, 0);
}

std::string inQuotes(const std::string& what) { return rt::gbk(u8"“") + what + rt::gbk(u8"”"); }

enum class Found { None, Here, Wrapped };
struct FindOutcome {
    Found how = Found::None;
    int line = 0;  // of the match, from 1
};

FindOutcome findInEditor(rt::Window& w, const std::string& what, bool forward) {
    HWND edit = w.control(u8"内容").hwnd();
    const std::string text = w.control(u8"内容").text();
    auto [s, e] = selectionOf(edit);
    // The editor selects its whole text whenever it gains the focus: that is no place to search from.
    if (s == 0 && e > 0 && static_cast<std::size_t>(e) == static_cast<std::size_t>(unitsBefore(text, text.size()))) e = 0;
    const std::size_t start = bytesAt(text, s), end = bytesAt(text, e);
    const auto hit = forward ? core::findNext(text, what, std::max(start, end)) : core::findPrevious(text, what, start);
    if (!hit) return {};
    selectAndShow(edit, text, hit->at, what.size());
    const int line = static_cast<int>(SendMessageW(edit, EM_LINEFROMCHAR, static_cast<WPARAM>(unitsBefore(text, hit->at)), 0)) + 1;
    return {hit->wrapped ? Found::Wrapped : Found::Here, line};
}

}  // namespace

// The writing window active with the focus in its editor and the editor's selection as it was: its own
// focus handler selects the whole chapter, which the next key typed would replace.
void returnToEditor(rt::Window& w) {
    if (!w.alive() || w.destroyPending()) return;
    HWND edit = w.control(u8"内容").hwnd();
    const auto [s, e] = selectionOf(edit);
    const int top = static_cast<int>(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0));
    w.control(u8"内容").focus();
    SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(s), static_cast<LPARAM>(e));
    SendMessageW(edit, EM_LINESCROLL, 0, top - static_cast<int>(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0)));
}

// Beside the writing window's right edge, below its band, so the editor's left part stays in sight.
void placeBeside(rt::Window& tool, rt::Window& w) {
    RECT owner{}, self{};
    GetWindowRect(w.hwnd(), &owner);
    GetWindowRect(tool.hwnd(), &self);
    const int width = self.right - self.left;
    const int x = std::max(owner.left, owner.right - width - tool.scale(24));
    SetWindowPos(tool.hwnd(), nullptr, x, owner.top + tool.scale(72), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}


// ---- 查找 / 替换 ----

FindWindow::FindWindow(FindHost& host, bool replace, std::string search,
                       std::function<void(const std::string&)> remember)
    : rt::Window(replace ? forms::k替换 : forms::k查找), host_(host), writing_(host.window()), replace_(replace),
      initial_(std::move(search)), remember_(std::move(remember)) {
    onCreated([this] { created(); });
    onDestroying([this] { destroying(); });
    on(u8"下一个", rt::Event::Clicked, [this] { selectMatch(true); });
    on(u8"上一个", rt::Event::Clicked, [this] { selectMatch(false); });
    // Enter in a box finds as the default button would, but the typing stays in the box: the button's
    // click would take the focus (seen under Wine).
    for (auto box : {u8"查找框", u8"替换框"}) {
        if (!replace_ && box != std::u8string_view(u8"查找框")) continue;
        onKey(box, rt::Event::KeyDown, [this](rt::KeyInfo k) {
            if (k.key != VK_RETURN || k.modifiers != 0) return;
            if (k.swallow) *k.swallow = true;
            selectMatch(true);
        });
    }
    if (replace_) {
        on(u8"替换", rt::Event::Clicked, [this] { replaceOne(); });
        on(u8"全部替换", rt::Event::Clicked, [this] { replaceAll(); });
    }
}

void FindWindow::created() {
    placeBeside(*this, writing_);
    control(u8"查找框").setText(initial_);
}

// Only when closed while in use: one replaced by the other kind leaves the focus with its successor.
void FindWindow::destroying() {
    if (GetActiveWindow() == hwnd()) returnToEditor(writing_);
}

std::string FindWindow::searchText() {
    std::string what = control(u8"查找框").text();
    if (!what.empty() && remember_) remember_(what);
    return what;
}

void FindWindow::selectMatch(bool forward) {
    const std::string what = searchText();
    auto& note = control(u8"提示");
    if (what.empty()) {
        note.setText(rt::gbk(u8"请输入要查找的内容"));
        return;
    }
    // The editor hides its selection while this window has the focus, so the note says where the match is.
    const FindOutcome found = findInEditor(writing_, what, forward);
    const std::string where = rt::gbk(u8"第 ") + rt::numberText(static_cast<long long>(found.line)) + rt::gbk(u8" 行");
    switch (found.how) {
        case Found::None: note.setText(rt::gbk(u8"找不到") + inQuotes(what)); break;
        case Found::Wrapped:
            note.setText(rt::gbk(forward ? u8"到结尾了，从开头找到：" : u8"到开头了，从结尾找到：") + where);
            break;
        case Found::Here: note.setText(rt::gbk(u8"找到：") + where); break;
    }
}

void FindWindow::replaceOne() {
    const std::string what = searchText();
    if (what.empty()) return selectMatch(true);
    HWND edit = writing_.control(u8"内容").hwnd();
    const std::string text = writing_.control(u8"内容").text();
    const auto [s, e] = selectionOf(edit);
    const std::size_t start = bytesAt(text, s), end = bytesAt(text, e);
    // Only a selected match is replaced; otherwise the first press finds one, as the next press replaces it.
    if (end == start + what.size() && core::isMatchAt(text, what, start)) {
        host_.beforeReplace();
        if (!alive()) return;
        const std::wstring with = rt::toWide(control(u8"替换框").text());
        SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(with.c_str()));
    }
    selectMatch(true);
}

void FindWindow::replaceAll() {
    const std::string what = searchText();
    auto& note = control(u8"提示");
    if (what.empty()) {
        note.setText(rt::gbk(u8"请输入要查找的内容"));
        return;
    }
    auto& editor = writing_.control(u8"内容");
    HWND edit = editor.hwnd();
    const auto r = core::replaceAllMatches(editor.text(), what, control(u8"替换框").text());
    if (r.count == 0) {
        note.setText(rt::gbk(u8"找不到") + inQuotes(what));
        return;
    }
    host_.beforeReplace();
    if (!alive()) return;
    const int caretWas = selectionOf(edit).first;
    const int top = static_cast<int>(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0));
    // One replacement of the whole text: one undo step of the editor, and one change the save sees as typing.
    const std::wstring replaced = rt::toWide(r.text);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(replaced.c_str()));
    const int caret = std::min(caretWas, static_cast<int>(replaced.size()));
    SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(caret), static_cast<LPARAM>(caret));
    SendMessageW(edit, EM_LINESCROLL, 0, top - static_cast<int>(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0)));
    note.setText(rt::gbk(u8"已替换 ") + rt::numberText(static_cast<long long>(r.count)) + rt::gbk(u8" 处"));
}

// ---- 全书查找 ----

BookFindWindow::BookFindWindow(FindHost& host, Context& app, std::string search,
                               std::function<void(const std::string&)> remember)
    : rt::Window(forms::k全书查找), host_(host), writing_(host.window()), app_(app), initial_(std::move(search)), remember_(std::move(remember)) {
    onCreated([this] { created(); });
    onDestroying([this] { destroying(); });
    on(u8"查找框", rt::Event::Changed, [this] { control(u8"时钟_停顿").setTimerPeriod(kPauseMs); });
    on(u8"时钟_停顿", rt::Event::Tick, [this] { startSearch(); });
    on(u8"查找", rt::Event::Clicked, [this] { startSearch(); });
    on(u8"时钟_分段", rt::Event::Tick, [this] { searchSlice(); });
    on(u8"结果列表", rt::Event::DoubleClicked, [this] { openResult(); });
    // On the key's release: opened at its press, the focus would be in the editor when it comes up, and
    // the editor's own Enter would break the line there.
    onKey(u8"结果列表", rt::Event::KeyUp, [this](rt::KeyInfo k) {
        if (k.key == VK_RETURN && k.modifiers == 0) openResult();
    });
}

void BookFindWindow::created() {
    placeBeside(*this, writing_);
    control(u8"查找框").setText(initial_);
    if (!initial_.empty()) startSearch();
}

void BookFindWindow::destroying() {
    if (GetActiveWindow() == hwnd()) returnToEditor(writing_);
}

void BookFindWindow::startSearch() {
    control(u8"时钟_停顿").setTimerPeriod(0);
    job_ = {};
    job_.what = control(u8"查找框").text();
    if (job_.what.empty()) {
        control(u8"时钟_分段").setTimerPeriod(0);
        rows_.clear();
        control(u8"结果列表").setItems({});
        control(u8"状态").setText("");
        return;
    }
    if (!writing_.alive()) return;
    if (remember_) remember_(job_.what);
    // The search reads the store: the chapter on screen goes in first, so what is found is what is shown.
    host_.saveNow();
    job_.chapters = static_cast<std::size_t>(writing_.control(u8"目录框").itemCount());
    job_.running = true;
    control(u8"状态").setText(rt::gbk(u8"正在查找……"));
    control(u8"时钟_分段").setTimerPeriod(1);
}

void BookFindWindow::searchSlice() {
    if (!job_.running || !writing_.alive()) return;
    auto& list = writing_.control(u8"目录框");
    // A chapter added or deleted meanwhile shifts every item after it off its record.
    if (static_cast<std::size_t>(list.itemCount()) != job_.chapters) return startSearch();
    const int shown = list.position();
    auto& store = app_.store();
    store.GoFirst();
    for (std::size_t live = 0; !store.IsPastEnd(); store.Skip(1)) {
        if (store.IsDeleted()) continue;
        if (live++ == job_.next) break;
    }
    const auto until = std::chrono::steady_clock::now() + kSliceBudget;
    const std::size_t last = job_.next + kSliceChapters;
    while (job_.next < job_.chapters && job_.next < last && !store.IsPastEnd()) {
        if (store.IsDeleted()) {
            store.Skip(1);
            continue;
        }
        const bool onScreen = static_cast<int>(job_.next) == shown;
        const std::string text = onScreen ? host_.editorText() : store.ReadField(core::contentFieldName());
        core::ChapterHits hits = core::findInChapter(text, job_.what, kLinesPerChapter);
        if (hits.count > 0) {
            hits.chapter = job_.next;
            job_.hits.push_back(std::move(hits));
        }
        ++job_.next;
        store.Skip(1);
        if (std::chrono::steady_clock::now() >= until) break;
    }
    // The writing window keeps the store's cursor on the chapter it shows.
    if (shown >= 0 && !core::seekLiveRecordOrEnd(store, shown + 1, app_.ui())) return;
    if (job_.next >= job_.chapters || store.IsPastEnd()) finish();
}

void BookFindWindow::finish() {
    control(u8"时钟_分段").setTimerPeriod(0);
    job_.running = false;
    auto& chapters = writing_.control(u8"目录框");
    std::vector<std::string> texts;
    rows_.clear();
    std::size_t total = 0;
    for (const auto& h : job_.hits) {
        total += h.count;
        const std::string item = static_cast<int>(h.chapter) < chapters.itemCount() ? chapters.itemText(static_cast<int>(h.chapter)) : "";
        const std::string head = (item.empty() ? rt::gbk(u8"（未命名）") : item) + rt::gbk(u8"（") + rt::numberText(static_cast<long long>(h.count)) + rt::gbk(u8" 处）：");
        for (const auto& line : h.lines) {
            if (rows_.size() >= kMaxRows) break;
            texts.push_back(head + line.shown);
            rows_.push_back({h.chapter, line.matchAt, item});
        }
    }
    shownSearch_ = job_.what;
    auto& results = control(u8"结果列表");
    results.setItems(texts);
    if (!texts.empty()) results.setPosition(0);
    std::string status;
    if (job_.hits.empty()) {
        status = rt::gbk(u8"全书找不到") + inQuotes(job_.what);
    } else {
        status = rt::numberText(static_cast<long long>(job_.hits.size())) + rt::gbk(u8" 章中共 ") +
                 rt::numberText(static_cast<long long>(total)) + rt::gbk(u8" 处");
        if (rows_.size() >= kMaxRows) status += rt::gbk(u8"，只列出前 ") + rt::numberText(static_cast<long long>(kMaxRows)) + rt::gbk(u8" 行");
        status += rt::gbk(u8"；双击或按 Enter 打开");
    }
    control(u8"状态").setText(status);
    job_.hits.clear();
}

void BookFindWindow::openResult() {
    const int row = control(u8"结果列表").position();
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size() || !writing_.alive()) return;
    const Row r = rows_[static_cast<std::size_t>(row)];
    auto& list = writing_.control(u8"目录框");
    if (static_cast<int>(r.chapter) >= list.itemCount() || list.itemText(static_cast<int>(r.chapter)) != r.name) {
        control(u8"状态").setText(rt::gbk(u8"章节已经变动，正在重新查找……"));
        control(u8"查找框").setText(shownSearch_);
        startSearch();
        return;
    }
    // As a click on the item: the chapter on screen is saved, then the one chosen is loaded.
    if (list.position() != static_cast<int>(r.chapter)) {
        list.setPosition(static_cast<int>(r.chapter));
        SendMessageW(writing_.hwnd(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list.hwnd()), LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(list.hwnd()));
    }
    if (!writing_.alive() || !alive()) return;
    auto& editor = writing_.control(u8"内容");
    const std::string text = editor.text();
    // The chapter may have changed since the search: the same place if it still matches, else the next match.
    std::optional<std::size_t> at;
    if (core::isMatchAt(text, shownSearch_, r.matchAt)) at = r.matchAt;
    else if (auto hit = core::findNext(text, shownSearch_, r.matchAt)) at = hit->at;
    editor.focus();
    if (!at) {
        control(u8"状态").setText(rt::gbk(u8"这一章里已找不到") + inQuotes(shownSearch_));
        return;
    }
    selectAndShow(editor.hwnd(), text, *at, shownSearch_.size());
}

// ---- The writing window's side ----

FindTools::FindTools(FindHost& host, Context& app) : host_(host), writing_(host.window()), app_(app) {
    writing_.onShortcut([this](rt::KeyInfo k) { return shortcut(k); });
    writing_.on(u8"查找章节", rt::Event::Clicked, [this] { openFind(false); });
    writing_.on(u8"替换章节", rt::Event::Clicked, [this] { openFind(true); });
    writing_.on(u8"全书查找", rt::Event::Clicked, [this] { openBookFind(); });
}

FindTools::~FindTools() = default;

bool FindTools::shortcut(rt::KeyInfo k) {
    if (k.key == 'F' && k.modifiers == 1) openFind(false);
    else if (k.key == 'H' && k.modifiers == 1) openFind(true);
    else if (k.key == 'F' && k.modifiers == 3) openBookFind();
    else if (k.key == VK_F3 && (k.modifiers == 0 || k.modifiers == 2)) findAgain(k.modifiers == 0);
    else return false;
    return true;
}

std::string FindTools::startingSearch() const {
    auto& editor = writing_.control(u8"内容");
    const auto [s, e] = selectionOf(editor.hwnd());
    if (e > s && static_cast<std::size_t>(e - s) <= kLongestSelectionTaken) {
        const std::string text = editor.text();
        const std::size_t from = bytesAt(text, s), to = bytesAt(text, e);
        const std::string selected = text.substr(from, to - from);
        // The whole chapter selected by the editor's focus is no search text, nor is more than one line.
        if (selected.find('\n') == std::string::npos && to - from < text.size()) return selected;
    }
    return last_;
}

void FindTools::openFind(bool replace) {
    const std::string search = startingSearch();
    if (auto* open = findWindow(); open && open->replacing() == replace && !open->destroyPending()) {
        if (!search.empty()) open->control(u8"查找框").setText(search);
        open->bringToFront();
        open->control(u8"查找框").focus();
        open->control(u8"查找框").select(0, -1);
        return;
    }
    if (auto* open = findWindow()) open->requestDestroy();
    retiredFind_ = std::move(find_);
    find_ = std::make_unique<FindWindow>(host_, replace, search, [this](const std::string& s) { last_ = s; });
    find_->onShortcut([this](rt::KeyInfo k) { return shortcut(k); });
    find_->create(writing_.hwnd());
}

void FindTools::openBookFind() {
    const std::string search = startingSearch();
    if (auto* open = bookWindow(); open && !open->destroyPending()) {
        if (!search.empty()) open->control(u8"查找框").setText(search);
        open->bringToFront();
        open->control(u8"查找框").focus();
        return;
    }
    retiredBook_ = std::move(book_);
    book_ = std::make_unique<BookFindWindow>(host_, app_, search, [this](const std::string& s) { last_ = s; });
    book_->onShortcut([this](rt::KeyInfo k) { return shortcut(k); });
    book_->create(writing_.hwnd());
}

void FindTools::findAgain(bool forward) {
    if (auto* open = findWindow()) return open->selectMatch(forward);
    if (last_.empty()) return openFind(false);
    (void)findInEditor(writing_, last_, forward);
}

}  // namespace app
