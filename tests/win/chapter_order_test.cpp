// Chapter order in the writing window: Alt+Up / Alt+Down and the list menu's 上移章节 / 下移章节 move the
// selected chapter among the live records, in the list and in the store, with the text on screen kept.
// Keys go to the focused control, so this program runs alone.
#include <windows.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "app/shell/penloom.hpp"
#include "app/store/chapter_store.hpp"
#include "app/shell/main_window.hpp"
#include "app/store/store_file.hpp"
#include "app/writing/writing_window.hpp"
#include "runtime/text.hpp"
#include "runtime/win/services.hpp"
#include "support.hpp"
#include "writing_fixture.hpp"

using namespace testing_win;
using rt::gbk;

namespace {

// Keys that would reach a window procedure as system keys: Alt+arrows left to the system beep, and the
// system menu comes up by WM_SYSCOMMAND.
class SystemKeyWatch {
public:
    SystemKeyWatch() {
        current_ = this;
        hook_ = SetWindowsHookExW(WH_CALLWNDPROC, hook, nullptr, GetCurrentThreadId());
    }
    ~SystemKeyWatch() {
        UnhookWindowsHookEx(hook_);
        current_ = nullptr;
    }
    int seen = 0;

private:
    static LRESULT CALLBACK hook(int code, WPARAM wp, LPARAM lp) {
        const auto* m = reinterpret_cast<CWPSTRUCT*>(lp);
        if (code == HC_ACTION && current_ &&
            ((m->message == WM_SYSKEYDOWN && (m->wParam == VK_UP || m->wParam == VK_DOWN)) || m->message == WM_SYSCHAR ||
             m->message == WM_SYSCOMMAND || m->message == WM_INITMENU))
            ++current_->seen;
        return CallNextHookEx(nullptr, code, wp, lp);
    }
    static inline SystemKeyWatch* current_ = nullptr;
    HHOOK hook_ = nullptr;
};

core::store_testing::IoKind gRefused = core::store_testing::IoKind::Replace;
std::size_t refuse(core::store_testing::IoKind kind, std::uint64_t, std::size_t size) { return kind == gRefused ? 0 : size; }

class ChapterOrderTest : public WritingWindowFixture {
protected:
    // Saves happen when the test says so, so typing stays unsaved until the move.
    void open() {
        WritingWindowFixture::open();
        bringForward();
    }

    MessageBoxResponder boxes;
};

}  // namespace

TEST_F(ChapterOrderTest, KeysAndMenuItemsMoveTheSelectedChapterPastDeletedRecordsWithWhatWasJustTyped) {
    seed({ch(u8"甲", u8"一"), ch(u8"乙", u8"二", true), ch(u8"丙", u8"三"), ch(u8"丁", u8"四")});
    open();
    ASSERT_EQ(items(), (std::vector<std::wstring>{L"甲", L"丙", L"丁"}));
    // Typed and not yet saved by any tick: the move must take it along.
    SetFocus(h(u8"内容"));
    SendMessageW(h(u8"内容"), EM_SETSEL, 1, 1);
    type(u8"内容", L"！");
    SendMessageW(h(u8"名称"), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"甲章"));
    const Chapter jia = ch(u8"甲章", u8"一！"), yi = ch(u8"乙", u8"二", true), bing = ch(u8"丙", u8"三"),
                  ding = ch(u8"丁", u8"四");

    struct Step {
        const char* how;
        std::function<void()> act;
        std::vector<std::wstring> items;
        int selected;
        std::vector<Chapter> records;
    };
    const Step steps[] = {
        {"Alt+Down in the text", [] { pressKey(VK_DOWN, {VK_MENU}); }, {L"丙", L"甲章", L"丁"}, 1, {bing, yi, jia, ding}},
        {"下移章节", [this] { menu(u8"下移章节"); }, {L"丙", L"丁", L"甲章"}, 2, {bing, yi, ding, jia}},
        {"Alt+Down on the last", [] { pressKey(VK_DOWN, {VK_MENU}); }, {L"丙", L"丁", L"甲章"}, 2, {bing, yi, ding, jia}},
        {"下移章节 on the last", [this] { menu(u8"下移章节"); }, {L"丙", L"丁", L"甲章"}, 2, {bing, yi, ding, jia}},
        {"上移章节", [this] { menu(u8"上移章节"); }, {L"丙", L"甲章", L"丁"}, 1, {bing, yi, jia, ding}},
        {"Alt+Up in the list",
         [this] {
             SetFocus(h(u8"目录框"));
             pressKey(VK_UP, {VK_MENU});
         },
         {L"甲章", L"丙", L"丁"}, 0, {jia, yi, bing, ding}},
        {"Alt+Up on the first", [] { pressKey(VK_UP, {VK_MENU}); }, {L"甲章", L"丙", L"丁"}, 0, {jia, yi, bing, ding}},
        {"上移章节 on the first", [this] { menu(u8"上移章节"); }, {L"甲章", L"丙", L"丁"}, 0, {jia, yi, bing, ding}},
    };
    SystemKeyWatch watch;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.how);
        s.act();
        EXPECT_EQ(items(), s.items);
        EXPECT_EQ(selected(), s.selected);
        EXPECT_EQ(text(u8"名称"), L"甲章") << "the moved chapter stays on screen";
        EXPECT_EQ(text(u8"内容"), L"一！");
        EXPECT_EQ(liveRecords(), s.records);
    }
    EXPECT_EQ(watch.seen, 0) << "an Alt key reached the system: a beep or its menu";
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(endedWith, -1);

    // Another chapter chosen after the moves shows its own record, and typing there lands there.
    choose(2);
    EXPECT_EQ(text(u8"名称"), L"丁");
    EXPECT_EQ(text(u8"内容"), L"四");
    EXPECT_EQ(closeAndReadStore(), (std::vector<Chapter>{jia, bing, ding}));
}

TEST_F(ChapterOrderTest, TypingRightAfterAMoveIsSavedIntoTheMovedChapter) {
    seed({ch(u8"甲", u8"一"), ch(u8"乙", u8"二")});
    open();
    choose(1);
    SetFocus(h(u8"内容"));
    pressKey(VK_UP, {VK_MENU});
    ASSERT_EQ(items(), (std::vector<std::wstring>{L"乙", L"甲"}));
    SendMessageW(h(u8"内容"), EM_SETSEL, 1, 1);
    type(u8"内容", L"后");
    // The save tick writes the chapter on screen: the moved one, now first.
    SendMessageW(w().hwnd(), WM_TIMER, static_cast<WPARAM>(w().control(u8"时钟_保存").timerId()), 0);
    EXPECT_EQ(closeAndReadStore(), (std::vector<Chapter>{ch(u8"乙", u8"二后"), ch(u8"甲", u8"一")}));
}

TEST_F(ChapterOrderTest, AFailedStoreWriteWarnsOnceAndLeavesTheListAsTheStoreIs) {
    seed({ch(u8"甲", u8"一"), ch(u8"乙", u8"二")});
    open();
    SetFocus(h(u8"内容"));
    SendMessageW(h(u8"内容"), EM_SETSEL, 1, 1);
    type(u8"内容", L"！");
    gRefused = core::store_testing::IoKind::Replace;
    core::store_testing::setIoHook(refuse);
    pressKey(VK_DOWN, {VK_MENU});
    core::store_testing::setIoHook(nullptr);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_NE(boxes.boxes()[0].text.find(L"无法移动章节"), std::wstring::npos);
    EXPECT_EQ(boxes.boxes()[0].caption, L"警告");
    EXPECT_EQ(items(), (std::vector<std::wstring>{L"甲", L"乙"}));
    EXPECT_EQ(selected(), 0);
    EXPECT_EQ(text(u8"内容"), L"一！");
    EXPECT_EQ(liveRecords(), (std::vector<Chapter>{ch(u8"甲", u8"一！"), ch(u8"乙", u8"二")}))
        << "the text was saved before the move was tried";

    // A save that fails: nothing moves, one warning, the text stays in the editor.
    boxes.clear();
    // The focus came back from the box into the text, which selected all of it (its own rule).
    SendMessageW(h(u8"内容"), EM_SETSEL, 2, 2);
    type(u8"内容", L"？");
    gRefused = core::store_testing::IoKind::Write;
    core::store_testing::setIoHook(refuse);
    menu(u8"下移章节");
    core::store_testing::setIoHook(nullptr);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(items(), (std::vector<std::wstring>{L"甲", L"乙"}));
    EXPECT_EQ(text(u8"内容"), L"一！？");

    // Once the store takes writes again, the same move goes through.
    boxes.clear();
    menu(u8"下移章节");
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(items(), (std::vector<std::wstring>{L"乙", L"甲"}));
    EXPECT_EQ(closeAndReadStore(), (std::vector<Chapter>{ch(u8"乙", u8"二"), ch(u8"甲", u8"一！？")}));
}

TEST_F(ChapterOrderTest, TheListMenuKeepsItsItemsAndItsMoveItemsMoveTheChapter) {
    seed({ch(u8"甲", u8"一"), ch(u8"乙", u8"二"), ch(u8"丙", u8"三")});
    open();
    PopupWatch watch;
    const auto rightClick = [&](const wchar_t* item) {
        watch.choose = item;
        SendMessageW(h(u8"目录框"), WM_RBUTTONUP, 0, MAKELPARAM(10, 10));
        pumpFor(50);
    };
    rightClick(L"下移章节");
    ASSERT_EQ(watch.popups.size(), 1u);
    const auto& menuItems = watch.popups[0];
    ASSERT_GE(menuItems.size(), 4u);
    EXPECT_EQ(menuItems[0], L"新建章节");
    EXPECT_EQ(menuItems[1], L"删除章节");
    const auto up = std::find(menuItems.begin(), menuItems.end(), L"上移章节");
    ASSERT_NE(up, menuItems.end());
    ASSERT_NE(up + 1, menuItems.end());
    EXPECT_EQ(*(up + 1), L"下移章节");
    EXPECT_EQ(items(), (std::vector<std::wstring>{L"乙", L"甲", L"丙"}));
    EXPECT_EQ(selected(), 1);
    rightClick(L"上移章节");
    rightClick(L"上移章节");
    EXPECT_EQ(items(), (std::vector<std::wstring>{L"甲", L"乙", L"丙"}));
    EXPECT_EQ(selected(), 0);
    EXPECT_EQ(text(u8"名称"), L"甲");
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(closeAndReadStore(), (std::vector<Chapter>{ch(u8"甲", u8"一"), ch(u8"乙", u8"二"), ch(u8"丙", u8"三")}));
}

TEST_F(ChapterOrderTest, TheHelpPageNamesTheMoveKeysAndItsKeyNoteStillFitsItsLabel) {
    app = std::make_unique<app::Penloom>(dir.path(), ui);
    app->start();
    ASSERT_NE(app->mainWindow(), nullptr);
    rt::Window& main = *app->mainWindow();
    SendMessageW(main.control(u8"按钮_帮助").hwnd(), BM_CLICK, 0, 0);
    HWND label = main.control(u8"标签_键盘").hwnd();
    const std::wstring note = windowText(label);
    EXPECT_NE(note.find(L"Alt+↑ / Alt+↓"), std::wstring::npos);
    // Laid out as the label draws it: every wrapped line within its height.
    RECT client{};
    GetClientRect(label, &client);
    RECT need = client;
    HDC dc = GetDC(label);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
    DrawTextW(dc, note.c_str(), static_cast<int>(note.size()), &need, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(label, dc);
    EXPECT_LE(need.bottom - need.top, client.bottom - client.top);
}
