// 查找, 替换 and 全书查找 of the writing window, on real windows driven by keys and window messages.
#include <windows.h>

#include <wincodec.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "app/shell/penloom.hpp"
#include "app/store/chapter_store.hpp"
#include "app/writing/writing_window.hpp"
#include "app/writing/find_window.hpp"
#include "runtime/text.hpp"
#include "runtime/win/handle.hpp"
#include "runtime/win/services.hpp"
#include "support.hpp"
#include "writing_fixture.hpp"

using namespace testing_win;
using rt::gbk;

namespace {

class FindTest : public WritingWindowFixture {
protected:
    // Every test opens through this, so bringForward follows each open of the fixture's window
    // before any key is pressed.
    void open() {
        WritingWindowFixture::open();
        bringForward();
    }

    // Every record's text, through a store of its own once the program has let go.
    std::vector<std::string> storedTexts() {
        // The program is reset first so that it has let go of the store file before a second store
        // opens it. The records read then show what was really saved, not what the screen holds. A
        // test that calls this has no running program afterwards, so it either ends or reseeds.
        app.reset();
        core::ChapterStore s;
        EXPECT_TRUE(s.Open(storeFile()));
        std::vector<std::string> out;
        // Walks the records from the first until past the end, one at a time, keeping the 内容
        // field. The store's order is what the tests compare against the seeded order.
        for (s.GoFirst(); !s.IsPastEnd(); s.Skip(1)) out.push_back(s.ReadField(gbk(u8"内容")));
        return out;
    }

    // findWindow and bookWindow of these tools come back null once their window is gone, which the
    // tests poll for after Esc or a close.
    app::FindTools& tools() { return w().findTools(); }
    void menu(std::u8string_view item) {
        WritingWindowFixture::menu(item);
        // The pause lets the chosen menu command be handled before the test looks at any window.
        pumpFor(30);
    }
    std::pair<int, int> selection() {
        DWORD s = 0, e = 0;
        // EM_GETSEL fills the start and end of the selection in UTF-16 units, so selecting the
        // first 猫 of "猫在屋里…" reads back as {0, 1}.
        SendMessageW(h(u8"内容"), EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
        return {static_cast<int>(s), static_cast<int>(e)};
    }
    void focusEditorAt(int pos) {
        w().control(u8"内容").focus();
        // Collapses the selection to a caret at pos, so the next search starts there.
        SendMessageW(h(u8"内容"), EM_SETSEL, pos, pos);
    }
    // Characters as the keyboard types them into the focused control.
    static void typeChars(std::wstring_view s) {
        for (wchar_t c : s) {
            // lParam 1 is a repeat count of one. The short pump after each character lets its
            // handling run, such as a search that follows the typing, before the next one comes.
            SendMessageW(GetFocus(), WM_CHAR, c, 1);
            pumpFor(5);
        }
    }
    // Unlike typeChars, this replaces the whole text in one message, for boxes whose content is
    // set rather than typed.
    static void setText(HWND box, const std::wstring& t) { SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(t.c_str())); }

    MessageBoxResponder boxes;
};

// Each looped test runs once by keyboard shortcut and once by menu item, starting from a fresh
// store each time.
enum class Way { Keys, Menu };

// ---------------------------------------------------------------- 查找

TEST_F(FindTest, FindSelectsEachMatchWrapsWithANoteAndStepsBackWithShiftF3) {
    for (Way way : {Way::Keys, Way::Menu}) {
        SCOPED_TRACE(way == Way::Keys ? "Ctrl+F" : "menu");
        seed({ch(u8"甲", u8"猫在屋里\r\n狗在门外\r\n猫睡了")});
        open();
        focusEditorAt(0);
        if (way == Way::Keys) pressKey('F', {VK_CONTROL});
        else menu(u8"查找章节");
        auto* find = tools().findWindow();
        ASSERT_NE(find, nullptr);
        EXPECT_EQ(windowText(find->hwnd()), L"查找");
        // Keys pressed before the search box has the focus would go to another control.
        ASSERT_TRUE(pumpUntil([&] { return focusedName(*find) == u8"查找框"; }, 3000));
        // The shortcut must leave no character behind in the chapter.
        EXPECT_EQ(windowText(h(u8"内容")), L"猫在屋里\r\n狗在门外\r\n猫睡了") << "Ctrl+F types nothing";
        typeChars(L"猫");
        auto note = [&] { return windowText(find->control(u8"提示").hwnd()); };

        struct Step {
            UINT key;
            std::initializer_list<int> held;
            std::pair<int, int> selected;
            const wchar_t* note;
        };
        const Step steps[] = {
            {VK_RETURN, {}, {0, 1}, L"找到：第 1 行"},
            {VK_RETURN, {}, {12, 13}, L"找到：第 3 行"},
            {VK_F3, {}, {0, 1}, L"到结尾了，从开头找到：第 1 行"},
            {VK_F3, {VK_SHIFT}, {12, 13}, L"到开头了，从结尾找到：第 3 行"},
            {VK_F3, {VK_SHIFT}, {0, 1}, L"找到：第 1 行"},
        };
        for (const auto& s : steps) {
            pressKey(s.key, s.held);
            EXPECT_EQ(selection(), s.selected);
            EXPECT_EQ(note(), s.note);
        }
        EXPECT_TRUE(boxes.boxes().empty()) << "a wrap is a note, never a message box";
        EXPECT_EQ(focusedName(*find), u8"查找框") << "the find window keeps the keys";

        // A search for text that is not there only changes the note; the selection stays on the
        // last match, 0–1, and the next search for 猫 goes on from there to 12–13.
        setText(find->control(u8"查找框").hwnd(), L"鱼");
        pressKey(VK_RETURN);
        EXPECT_EQ(note(), L"找不到“鱼”");
        EXPECT_EQ(selection(), (std::pair{0, 1}));
        setText(find->control(u8"查找框").hwnd(), L"猫");
        pressKey(VK_RETURN);
        EXPECT_EQ(selection(), (std::pair{12, 13}));

        // Esc closes it; the editor has the focus with the match still selected, not the whole chapter.
        pressKey(VK_ESCAPE);
        // Esc closes the window without blocking, so the test waits for findWindow to turn null.
        ASSERT_TRUE(pumpUntil([&] { return tools().findWindow() == nullptr; }, 3000));
        EXPECT_EQ(focusedName(w()), u8"内容");
        EXPECT_EQ(selection(), (std::pair{12, 13}));
        // F3 with no window goes on with the last search.
        pressKey(VK_F3);
        // With no window open, F3 searches for 猫 again from 12–13 and wraps back to 0–1.
        EXPECT_EQ(selection(), (std::pair{0, 1}));
        // The program is dropped, the data folder 小说数据 is removed and a blank store is installed,
        // so the menu pass seeds and opens as if it were first.
        app.reset();
        fs::remove_all(dir.path() / L"小说数据");
        dir.installBlankStore();
    }
}

TEST_F(FindTest, AMatchFarDownIsScrolledIntoView) {
    std::u8string text;
    // 300 empty lines put the only 龙 on line index 300, far below the editor's first screen.
    for (int i = 0; i < 300; ++i) text += u8"    这一行什么也没有。\r\n";
    text += u8"    藏在最后的龙";
    seed({{gbk(u8"长章"), gbk(text)}});
    open();
    focusEditorAt(0);
    pressKey('F', {VK_CONTROL});
    ASSERT_NE(tools().findWindow(), nullptr);
    typeChars(L"龙");
    pressKey(VK_RETURN);
    // A first visible line past 250 shows the editor was scrolled down to the match rather than
    // only selecting it.
    EXPECT_GT(SendMessageW(h(u8"内容"), EM_GETFIRSTVISIBLELINE, 0, 0), 250);
}

// ---------------------------------------------------------------- 替换

TEST_F(FindTest, ReplaceAllIsUndoneByOneCtrlZAndSavedAsTypingIs) {
    for (Way way : {Way::Keys, Way::Menu}) {
        SCOPED_TRACE(way == Way::Keys ? "Ctrl+H" : "menu");
        seed({ch(u8"甲", u8"他说，他笑，他哭"), ch(u8"乙", u8"他在别处")});
        open();
        focusEditorAt(0);
        if (way == Way::Keys) pressKey('H', {VK_CONTROL});
        else menu(u8"替换章节");
        auto* replace = tools().findWindow();
        ASSERT_NE(replace, nullptr);
        // replacing() tells the window is in its replace form rather than plain find.
        EXPECT_TRUE(replace->replacing());
        EXPECT_EQ(windowText(replace->hwnd()), L"替换");
        // Ctrl+H also arrives as a backspace character, which must not delete anything in the
        // editor.
        EXPECT_EQ(windowText(h(u8"内容")), L"他说，他笑，他哭") << "Ctrl+H is no backspace";
        setText(replace->control(u8"查找框").hwnd(), L"他");
        setText(replace->control(u8"替换框").hwnd(), L"她们");
        SendMessageW(replace->control(u8"全部替换").hwnd(), BM_CLICK, 0, 0);
        EXPECT_EQ(windowText(h(u8"内容")), L"她们说，她们笑，她们哭");
        // "他说，他笑，他哭" holds 他 three times, hence 3 replacements.
        EXPECT_EQ(windowText(replace->control(u8"提示").hwnd()), L"已替换 3 处");
        tick();

        // One Ctrl+Z in the editor brings back the text before the replace-all, all of it.
        pressKey(VK_ESCAPE);
        ASSERT_TRUE(pumpUntil([&] { return tools().findWindow() == nullptr; }, 3000));
        ASSERT_EQ(focusedName(w()), u8"内容");
        // A single undo must bring back all three replacements at once, so the replace-all counts
        // as one edit.
        pressKey('Z', {VK_CONTROL});
        EXPECT_EQ(windowText(h(u8"内容")), L"他说，他笑，他哭");
        tick();
        // After the tick the test expects the undone text, not the replaced one, to be in the
        // store.
        const auto stored = storedTexts();
        ASSERT_EQ(stored.size(), 2u);
        EXPECT_EQ(stored[0], gbk(u8"他说，他笑，他哭")) << "the save sees the undo as typing";
        EXPECT_EQ(stored[1], gbk(u8"他在别处"));
        fs::remove_all(dir.path() / L"小说数据");
        dir.installBlankStore();
    }
}

TEST_F(FindTest, ReplaceFirstFindsThenReplacesTheSelectedMatchAndTheSaveSeesIt) {
    seed({ch(u8"甲", u8"猫和猫")});
    open();
    focusEditorAt(0);
    pressKey('H', {VK_CONTROL});
    auto* replace = tools().findWindow();
    ASSERT_NE(replace, nullptr);
    setText(replace->control(u8"查找框").hwnd(), L"猫");
    setText(replace->control(u8"替换框").hwnd(), L"狗");
    // The same button is pressed twice, so its handle is kept.
    HWND one = replace->control(u8"替换").hwnd();
    SendMessageW(one, BM_CLICK, 0, 0);
    EXPECT_EQ(windowText(h(u8"内容")), L"猫和猫") << "the first press only finds";
    // The first press with nothing matching selected only selects the first 猫, at 0–1.
    EXPECT_EQ(selection(), (std::pair{0, 1}));
    SendMessageW(one, BM_CLICK, 0, 0);
    EXPECT_EQ(windowText(h(u8"内容")), L"狗和猫");
    // The second press replaces the selected 0–1 and moves on to the next 猫. In "狗和猫" that is at
    // 2–3.
    EXPECT_EQ(selection(), (std::pair{2, 3}));
    tick();
    EXPECT_EQ(storedTexts(), std::vector<std::string>{gbk(u8"狗和猫")});
}

TEST_F(FindTest, SwitchingBetweenFindAndReplaceKeepsOneWindowWithTheFocusAndTheSearchText) {
    seed({ch(u8"甲", u8"猫和狗")});
    open();
    focusEditorAt(0);
    pressKey('F', {VK_CONTROL});
    auto* find = tools().findWindow();
    ASSERT_NE(find, nullptr);
    typeChars(L"狗");
    pressKey(VK_RETURN);
    // Ctrl+H pressed in the find window itself.
    pressKey('H', {VK_CONTROL});
    pumpFor(100);
    auto* replace = tools().findWindow();
    ASSERT_NE(replace, nullptr);
    EXPECT_TRUE(replace->replacing());
    // No window is left with the find title, so the same window turned into the replace form
    // instead of a second one opening.
    EXPECT_EQ(windowsTitled(L"查找").size(), 0u);
    EXPECT_EQ(focusedName(*replace), u8"查找框");
    // The match found earlier, 狗, becomes the replace window's search text.
    EXPECT_EQ(windowText(replace->control(u8"查找框").hwnd()), L"狗") << "the selected match is the search text";
    EXPECT_EQ(windowText(h(u8"内容")), L"猫和狗");
}

// Global because the hook procedure gets no context of its own to write into.
std::vector<std::wstring> g_menuItems;  // of the last popup menu opened

// A WH_CALLWNDPROC hook sees messages sent to this thread's windows before they are handled. On
// WM_INITMENUPOPUP, wParam is the popup's menu, and each item's text is read by position into a
// 64-character buffer. Every call is passed on with CallNextHookEx.
LRESULT CALLBACK menuItemsHook(int code, WPARAM wp, LPARAM lp) {
    auto* m = reinterpret_cast<CWPSTRUCT*>(lp);
    if (code == HC_ACTION && m->message == WM_INITMENUPOPUP) {
        auto menu = reinterpret_cast<HMENU>(m->wParam);
        g_menuItems.clear();
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            wchar_t buf[64] = {};
            GetMenuStringW(menu, static_cast<UINT>(i), buf, 64, MF_BYPOSITION);
            g_menuItems.emplace_back(buf);
        }
    }
    return CallNextHookEx(nullptr, code, wp, lp);
}

// The list's right-click menu keeps its own items first and offers the three after them.
TEST_F(FindTest, TheListMenuOffersTheThreeAfterItsOwnItems) {
    seed({ch(u8"甲", u8"猫")});
    open();
    // The hook covers only the current thread, where the writing window and its popup run.
    HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, menuItemsHook, nullptr, GetCurrentThreadId());
    // The Esc is queued ahead of the right-click. The test relies on it to close the popup so that
    // the sent WM_RBUTTONUP returns.
    PostMessageW(w().hwnd(), WM_KEYDOWN, VK_ESCAPE, 1);
    SendMessageW(h(u8"目录框"), WM_RBUTTONUP, 0, MAKELPARAM(10, 10));
    pumpFor(30);
    UnhookWindowsHookEx(hook);
    const auto& items = g_menuItems;
    // At least the list's own two items plus the three added ones.
    ASSERT_GE(items.size(), 5u);
    EXPECT_EQ(items[0], L"新建章节");
    EXPECT_EQ(items[1], L"删除章节");
    const auto at = std::find(items.begin(), items.end(), L"查找…");
    ASSERT_NE(at, items.end());
    // Checks that three items exist from the found one onwards before they are copied.
    ASSERT_LE(at + 3, items.end());
    EXPECT_EQ(std::vector<std::wstring>(at, at + 3), (std::vector<std::wstring>{L"查找…", L"替换…", L"全书查找…"}));
}

// ---------------------------------------------------------------- 全书查找

TEST_F(FindTest, BookResultsFollowTheTypingAndAResultOpensItsChapterWithTheMatchSelected) {
    for (Way way : {Way::Keys, Way::Menu}) {
        SCOPED_TRACE(way == Way::Keys ? "Ctrl+Shift+F" : "menu");
        seed({ch(u8"第一章", u8"开头"), ch(u8"第二章", u8"林中小路\r\n    林远走来，林远笑了"),
              ch(u8"第三章", u8"雨夜\r\n    林远不在")});
        open();
        // Typed but not yet saved: the search still sees it.
        focusEditorAt(2);
        typeChars(L"林远");
        if (way == Way::Keys) pressKey('F', {VK_CONTROL, VK_SHIFT});
        else menu(u8"全书查找");
        auto* book = tools().bookWindow();
        ASSERT_NE(book, nullptr);
        ASSERT_TRUE(pumpUntil([&] { return focusedName(*book) == u8"查找框"; }, 3000));
        auto& results = book->control(u8"结果列表");
        auto rows = [&] {
            std::vector<std::wstring> out;
            for (int i = 0; i < results.itemCount(); ++i) out.push_back(rt::toWide(results.itemText(i)));
            return out;
        };
        typeChars(L"林");
        // For 林: chapter 1 has one match. Chapter 2 has one on its first line and two on its
        // second, so 3 in two rows, one per line. Chapter 3 has one. That makes four rows, each
        // showing its line without the leading spaces.
        ASSERT_TRUE(pumpUntil([&] { return !book->searching() && results.itemCount() == 4; }, 5000));
        EXPECT_EQ(rows(), (std::vector<std::wstring>{L"第一章（1 处）：开头林远", L"第二章（3 处）：林中小路",
                                                      L"第二章（3 处）：林远走来，林远笑了", L"第三章（1 处）：林远不在"}));
        typeChars(L"远");
        ASSERT_TRUE(pumpUntil([&] { return !book->searching() && results.itemCount() == 3 && rows()[1].starts_with(L"第二章（2"); }, 5000));
        // For 林远: chapter 2's first line drops out, leaving three rows with 1 + 2 + 1 = 4 matches
        // in 3 chapters, as the status then reads.
        EXPECT_EQ(rows(), (std::vector<std::wstring>{L"第一章（1 处）：开头林远", L"第二章（2 处）：林远走来，林远笑了",
                                                      L"第三章（1 处）：林远不在"}));
        EXPECT_TRUE(windowText(book->control(u8"状态").hwnd()).starts_with(L"3 章中共 4 处"));
        // A clear modify flag shows the unsaved typing was saved before the search read the
        // chapters.
        EXPECT_TRUE(SendMessageW(h(u8"内容"), EM_GETMODIFY, 0, 0) == 0) << "the chapter on screen was saved first";

        // The third chapter's result, by Enter on the list or a double click.
        SendMessageW(results.hwnd(), LB_SETCURSEL, 2, 0);
        if (way == Way::Keys) {
            results.focus();
            pressKey(VK_RETURN);
        } else {
            RECT r{};
            SendMessageW(results.hwnd(), LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
            // The centre of row 2's rectangle. The down, up, double-click, up order is what a real
            // double click delivers to a list box.
            const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
            SendMessageW(results.hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, at);
            SendMessageW(results.hwnd(), WM_LBUTTONUP, 0, at);
            SendMessageW(results.hwnd(), WM_LBUTTONDBLCLK, MK_LBUTTON, at);
            SendMessageW(results.hwnd(), WM_LBUTTONUP, 0, at);
        }
        pumpFor(50);
        EXPECT_EQ(SendMessageW(h(u8"目录框"), LB_GETCURSEL, 0, 0), 2);
        EXPECT_EQ(windowText(h(u8"内容")), L"雨夜\r\n    林远不在");
        // "雨夜" and \r\n take 4 units and the four spaces another 4, so 林远 is selected at 8–10.
        EXPECT_EQ(selection(), (std::pair{8, 10}));
        EXPECT_EQ(focusedName(w()), u8"内容");
        const auto stored = storedTexts();
        ASSERT_EQ(stored.size(), 3u);
        EXPECT_EQ(stored[0], gbk(u8"开头林远")) << "the chapter left was saved as a click saves it";
        fs::remove_all(dir.path() / L"小说数据");
        dir.installBlankStore();
    }
}

TEST_F(FindTest, AResultOfAChapterRenamedSinceOpensNothingAndSearchesAgain) {
    // The search for 猫 gives two rows, for chapters 甲 and 丙.
    seed({ch(u8"甲", u8"猫"), ch(u8"乙", u8"狗"), ch(u8"丙", u8"猫")});
    open();
    pressKey('F', {VK_CONTROL, VK_SHIFT});
    auto* book = tools().bookWindow();
    ASSERT_NE(book, nullptr);
    typeChars(L"猫");
    ASSERT_TRUE(pumpUntil([&] { return !book->searching() && book->rows().size() == 2; }, 5000));
    // The third chapter is renamed in the writing window after the search.
    SendMessageW(h(u8"目录框"), LB_SETCURSEL, 2, 0);
    // LB_SETCURSEL sends no selection notification, so LBN_SELCHANGE is sent by hand to make the
    // window open chapter 3.
    SendMessageW(w().hwnd(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h(u8"目录框")), LBN_SELCHANGE), reinterpret_cast<LPARAM>(h(u8"目录框")));
    setText(h(u8"名称"), L"丙二");
    tick();
    SendMessageW(h(u8"目录框"), LB_SETCURSEL, 0, 0);
    // Back on chapter 1, so a chapter list still at 0 later shows that no chapter was opened.
    SendMessageW(w().hwnd(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h(u8"目录框")), LBN_SELCHANGE), reinterpret_cast<LPARAM>(h(u8"目录框")));
    auto& results = book->control(u8"结果列表");
    results.setPosition(1);
    results.focus();
    pressKey(VK_RETURN);
    // Row 1 still names 丙, which no longer exists by that name, so Enter opens nothing.
    EXPECT_EQ(SendMessageW(h(u8"目录框"), LB_GETCURSEL, 0, 0), 0) << "no chapter is opened on an old result";
    // The failed open starts a new search whose second row carries the new name 丙二.
    ASSERT_TRUE(pumpUntil([&] { return !book->searching() && book->rows().size() == 2 && book->rows()[1].name == gbk(u8"丙二"); }, 5000));
    results.setPosition(1);
    pressKey(VK_RETURN);
    EXPECT_EQ(SendMessageW(h(u8"目录框"), LB_GETCURSEL, 0, 0), 2);
    // Opening the fresh result selects its 猫 at 0–1 in chapter 3.
    EXPECT_EQ(selection(), (std::pair{0, 1}));
}

TEST_F(FindTest, ResultsWindowClosedBeforeOrAfterTheWritingWindow) {
    seed({ch(u8"甲", u8"猫"), ch(u8"乙", u8"猫猫")});
    open();
    // Closed first: Esc, then the writing window.
    pressKey('F', {VK_CONTROL, VK_SHIFT});
    ASSERT_NE(tools().bookWindow(), nullptr);
    typeChars(L"猫");
    ASSERT_TRUE(pumpUntil([&] { return !tools().bookWindow()->searching() && tools().bookWindow()->rows().size() == 2; }, 5000));
    pressKey(VK_ESCAPE);
    ASSERT_TRUE(pumpUntil([&] { return tools().bookWindow() == nullptr; }, 3000));
    w().requestDestroy();
    ASSERT_TRUE(pumpUntil([&] { return !w().alive(); }, 3000));

    // Closed last: the writing window goes while the results and the find window are open and a search runs.
    app->openWritingWindow();
    // The writing window's three timers get period 0, the same setting the slicer gets before a
    // test sends its timer messages by hand.
    for (auto t : {u8"时钟_保存", u8"时钟_自动保存", u8"现行时间"}) w().control(t).setTimerPeriod(0);
    // Foreground is set again before each shortcut so the key reaches the writing window and not
    // the last tool window opened.
    SetForegroundWindow(w().hwnd());
    pressKey('H', {VK_CONTROL});
    SetForegroundWindow(w().hwnd());
    pressKey('F', {VK_CONTROL, VK_SHIFT});
    auto* book = tools().bookWindow();
    ASSERT_NE(book, nullptr);
    ASSERT_NE(tools().findWindow(), nullptr);
    setText(book->control(u8"查找框").hwnd(), L"猫");
    SendMessageW(book->control(u8"查找").hwnd(), BM_CLICK, 0, 0);
    // The search is still running when the close button is clicked, which is the case under test.
    EXPECT_TRUE(book->searching());
    HWND bookHwnd = book->hwnd(), findHwnd = tools().findWindow()->hwnd();
    SendMessageW(h(u8"码字关闭"), BM_CLICK, 0, 0);
    ASSERT_TRUE(pumpUntil([&] { return !w().alive(); }, 5000));
    // Both tool windows must be destroyed along with the writing window.
    EXPECT_FALSE(IsWindow(bookHwnd));
    EXPECT_FALSE(IsWindow(findHwnd));
    pumpFor(100);  // timers of the gone windows never fire into them

    // And it all works again in a new writing window.
    app->openWritingWindow();
    SetForegroundWindow(w().hwnd());
    pressKey('F', {VK_CONTROL, VK_SHIFT});
    ASSERT_NE(tools().bookWindow(), nullptr);
    setText(tools().bookWindow()->control(u8"查找框").hwnd(), L"猫猫");
    ASSERT_TRUE(pumpUntil([&] { return !tools().bookWindow()->searching() && tools().bookWindow()->rows().size() == 1; }, 5000));
    // Neither close nor the running search changed any record.
    EXPECT_EQ(storedTexts(), (std::vector<std::string>{gbk(u8"猫"), gbk(u8"猫猫")}));
}

TEST_F(FindTest, TypingAChapterWhileTheBookIsSearchedKeepsEveryRecordItsOwn) {
    // Enough chapters that the search takes several ticks.
    std::vector<Chapter> book;
    std::string filler;
    // 3000 GBK characters per chapter: 句 when i is a multiple of 7, else 字.
    for (int i = 0; i < 3000; ++i) filler += gbk(i % 7 ? u8"字" : u8"句");
    // Every 50th chapter ends with 宝藏, so 2000 / 50 = 40 chapters (0, 50, …, 1950) match, each in
    // its single line.
    for (int i = 0; i < 2000; ++i) book.push_back({gbk(u8"章") + std::to_string(i), filler + (i % 50 == 0 ? gbk(u8"宝藏") : "")});
    seed(book);
    open();
    focusEditorAt(0);
    pressKey('F', {VK_CONTROL, VK_SHIFT});
    auto* find = tools().bookWindow();
    ASSERT_NE(find, nullptr);
    setText(find->control(u8"查找框").hwnd(), L"宝藏");
    SendMessageW(find->control(u8"查找").hwnd(), BM_CLICK, 0, 0);
    ASSERT_TRUE(find->searching());
    // Between slices the author types into the chapter on screen and the save timer writes it; the test
    // ticks the slices itself, so each falls between two keys.
    auto& slicer = find->control(u8"时钟_分段");
    // Period 0 keeps the slicer from running on its own; the loop below sends its WM_TIMER itself.
    slicer.setTimerPeriod(0);
    int typedDuring = 0;
    w().control(u8"内容").focus();
    SendMessageW(h(u8"内容"), EM_SETSEL, 0, 0);
    // Each round types one 新 at the caret, lets the save run, then runs exactly one slice. The cap
    // of 50 ends the loop should the search never finish.
    while (find->searching() && typedDuring < 50) {
        SendMessageW(h(u8"内容"), WM_CHAR, L'新', 1);
        tick();
        ++typedDuring;
        // The timer id is the slicer's own, so the window runs one slice of the search.
        SendMessageW(find->hwnd(), WM_TIMER, static_cast<WPARAM>(slicer.timerId()), 0);
    }
    EXPECT_GE(typedDuring, 3) << "the search ran over several ticks";
    ASSERT_FALSE(find->searching());
    EXPECT_EQ(find->rows().size(), 40u);
    tick();
    const auto stored = storedTexts();
    ASSERT_EQ(stored.size(), 2000u);
    std::string typed;
    for (int i = 0; i < typedDuring; ++i) typed += gbk(u8"新");
    // Every 新 went in at position 0 of chapter 1, so its record is typedDuring 新 followed by the
    // seeded text. No other record may take any of that typing.
    EXPECT_EQ(stored[0], typed + book[0].text);
    for (std::size_t i = 1; i < book.size(); ++i) ASSERT_EQ(stored[i], book[i].text) << "record " << i;
}

// ---------------------------------------------------------------- picture

// Saved for people to look at in build/screenshots (96 and 144 dpi runs).

TEST_F(FindTest, PictureOfTheResultsAndOfTheReplaceWindow) {
    seed({ch(u8"第一章 雨夜", u8"    林远推门进来，雨水顺着他的衣角滴落。\r\n    “林远，你回来了。”她没有抬头，手里的针线一刻不停，灯下的影子在墙上轻轻摇晃。"),
          ch(u8"第二章 旧城", u8"    旧城的街道还是老样子，林远走得很慢。"),
          ch(u8"第三章 渡口", u8"    渡口没有船。")});
    open();
    focusEditorAt(0);
    pressKey('F', {VK_CONTROL, VK_SHIFT});
    auto* book = tools().bookWindow();
    ASSERT_NE(book, nullptr);
    typeChars(L"林远");
    // 林远 appears on both lines of chapter 1 and once in chapter 2, giving three rows; chapter 3
    // has none.
    ASSERT_TRUE(pumpUntil([&] { return !book->searching() && book->rows().size() == 3; }, 5000));
    // The window is repainted, frame and children included, before the capture so the picture
    // shows the finished results.
    RedrawWindow(book->hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    pumpFor(100);
    // The dpi goes into the file name so the 96 and 144 dpi runs keep separate pictures.
    const std::wstring dpi = std::to_wstring(book->dpi());
    EXPECT_TRUE(saveWindowPng(book->hwnd(), fs::path(PENLOOM_SCREENSHOTS_W) / (L"find-results-" + dpi + L"dpi.png")));

    // The replace window is opened from the results window, which has the focus here.
    pressKey('H', {VK_CONTROL});
    auto* replace = tools().findWindow();
    ASSERT_NE(replace, nullptr);
    setText(replace->control(u8"替换框").hwnd(), L"林渊");
    SendMessageW(replace->control(u8"全部替换").hwnd(), BM_CLICK, 0, 0);
    RedrawWindow(replace->hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    pumpFor(100);
    EXPECT_TRUE(saveWindowPng(replace->hwnd(), fs::path(PENLOOM_SCREENSHOTS_W) / (L"find-replace-" + dpi + L"dpi.png")));
}

}  // namespace
