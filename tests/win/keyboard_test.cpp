// The keyboard in any window of ours: Tab's order, Enter, Space, Esc, and the focus coming back; on a small
// window of the test's own whose definition lists its controls out of reading order on purpose.
#include <windows.h>

#include <oleacc.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/shell/penloom.hpp"
#include "app/shell/main_window.hpp"
#include "app/writing/writing_window.hpp"
#include "app/forms/resources.hpp"
#include "runtime/win/services.hpp"
#include "runtime/win/window.hpp"
#include "support.hpp"

using namespace testing_win;

namespace {

// Drives keyboard handling through real Win32 messages, first on a form built from kControls and
// kForm, then on the Penloom main and writing windows. KeyboardTest builds a window whose click
// handlers append control names to clicks, so each test can check which buttons a key pressed.
// Tests move the focus, send keys through support helpers, pump messages, and then compare the
// focused control, edit text or selection, or clicks. AppKeyboardTest starts the whole program
// with start(), or only the chapter store and writing window with open(), in a temporary program
// folder. MessageBoxResponder answers any message box a test raises, and heard() reads the
// accessible name and role a control exposes.
const rt::ControlDef kControls[] = {
    {.kind = rt::Kind::Button, .name = u8"确定", .x = 300, .y = 260, .w = 80, .h = 28, .text = u8"确定",
     .defaultButton = true},
    {.kind = rt::Kind::GroupBox, .name = u8"分组", .x = 10, .y = 110, .w = 200, .h = 130, .text = u8"分组"},
    {.kind = rt::Kind::Button, .name = u8"丙", .x = 20, .y = 80, .w = 60, .h = 24, .text = u8"丙", .parent = u8"分组"},
    {.kind = rt::Kind::Button, .name = u8"甲", .x = 20, .y = 20, .w = 60, .h = 24, .text = u8"甲", .parent = u8"分组"},
    {.kind = rt::Kind::Button, .name = u8"乙", .x = 100, .y = 20, .w = 60, .h = 24, .text = u8"乙", .parent = u8"分组"},
    {.kind = rt::Kind::Edit, .name = u8"名字", .x = 80, .y = 10, .w = 120, .h = 24},
    {.kind = rt::Kind::Edit, .name = u8"地址", .x = 230, .y = 10, .w = 120, .h = 24},
    {.kind = rt::Kind::MultiLineEdit, .name = u8"说明", .x = 80, .y = 40, .w = 200, .h = 60, .takesTab = true},
    {.kind = rt::Kind::PictureButton, .name = u8"图", .x = 230, .y = 120, .w = 40, .h = 40, .text = u8"图",
     .picture = res::kLogo},
    {.kind = rt::Kind::PictureButton, .name = u8"关", .x = 360, .y = 2, .w = 30, .h = 20, .text = u8"关",
     .picture = res::kLogo, .tabLast = true},
    {.kind = rt::Kind::Button, .name = u8"隐", .x = 230, .y = 200, .w = 60, .h = 24, .text = u8"隐", .visible = false},
    {.kind = rt::Kind::Button, .name = u8"停", .x = 300, .y = 200, .w = 60, .h = 24, .text = u8"停"},
    {.kind = rt::Kind::TransparentLabel, .name = u8"链接", .x = 230, .y = 170, .w = 60, .h = 16, .text = u8"链接",
     .handCursor = true},
    {.kind = rt::Kind::Label, .name = u8"标签", .x = 10, .y = 14, .w = 60, .h = 16, .text = u8"名字："},
};
// escapeCloses makes Esc ask to close the window; EscDoesNothingInAWindowThatIsNoDialog copies
// this definition with it turned off.
const rt::WindowDef kForm{.name = u8"键盘", .title = u8"键盘", .w = 400, .h = 300, .captionBar = true,
                          .controls = kControls, .escapeCloses = true};

class KeyboardTest : public ::testing::Test {
protected:
    // Handlers must be registered before create(). Disabling 停 and bringing the window to the
    // foreground must come after it, so that tab walks see a disabled stop and synthetic keys
    // reach this window.
    void SetUp() override {
        // Replaced with a no-op for each test, and reset to empty in TearDown.
        rt::setLastWindowGoneHandler([] {});
        // Every pressable control appends its own name, so a test can compare clicks with the
        // exact list of presses it expects.
        for (const char8_t* name : {u8"确定", u8"甲", u8"乙", u8"丙", u8"图", u8"关", u8"停", u8"链接"}) {
            w.on(name, rt::Event::Clicked, [this, name] { clicks.emplace_back(name); });
        }
        // 地址 logs only an Enter release, which is how the Enter table tells "the box kept Enter"
        // apart from "the default button got it".
        w.onKey(u8"地址", rt::Event::KeyUp, [this](rt::KeyInfo k) {
            if (k.key == VK_RETURN) clicks.emplace_back(u8"地址 Enter");
        });
        // Read at close time, so a test can flip mayClose between two Esc presses.
        w.onCanClose([this] { return mayClose; });
        w.create();
        w.control(u8"停").setEnabled(false);
        SetForegroundWindow(w.hwnd());
        pumpFor(50);
    }
    void TearDown() override { rt::setLastWindowGoneHandler({}); }
    // Sets the focus straight through Win32, bypassing the tab logic, to pick a starting point for
    // a walk.
    void focus(std::u8string_view name) { SetFocus(w.control(name).hwnd()); }
    rt::Window w{kForm};
    std::vector<std::u8string> clicks;
    bool mayClose = true;
    MessageBoxResponder boxes;
};

using Names = std::vector<std::u8string>;

// What a screen reader hears for a control: its name and role.
std::pair<std::wstring, long> heard(HWND h) {
    // Returns {L"(none)", 0} when the window has no client accessible object, so callers compare a
    // plain value and never touch a null pointer.
    IAccessible* acc = nullptr;
    if (FAILED(AccessibleObjectFromWindow(h, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                          reinterpret_cast<void**>(&acc))) || !acc) {
        return {L"(none)", 0};
    }
    // CHILDID_SELF in a VT_I4 VARIANT asks about the object itself, not one of its children.
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    std::wstring out;
    if (SUCCEEDED(acc->get_accName(self, &name)) && name) out = name;
    SysFreeString(name);
    VARIANT role{};
    long r = 0;
    // Role stays 0 unless the reply is a VT_I4, which is why a case with role 0 skips the role
    // check.
    if (SUCCEEDED(acc->get_accRole(self, &role)) && role.vt == VT_I4) r = role.lVal;
    acc->Release();
    return {out, r};
}

TEST_F(KeyboardTest, TheFirstStopHasTheFocusWhenTheWindowOpens) { EXPECT_EQ(focusedName(w), u8"名字"); }

TEST_F(KeyboardTest, TabGoesInReadingOrderThroughTheGroupSkipsHiddenAndDisabledAndComesRound) {
    focus(u8"地址");
    // 说明 takes Tab as text, so the walk starts past it.
    EXPECT_EQ(tabWalk(w, 1), (Names{u8"说明"}));
    focus(u8"甲");
    // The expected order follows the positions: after 甲 come 乙 at x 100 and then 丙 lower in the
    // group. Next are 图 (y 120) and 链接 (y 170). Hidden 隐 and disabled 停 at y 200 are skipped, then
    // 确定 (y 260), then 关, placed last by tabLast despite y 2. The walk then wraps to 名字 and 地址,
    // and the label 标签 is never a stop.
    EXPECT_EQ(tabWalk(w, 8), (Names{u8"乙", u8"丙", u8"图", u8"链接", u8"确定", u8"关", u8"名字", u8"地址"}));
    // Continues from 地址, where the forward walk ended, going backwards.
    EXPECT_EQ(tabWalk(w, 3, true), (Names{u8"名字", u8"关", u8"确定"}));
    // Shown and enabled again, both are visited in their places.
    w.control(u8"隐").setVisible(true);
    w.control(u8"停").setEnabled(true);
    focus(u8"链接");
    // With 隐 and 停 restored, both now sit between 链接 and 确定 in position order.
    EXPECT_EQ(tabWalk(w, 3), (Names{u8"隐", u8"停", u8"确定"}));
    EXPECT_TRUE(clicks.empty()) << "moving presses nothing";
}

TEST_F(KeyboardTest, TabInATextThatTakesItIsATabAndCtrlTabOrShiftTabLeaves) {
    HWND text = w.control(u8"说明").hwnd();
    focus(u8"说明");
    SetWindowTextW(text, L"第一段");
    // Places the caret after the three characters of 第一段, so the Tab lands at the end.
    SendMessageW(text, EM_SETSEL, 3, 3);
    pressKey(VK_TAB);
    EXPECT_EQ(windowText(text), L"第一段\t");
    EXPECT_EQ(focusedName(w), u8"说明");
    pressKey(VK_TAB, {VK_CONTROL});
    EXPECT_EQ(focusedName(w), u8"甲");
    EXPECT_EQ(windowText(text), L"第一段\t") << "leaving types nothing";
    pressKey(VK_TAB, {VK_SHIFT});
    EXPECT_EQ(focusedName(w), u8"说明");
    pressKey(VK_TAB, {VK_SHIFT});
    EXPECT_EQ(focusedName(w), u8"地址");
    // A one-line box is entered with its text selected, so typing replaces it, as in any dialog.
    SetWindowTextW(w.control(u8"名字").hwnd(), L"长夜");
    focus(u8"地址");
    pressKey(VK_TAB, {VK_SHIFT});
    DWORD s = 0, e = 0;
    // EM_GETSEL writes the start and end into the two DWORDs, so 0 and 2 mean both characters of
    // 长夜 are selected.
    SendMessageW(w.control(u8"名字").hwnd(), EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    EXPECT_EQ(s, 0u);
    EXPECT_EQ(e, 2u);
}

TEST_F(KeyboardTest, EnterAndSpacePressTheFocusedButtonOnceAndEnterElsewhereTheDefault) {
    struct Case {
        const char8_t* focus;
        UINT key;
        Names clicked;
    };
    const Case cases[] = {
        {u8"乙", VK_RETURN, {u8"乙"}},
        {u8"乙", VK_SPACE, {u8"乙"}},
        {u8"图", VK_RETURN, {u8"图"}},
        {u8"图", VK_SPACE, {u8"图"}},
        {u8"链接", VK_RETURN, {u8"链接"}},
        {u8"链接", VK_SPACE, {u8"链接"}},
        // A box without its own use for Enter gives it to the default button.
        {u8"名字", VK_RETURN, {u8"确定"}},
        // A box that handles its keys keeps Enter.
        {u8"地址", VK_RETURN, {u8"地址 Enter"}},
        // A box of lines breaks the line.
        {u8"说明", VK_RETURN, {}},
    };
    // Each case clears clicks first, so only the presses of that key are compared; the failure
    // message names the control and key.
    for (const Case& c : cases) {
        clicks.clear();
        focus(c.focus);
        pressKey(c.key);
        EXPECT_EQ(clicks, c.clicked) << reinterpret_cast<const char*>(c.focus) << " key " << c.key;
    }
    // The fixture recreates 说明 empty for each test, so its only content is the line break typed by
    // the last case.
    EXPECT_EQ(windowText(w.control(u8"说明").hwnd()), L"\r\n");
    // A key that went down elsewhere and comes up on a button presses nothing.
    clicks.clear();
    focus(u8"乙");
    // 0xC0000001 is a WM_KEYUP lParam with the previous-state and transition bits set and a repeat
    // count of 1. No WM_KEYDOWN is sent first, so neither 乙, which has the focus, nor 图 may count
    // it as a press.
    PostMessageW(w.control(u8"乙").hwnd(), WM_KEYUP, VK_SPACE, 0xC0000001);
    PostMessageW(w.control(u8"图").hwnd(), WM_KEYUP, VK_SPACE, 0xC0000001);
    pumpFor(20);
    EXPECT_TRUE(clicks.empty());
}

TEST_F(KeyboardTest, EscAsksToCloseAsTheCloseBoxDoes) {
    focus(u8"说明");
    // onCanClose returns false, so the first Esc must leave the window alive.
    mayClose = false;
    pressKey(VK_ESCAPE);
    pumpFor(20);
    EXPECT_TRUE(w.alive()) << "a window that may not close stays";
    mayClose = true;
    pressKey(VK_ESCAPE);
    // Waits up to 2000 ms for the window to go once closing is allowed.
    EXPECT_TRUE(pumpUntil([&] { return !w.alive(); }, 2000));
}

TEST_F(KeyboardTest, EscDoesNothingInAWindowThatIsNoDialog) {
    rt::WindowDef plain = kForm;
    plain.escapeCloses = false;
    // A second window built from the same definition; the fixture's w still exists, so other is
    // brought to the foreground to receive the key.
    rt::Window other(plain);
    other.create();
    SetForegroundWindow(other.hwnd());
    pumpFor(20);
    pressKey(VK_ESCAPE);
    pumpFor(20);
    EXPECT_TRUE(other.alive());
}

TEST_F(KeyboardTest, TheFocusComesBackToItsControlAfterAMessageBox) {
    focus(u8"乙");
    rt::Win32Ui ui;
    (void)ui.messageBox("ok", "", 0);
    pumpFor(50);
    // One answered box proves the message box really ran before the focus is checked.
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(GetActiveWindow(), w.hwnd());
    EXPECT_EQ(focusedName(w), u8"乙");
}

TEST_F(KeyboardTest, TheFocusCueShowsOnceTheKeyboardMoves) {
    focus(u8"甲");
    pressKey(VK_TAB);
    // UISF_HIDEFOCUS must be clear on 图, the stop that Tab moved to.
    EXPECT_FALSE(SendMessageW(w.control(u8"图").hwnd(), WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS);
}


// Penloom itself in a fresh program folder, its boxes answered.
class AppKeyboardTest : public ::testing::Test {
protected:
    // installBlankStore prepares the program folder before any Penloom is built over it.
    void SetUp() override {
        rt::setLastWindowGoneHandler([] {});
        rt::Win32Ui::setEndHook([](int) {});
        dir.installBlankStore();
    }
    void TearDown() override {
        // app is destroyed before the hooks are reset, so the program never runs against default
        // handlers.
        app.reset();
        rt::setLastWindowGoneHandler({});
        rt::Win32Ui::setEndHook({});
    }
    void start() {
        app = std::make_unique<app::Penloom>(dir.path(), ui);
        // Every step the program traces is collected in steps, which tests clear before the action
        // they check.
        app->traceStep = [this](std::string_view s) { steps.emplace_back(s); };
        app->start();
        SetForegroundWindow(main().hwnd());
        pumpFor(50);
    }
    void open() {
        // Builds the writing window without the main window; 小说文件 must exist before the chapter
        // store is opened.
        fs::create_directory(dir.path() / L"小说文件");
        app = std::make_unique<app::Penloom>(dir.path(), ui);
        app->openChapterStore();
        app->openWritingWindow();
        ASSERT_NE(app->writingWindow(), nullptr);
        // The three timer controls get period 0 before messages are pumped.
        for (auto t : {u8"时钟_保存", u8"时钟_自动保存", u8"现行时间"}) w().control(t).setTimerPeriod(0);
        pumpFor(50);
    }
    rt::Window& main() { return *app->mainWindow(); }
    app::WritingWindow& w() { return *app->writingWindow(); }
    HWND h(std::u8string_view name) { return w().control(name).hwnd(); }
    std::wstring text(std::u8string_view name) { return windowText(h(name)); }
    void setText(std::u8string_view name, const std::wstring& t) {
        SendMessageW(h(name), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(t.c_str()));
    }
    void caretAt(std::u8string_view name, int pos) { SendMessageW(h(name), EM_SETSEL, pos, pos); }
    int chapters() { return static_cast<int>(SendMessageW(h(u8"目录框"), LB_GETCOUNT, 0, 0)); }
    void click(std::u8string_view name) { SendMessageW(main().control(name).hwnd(), BM_CLICK, 0, 0); }

    TempProgramDir dir;
    MessageBoxResponder boxes;
    rt::Win32Ui ui;
    std::unique_ptr<app::Penloom> app;
    std::vector<std::string> steps;
};

// Repeated names are one stop's parts (a web view's list, text and button): the walk reads them once.
std::vector<std::u8string> collapsed(std::vector<std::u8string> names) {
    // std::unique drops only adjacent repeats, so {a, b, b, c} becomes {a, b, c}, while a name
    // that returns after other stops stays.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

TEST_F(AppKeyboardTest, TabVisitsEveryPageInReadingOrderWithTheCaptionButtonsLast) {
    start();
    const std::vector<std::u8string> before = {u8"按钮_大纲", u8"按钮_音乐", u8"按钮_搜索", u8"按钮_帮助", u8"选择夹1"};
    const std::vector<std::u8string> after = {u8"按钮_托盘", u8"按钮_最小化", u8"按钮_关闭", u8"按钮_码字"};
    struct Case {
        std::u8string_view button;
        std::vector<std::u8string> page;
    };
    const Case cases[] = {
        {u8"按钮_码字", {u8"按钮_开始码字"}},
        {u8"按钮_大纲",
         {u8"小说名称", u8"小说类型", u8"小说风格", u8"所在年代", u8"地理环境", u8"小说简介", u8"起因", u8"经过", u8"结果",
          u8"按钮_导出"}},
        {u8"按钮_音乐", {u8"超文本浏览框2", u8"按钮_打开", u8"音乐播放器", u8"历史记录管理器", u8"列表框1"}},
        {u8"按钮_搜索",
         {u8"地址框", u8"打开网址", u8"百度搜索", u8"谷歌搜索", u8"百度百科", u8"素材", u8"封面", u8"浏览器"}},
        {u8"按钮_帮助", {u8"说明夹", u8"更新说明", u8"编辑框2", u8"编辑框3"}},
    };
    // Each page is chosen by clicking its button, and each walk starts from 按钮_码字, so the expected
    // order is before, then the page's stops, then after, ending back at 按钮_码字.
    for (const Case& c : cases) {
        click(c.button);
        main().control(u8"按钮_码字").focus();
        std::vector<std::u8string> expected = before;
        expected.insert(expected.end(), c.page.begin(), c.page.end());
        expected.insert(expected.end(), after.begin(), after.end());
        std::vector<std::u8string> walked;
        // Steps one stop at a time until the walk returns to 按钮_码字, capped at 40 steps so a broken
        // order ends the loop instead of hanging.
        for (int i = 0; i < 40 && (walked.empty() || walked.back() != u8"按钮_码字"); ++i) walked.push_back(tabWalk(main(), 1)[0]);
        EXPECT_EQ(collapsed(walked), expected) << reinterpret_cast<const char*>(c.button.data());
        // Shift+Tab retraces the same stops.
        std::vector<std::u8string> back = collapsed(tabWalk(main(), static_cast<int>(walked.size()), true));
        std::reverse(back.begin(), back.end());
        std::vector<std::u8string> forward = collapsed(walked);
        // From 按钮_码字, Shift+Tab visits the stops in reverse and ends on 按钮_码字. With forward {a, b,
        // 码字}, back is {b, a, 码字}; reversed, that is {码字, a, b}, which is forward rotated right by
        // one.
        std::rotate(forward.begin(), forward.end() - 1, forward.end());
        EXPECT_EQ(back, forward) << reinterpret_cast<const char*>(c.button.data());
    }
}

TEST_F(AppKeyboardTest, CtrlTabGoesRoundThePagesAsTheirButtonsDoAndTakesTheFocusIn) {
    start();
    struct Case {
        UINT key;
        std::initializer_list<int> held;
        int page;
        const char* step;
        std::u8string_view focus;
    };
    // Ctrl+Tab cycles pages 1 to 4 and then wraps to 0. Ctrl+Shift+Tab and Ctrl+PageUp (VK_PRIOR)
    // go back, and Ctrl+PageDown (VK_NEXT) goes forward. Each case lists the traced step the page
    // change must emit and where the focus should land; page 2 has an empty focus, so its focus is
    // not checked.
    const Case cases[] = {
        {VK_TAB, {VK_CONTROL}, 1, nullptr, u8"小说名称"},
        {VK_TAB, {VK_CONTROL}, 2, "ReloadSongList", u8""},
        {VK_TAB, {VK_CONTROL}, 3, nullptr, u8"地址框"},
        {VK_TAB, {VK_CONTROL}, 4, "HelpPageStep", u8"说明夹"},
        {VK_TAB, {VK_CONTROL}, 0, nullptr, u8"按钮_开始码字"},
        {VK_TAB, {VK_CONTROL, VK_SHIFT}, 4, "HelpPageStep", u8"说明夹"},
        {VK_PRIOR, {VK_CONTROL}, 3, nullptr, u8"地址框"},
        {VK_NEXT, {VK_CONTROL}, 4, "HelpPageStep", u8"说明夹"},
    };
    // From a box on a page too: the keys are the window's, wherever the focus is.
    click(u8"按钮_码字");
    // Starting from a control inside a page shows the keys work wherever the focus is.
    main().control(u8"按钮_开始码字").focus();
    for (const Case& c : cases) {
        steps.clear();
        pressKey(c.key, c.held);
        EXPECT_EQ(main().control(u8"选择夹1").currentPage(), c.page);
        EXPECT_EQ(steps, c.step ? std::vector<std::string>{c.step} : std::vector<std::string>{}) << c.page;
        if (!c.focus.empty()) {
            EXPECT_EQ(focusedName(main()), c.focus) << c.page;
        }
    }
}

TEST_F(AppKeyboardTest, TheKeyboardGoesFromTheNameThroughTheListIntoTheTextAndTabThereIsText) {
    open();
    EXPECT_EQ(focusedName(w()), u8"名称") << "the window opens ready for the chapter's name";
    EXPECT_EQ(tabWalk(w(), 4), (Names{u8"新增章节", u8"删除选中", u8"目录框", u8"内容"}));
    // Into the text its whole text is selected (its own rule); from the end, Tab indents.
    setText(u8"内容", L"第一段");
    caretAt(u8"内容", 3);
    pressKey(VK_TAB);
    EXPECT_EQ(text(u8"内容"), L"第一段\t");
    EXPECT_EQ(focusedName(w()), u8"内容");
    // Ctrl+Tab leaves the text forward, Shift+Tab back; neither types anything.
    pressKey(VK_TAB, {VK_CONTROL});
    EXPECT_EQ(focusedName(w()), u8"字体设置");
    EXPECT_EQ(tabWalk(w(), 8), (Names{u8"背景颜色", u8"文本颜色", u8"字数规则", u8"设定目标", u8"写作日历", u8"码字最小化",
                                      u8"码字关闭", u8"名称"}));
    SetFocus(h(u8"内容"));
    // Position 4 is just after the Tab inserted earlier into 第一段.
    caretAt(u8"内容", 4);
    pressKey(VK_TAB, {VK_SHIFT});
    EXPECT_EQ(focusedName(w()), u8"目录框");
    EXPECT_EQ(text(u8"内容"), L"第一段\t");
    // Enter on 新章 makes a chapter as the click does, and the name box has the focus again.
    setText(u8"名称", L"第一章");
    // The chapter count is read from the 目录框 list box with LB_GETCOUNT, before and after Enter.
    const int before = chapters();
    SetFocus(h(u8"新增章节"));
    pressKey(VK_RETURN);
    EXPECT_EQ(chapters(), before + 1);
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(focusedName(w()), u8"名称");
}


TEST_F(AppKeyboardTest, ScreenReadersHearTheLabelOfABoxAndTheTextOfAPicture) {
    start();
    struct Case {
        std::u8string_view control;
        std::wstring name;
        long role;  // 0: whatever the system's own object says
    };
    const Case mainCases[] = {
        {u8"按钮_码字", L"码字", ROLE_SYSTEM_PUSHBUTTON},
        {u8"按钮_开始码字", L"开始码字", ROLE_SYSTEM_PUSHBUTTON},
        {u8"按钮_关闭", L"关闭", ROLE_SYSTEM_PUSHBUTTON},
        {u8"小说名称", L"小说名称", 0},
        {u8"起因", L"起因", 0},
        {u8"编辑框2", L"本机的 Penloom 主程序", 0},
    };
    for (const Case& c : mainCases) {
        const auto [name, role] = heard(main().control(c.control).hwnd());
        EXPECT_EQ(name, c.name) << reinterpret_cast<const char*>(c.control.data());
        if (c.role) {
            EXPECT_EQ(role, c.role) << reinterpret_cast<const char*>(c.control.data());
        }
    }
    // The main window is destroyed and the program released before open() builds a new Penloom, so
    // the writing window is checked without it.
    main().requestDestroy();
    pumpUntil([&] { return !main().alive(); });
    app.reset();
    open();
    const Case writingCases[] = {
        {u8"名称", L"章节名称", 0},
        {u8"内容", L"章节内容", 0},
        {u8"背景颜色", L"背景颜色", ROLE_SYSTEM_PUSHBUTTON},
        {u8"文本颜色", L"文本颜色", ROLE_SYSTEM_PUSHBUTTON},
        {u8"码字关闭", L"关闭", ROLE_SYSTEM_PUSHBUTTON},
    };
    for (const Case& c : writingCases) {
        const auto [name, role] = heard(h(c.control));
        EXPECT_EQ(name, c.name) << reinterpret_cast<const char*>(c.control.data());
        if (c.role) {
            EXPECT_EQ(role, c.role) << reinterpret_cast<const char*>(c.control.data());
        }
    }
}

TEST_F(AppKeyboardTest, ComingBackToTheWritingWindowKeepsTheCaretWhereItWasNotTheWholeChapterSelected) {
    open();
    SetForegroundWindow(w().hwnd());
    pumpFor(20);
    setText(u8"内容", L"第一段正文");
    SetFocus(h(u8"内容"));
    caretAt(u8"内容", 2);
    // A box over the window takes the activation and gives it back, as any message box does.
    rt::Win32Ui boxUi;
    (void)boxUi.messageBox("ok", "", 0);
    pumpFor(50);
    ASSERT_EQ(focusedName(w()), u8"内容");
    DWORD s = 0, e = 0;
    // 2 and 2 mean a caret with no selection at the same place it had before the box.
    SendMessageW(h(u8"内容"), EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    EXPECT_EQ(s, 2u);
    EXPECT_EQ(e, 2u);
    // Moving in with the keyboard still selects everything, as the editor's own rule says.
    SetFocus(h(u8"目录框"));
    pressKey(VK_TAB);
    SendMessageW(h(u8"内容"), EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    // 0 to 5 covers all five characters of 第一段正文.
    EXPECT_EQ(s, 0u);
    EXPECT_EQ(e, 5u);
}

TEST_F(AppKeyboardTest, AfterTheWritingWindowClosesWithItsBackupBoxTheMainWindowHasTheKeyboard) {
    // These folders are created before start, so closing the writing window can make its copy and
    // backup.
    for (auto f : {L"自动保存", L"自动保存备份", L"小说文件备份", L"小说文件"}) fs::create_directories(dir.path() / f);
    start();
    click(u8"按钮_开始码字");
    ASSERT_NE(app->writingWindow(), nullptr);
    SetForegroundWindow(w().hwnd());
    pumpFor(50);
    SetFocus(w().control(u8"码字关闭").hwnd());
    // Enter on 关闭: the copy, the backup and its box; the box answered, the writing window gone.
    pressKey(VK_RETURN);
    // Waits up to 5000 ms for either the program to drop its writing window or the window to stop
    // being alive.
    ASSERT_TRUE(pumpUntil([&] { return !app->writingWindow() || !w().alive(); }, 5000));
    pumpFor(50);
    EXPECT_FALSE(boxes.boxes().empty()) << "the backup was confirmed";
    EXPECT_EQ(GetActiveWindow(), main().hwnd()) << "keys go somewhere";
    EXPECT_FALSE(focusedName(main()).empty());
    steps.clear();
    pressKey(VK_TAB, {VK_CONTROL});
    // Ctrl+Tab changing the page to 1 proves the main window receives keys after the writing
    // window is gone.
    EXPECT_EQ(main().control(u8"选择夹1").currentPage(), 1);
}

TEST_F(AppKeyboardTest, AnEnterThatAnsweredABoxBreaksNoLineInTheChapterWhenItComesUpThere) {
    open();
    SetForegroundWindow(w().hwnd());
    pumpFor(20);
    setText(u8"内容", L"第一段");
    SetFocus(h(u8"内容"));
    caretAt(u8"内容", 3);
    // The box took Enter's press and went; its release reaches the editor, which has the focus again.
    PostMessageW(h(u8"内容"), WM_KEYUP, VK_RETURN, static_cast<LPARAM>(0xC01C0001u));
    pumpFor(20);
    EXPECT_EQ(text(u8"内容"), L"第一段");
    // A whole Enter typed in the editor still breaks the paragraph as it always has.
    pressKey(VK_RETURN);
    EXPECT_NE(text(u8"内容"), L"第一段");
    EXPECT_TRUE(text(u8"内容").starts_with(L"第一段\r\n"));
}

}  // namespace
