// The window and message-box services every window relies on, on a small window of the test's own.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "runtime/text.hpp"
#include "runtime/win/services.hpp"
#include "runtime/win/system.hpp"
#include "runtime/win/window.hpp"
#include "support.hpp"

using namespace testing_win;

namespace {

// Drives the runtime's window, control, timer and message-box wrappers through real Win32 windows
// on the test thread. Each test sends window messages straight to the controls and pumps the loop
// until a condition holds. A test builds an rt::Window from a WindowDef whose ControlDefs are
// looked up by name, registers handlers with on, onKey, onCreated and the like before create or
// runModal, and then checks the result through both the wrappers and raw Win32 calls. The fixture
// counts the runtime's reports that its last window is gone and scripts the answer of every
// message box shown. kControls gives the shared form an edit box, a button and a timer with period
// 0, so the timer stays idle until a test sets a period.
const rt::ControlDef kControls[] = {
    {.kind = rt::Kind::Edit, .name = u8"编辑框1", .x = 10, .y = 10, .w = 200, .h = 24},
    {.kind = rt::Kind::Button, .name = u8"按钮1", .x = 10, .y = 40, .w = 80, .h = 24, .text = u8"确定"},
    {.kind = rt::Kind::Timer, .name = u8"时钟1", .timerPeriod = 0},
};
// The shared form has a 300 by 120 design size and a caption bar; most tests build their own
// Window from it.
const rt::WindowDef kForm{.name = u8"测试窗口", .title = u8"测试窗口", .w = 300, .h = 120, .captionBar = true,
                          .controls = kControls};

class RuntimeTest : public ::testing::Test {
protected:
    // The handler captures this, so it counts into the running test's fixture; TearDown installs
    // an empty handler because the fixture, and with it the captured pointer, is destroyed after
    // each test.
    void SetUp() override { rt::setLastWindowGoneHandler([this] { ++gone; }); }
    void TearDown() override { rt::setLastWindowGoneHandler({}); }
    // Counts the runtime's reports that its last window went; tests that check it several times
    // reset it to 0 first.
    int gone = 0;
    // As the tests use it, this records the text and caption of each box shown and answers it with
    // the button last given to setButton.
    MessageBoxResponder boxes;
};

TEST_F(RuntimeTest, MessageBoxFlagsAndAnswers) {
    struct Case {
        int flags;
        int button;
        int answer;
    };
    // Each case pairs a flags value with the scripted button and the expected answer constant; the
    // same button must give the same answer across the different flags.
    const Case cases[] = {{0, IDOK, rt::kAnswerOk},       {48, IDOK, rt::kAnswerOk},  {49, IDOK, rt::kAnswerOk},
                          {49, IDCANCEL, rt::kAnswerCancel}, {52, IDYES, rt::kAnswerYes}, {52, IDNO, rt::kAnswerNo}};
    rt::Win32Ui ui;
    for (const auto& c : cases) {
        boxes.setButton(c.button);
        // The text and caption go in as GBK; the recorded wide strings checked below show that
        // messageBox converts them to UTF-16 before the box appears.
        EXPECT_EQ(ui.messageBox(rt::gbk(u8"正文"), rt::gbk(u8"标题"), c.flags), c.answer) << c.flags << "/" << c.button;
    }
    // One recorded box per case shows that no call skipped its box or showed a second one.
    ASSERT_EQ(boxes.boxes().size(), std::size(cases));
    EXPECT_EQ(boxes.boxes()[0].text, L"正文");
    EXPECT_EQ(boxes.boxes()[0].caption, L"标题");
    // A box whose caption is left empty must get the runtime's own default caption.
    boxes.setButton(IDOK);
    (void)ui.messageBox(rt::gbk(u8"无标题"), "", 0);
    EXPECT_EQ(boxes.boxes().back().caption, L"信息：") << "the default caption";
}

TEST_F(RuntimeTest, CreatedRunsBeforeInputAndDestroyComesAfterTheAboutToBeDestroyedEvent) {
    rt::Window w(kForm);
    std::vector<std::string> events;
    // The created handler runs while the window is still disabled and hidden, so no input can
    // reach a half-filled form; create then shows and enables it, as the two checks after it
    // confirm.
    w.onCreated([&] {
        events.push_back(IsWindowEnabled(w.hwnd()) ? "created-enabled" : "created-disabled");
        events.push_back(IsWindowVisible(w.hwnd()) ? "created-visible" : "created-hidden");
    });
    // The destroying handler runs while the window still exists, so it can still read its
    // controls.
    w.onDestroying([&] { events.push_back(w.alive() ? "destroying-alive" : "destroying-gone"); });
    w.create();
    EXPECT_TRUE(w.visible());
    EXPECT_TRUE(w.enabled());
    // requestDestroy only queues the destruction; the window lives on until the message loop runs
    // again, which pumpUntil supplies.
    w.requestDestroy();
    EXPECT_TRUE(w.alive()) << "carried out on return to the loop";
    ASSERT_TRUE(pumpUntil([&] { return !w.alive(); }));
    EXPECT_EQ(events, (std::vector<std::string>{"created-disabled", "created-hidden", "destroying-alive"}));
    // Destroying the only window with no hold in place fires the last-window-gone handler exactly
    // once.
    EXPECT_EQ(gone, 1);
}

TEST_F(RuntimeTest, TheLastWindowGoingUnderAHoldEndsTheProgramOnlyWhenTheLastHoldGoes) {
    struct Case {
        const char* what;
        bool openAnother;  // a window opened before the holds go keeps the program running
        // The value gone must reach once both holds are released: 1 when the last window went
        // while held, 0 when another window was opened before the release.
        int endsAfterRelease;
    };
    const Case cases[] = {{"last window gone inside two holds", false, 1}, {"a new window opened meanwhile", true, 0}};
    for (const auto& c : cases) {
        gone = 0;
        // Declared outside the block of the holds, so the second window outlives them and is
        // destroyed separately afterwards.
        std::optional<rt::Window> other;
        {
            rt::Window w(kForm);
            w.create();
            // Holds nest: a last window vanishing under them only marks the end, which fires when
            // the outermost hold is released, here at the closing brace of this block.
            rt::ProgramHold outer;
            {
                rt::ProgramHold inner;
                w.requestDestroy();
                ASSERT_TRUE(pumpUntil([&] { return !w.alive(); }));
                // The inner hold still stands, so nothing fires even though no window is alive.
                EXPECT_EQ(gone, 0) << c.what;
            }
            EXPECT_EQ(gone, 0) << c.what << ": the outer hold still stands";
            // A window opened while the outer hold stands is alive at release time, so the release
            // must not report the end.
            if (c.openAnother) {
                other.emplace(kForm);
                other->create();
            }
        }
        // The first case reaches 1 as the outer hold goes; the second stays 0 because other is
        // still alive.
        EXPECT_EQ(gone, c.endsAfterRelease) << c.what;
        if (other) {
            other->requestDestroy();
            ASSERT_TRUE(pumpUntil([&] { return !other->alive(); }));
            EXPECT_EQ(gone, 1) << c.what << ": its own end later";
        }
    }
    // With no hold the end comes at once, as before.
    gone = 0;
    rt::Window w(kForm);
    w.create();
    w.requestDestroy();
    ASSERT_TRUE(pumpUntil([&] { return !w.alive(); }));
    EXPECT_EQ(gone, 1);
}

TEST_F(RuntimeTest, CanBeClosedHandlerKeepsTheWindow) {
    rt::Window w(kForm);
    bool allow = false;
    // The can-close handler is asked on WM_CLOSE; returning false keeps the window.
    w.onCanClose([&] { return allow; });
    w.create();
    SendMessageW(w.hwnd(), WM_CLOSE, 0, 0);
    // Pumping for a while lets any queued destruction run, so alive afterwards means the close was
    // refused and not merely deferred.
    pumpFor(50);
    EXPECT_TRUE(w.alive());
    allow = true;
    // The same message, now allowed: the window goes once the loop runs.
    SendMessageW(w.hwnd(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(pumpUntil([&] { return !w.alive(); }));
}

TEST_F(RuntimeTest, StateReadsAndWritesOnlyWhileVisible) {
    rt::Window w(kForm);
    w.create();
    // A freshly created window reads 0; a maximised window reads 3, as the maximised-start test
    // also expects.
    EXPECT_EQ(w.state(), 0);
    w.setState(3);
    EXPECT_EQ(w.state(), 3);
    w.setState(2);
    EXPECT_EQ(w.state(), 2);
    w.setState(0);
    EXPECT_EQ(w.state(), 0);
    w.setVisible(false);
    w.setState(2);  // not applied while hidden
    EXPECT_EQ(w.state(), 0);
    w.setVisible(true);
    // Showing the window again does not apply the value set while hidden: the state stays 0 and
    // the window is not minimised.
    EXPECT_EQ(w.state(), 0);
    EXPECT_FALSE(IsIconic(w.hwnd()));
}

TEST_F(RuntimeTest, AWindowThatStartsMaximisedHasItsFinalSizeWhenItsCreatedHandlerRuns) {
    // What the handler lays out and fills stays as it is: a later change of size would wrap a long text again.
    const rt::WindowDef form{.name = u8"最大化窗口", .title = u8"最大化窗口", .w = 300, .h = 120, .captionBar = true,
                             .resizable = true, .controls = kControls, .startMaximised = true};
    rt::Window w(form);
    bool zoomed = false;
    RECT atCreated{};
    // Records, at the moment the created handler runs, whether the window is already maximised and
    // its client size at that point.
    w.onCreated([&] {
        zoomed = IsZoomed(w.hwnd());
        GetClientRect(w.hwnd(), &atCreated);
    });
    w.create();
    EXPECT_TRUE(zoomed);
    EXPECT_EQ(w.state(), 3);
    RECT shown{};
    GetClientRect(w.hwnd(), &shown);
    // Equal client sizes at creation and after create returns show that the maximise happened
    // before the handler ran, not after it.
    EXPECT_EQ(atCreated.right, shown.right);
    EXPECT_EQ(atCreated.bottom, shown.bottom);
    // The restore command is sent synchronously; afterwards the client area is the design size
    // passed through w.scale.
    SendMessageW(w.hwnd(), WM_SYSCOMMAND, SC_RESTORE, 0);
    GetClientRect(w.hwnd(), &shown);
    EXPECT_EQ(shown.right, w.scale(300)) << "it restores to its designed size";
    EXPECT_EQ(shown.bottom, w.scale(120));
}

TEST_F(RuntimeTest, TimersTickInsideAMessageBoxAndPeriodZeroStops) {
    rt::Window w(kForm);
    int ticks = 0, ticksWhenBoxOpened = -1;
    w.on(u8"时钟1", rt::Event::Tick, [&] { ++ticks; });
    w.create();
    // The timer starts with period 0 from kControls; period 1 keeps it ticking while any message
    // loop runs, including the box's.
    auto& timer = w.control(u8"时钟1");
    timer.setTimerPeriod(1);
    // The box stays until its scripted answer; ticks go on in its nested loop meanwhile.
    boxes.setButton(IDOK);
    // The snapshot is taken just before the box opens; nothing else pumps messages until
    // messageBox returns, so any later count came from the box's own loop.
    ticksWhenBoxOpened = ticks;
    rt::Win32Ui ui;
    (void)ui.messageBox("x", "", 0);
    EXPECT_GT(ticks, ticksWhenBoxOpened);
    // The ticks keep coming in the ordinary loop after the box is gone.
    ASSERT_TRUE(pumpUntil([&] { return ticks > ticksWhenBoxOpened + 3; }));
    timer.setTimerPeriod(0);
    // A short pump first drains any tick already pending when the period went to 0, so stopped is
    // read after the last one.
    pumpFor(30);
    int stopped = ticks;
    pumpFor(100);
    EXPECT_EQ(ticks, stopped);
}

TEST_F(RuntimeTest, KeyEventsCarryTheModifierSum) {
    rt::Window w(kForm);
    std::vector<std::pair<int, int>> keys;
    w.onKey(u8"编辑框1", rt::Event::KeyUp, [&](rt::KeyInfo k) { keys.emplace_back(k.key, k.modifiers); });
    w.create();
    HWND edit = w.control(u8"编辑框1").hwnd();
    // Each press marks the chosen modifiers as down (high bit 0x80) in the thread's key state,
    // sends the key down and up straight to the edit box, and then clears the state so later
    // presses and tests see no key held.
    auto pressWith = [&](std::initializer_list<int> mods, int key) {
        BYTE state[256] = {};
        for (int m : mods) state[m] = 0x80;
        SetKeyboardState(state);
        SendMessageW(edit, WM_KEYDOWN, static_cast<WPARAM>(key), 0);
        // The key-up lParam has repeat count 1 and bits 30 and 31 set, as a real release carries.
        SendMessageW(edit, WM_KEYUP, static_cast<WPARAM>(key), 0xC0000001);
        BYTE none[256] = {};
        SetKeyboardState(none);
    };
    pressWith({}, 13);
    pressWith({VK_CONTROL}, 'A');
    pressWith({VK_CONTROL, VK_SHIFT}, 'A');
    pressWith({VK_CONTROL, VK_SHIFT, VK_MENU}, 'A');
    // The modifier sum adds 1 for Ctrl, 2 for Shift and 4 for Alt (VK_MENU): Ctrl+Shift+A gives 65
    // with 3, all three give 7, and Enter alone gives 13 with 0.
    EXPECT_EQ(keys, (std::vector<std::pair<int, int>>{{13, 0}, {65, 1}, {65, 3}, {65, 7}}));
}

TEST_F(RuntimeTest, FocusEventsOfEditBoxesAndEnterInASingleLineBox) {
    rt::Window w(kForm);
    std::vector<std::string> events;
    w.on(u8"编辑框1", rt::Event::FocusGained, [&] { events.push_back("gained"); });
    w.on(u8"编辑框1", rt::Event::FocusLost, [&] { events.push_back("lost"); });
    w.onKey(u8"编辑框1", rt::Event::KeyUp, [&](rt::KeyInfo k) { events.push_back("up " + std::to_string(k.key)); });
    w.create();
    HWND edit = w.control(u8"编辑框1").hwnd();
    // Giving the box the focus fires FocusGained.
    SetFocus(edit);
    // Types one character so that the text check at the end can tell whether the Enter added
    // anything.
    SendMessageW(edit, WM_CHAR, 'a', 1);
    SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 0x001C0001);
    SendMessageW(edit, WM_CHAR, '\r', 0x001C0001);
    SendMessageW(edit, WM_KEYUP, VK_RETURN, static_cast<LPARAM>(0xC01C0001u));
    SetFocus(w.control(u8"按钮1").hwnd());
    // Enter's down, character and up all reach the box, yet only the key-up is reported, with code
    // 13; moving the focus to the button then fires FocusLost.
    EXPECT_EQ(events, (std::vector<std::string>{"gained", "up 13", "lost"}));
    EXPECT_EQ(w.control(u8"编辑框1").text(), "a") << "Enter is no character of a single-line box";
}

TEST_F(RuntimeTest, APageThatGoesTakesTheKeyboardFocusWithIt) {
    // Both edit boxes share a position but lie on different pages of the tab control, so only one
    // is shown at a time.
    const rt::ControlDef controls[] = {
        {.kind = rt::Kind::PageControl, .name = u8"选择夹1", .x = 0, .y = 0, .w = 300, .h = 120, .text = u8"1|2"},
        {.kind = rt::Kind::Edit, .name = u8"编辑框1", .x = 10, .y = 10, .w = 200, .h = 24, .parent = u8"选择夹1", .page = 0},
        {.kind = rt::Kind::Edit, .name = u8"编辑框2", .x = 10, .y = 10, .w = 200, .h = 24, .parent = u8"选择夹1", .page = 1},
    };
    const rt::WindowDef form{.name = u8"分页窗口", .title = u8"分页窗口", .w = 300, .h = 120, .captionBar = true,
                             .controls = controls};
    rt::Window w(form);
    int lost = 0;
    w.on(u8"编辑框1", rt::Event::FocusLost, [&] { ++lost; });
    w.create();
    auto& pages = w.control(u8"选择夹1");
    HWND first = w.control(u8"编辑框1").hwnd();
    SetFocus(first);
    // Selecting the page already shown moves nothing and fires no focus event.
    pages.setCurrentPage(0);
    EXPECT_EQ(GetFocus(), first) << "the page that stays keeps it";
    EXPECT_EQ(lost, 0);
    // Switching pages hides the focused box, so the focus leaves it and its FocusLost fires once.
    pages.setCurrentPage(1);
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(GetFocus(), pages.hwnd()) << "the tabs, where the keyboard can choose the page again";
    // A character sent to whatever now has the focus must not reach the hidden box.
    SendMessageW(GetFocus(), WM_CHAR, 'x', 1);
    EXPECT_EQ(w.control(u8"编辑框1").text(), "");
}

TEST_F(RuntimeTest, ControlTextsRoundTripAsGbk) {
    rt::Window w(kForm);
    w.create();
    auto& edit = w.control(u8"编辑框1");
    // The text mixes Chinese, an ideographic space and ASCII, so a conversion that dropped or
    // altered any of them would show in the comparison.
    const std::string text = rt::gbk(u8"第一章　风起 abc");
    edit.setText(text);
    EXPECT_EQ(edit.text(), text);
    // A text given in the definition reads back in the same GBK form.
    EXPECT_EQ(w.control(u8"按钮1").text(), rt::gbk(u8"确定"));
}

TEST_F(RuntimeTest, ModalWindowReturnsOnceDestroyed) {
    rt::Window w(kForm);
    int ticks = 0;
    w.on(u8"时钟1", rt::Event::Tick, [&] {
        if (++ticks == 3) w.requestDestroy();
    });
    // runModal creates the window itself, so the timer is started from the created handler; on the
    // third tick the window asks to be destroyed.
    w.onCreated([&] { w.control(u8"时钟1").setTimerPeriod(1); });
    w.runModal();
    EXPECT_FALSE(w.alive());
    // Exactly 3 means no tick reached the handler after the destroy request and before runModal
    // returned.
    EXPECT_EQ(ticks, 3);
}

// Picture buttons and colour pickers press like push buttons: a mouse press acts only when released over
// the control, a lost capture cancels it, BM_CLICK (enabled only), Space and Enter act at once.
TEST_F(RuntimeTest, OwnClickableControlsActOnlyOnACompletedPress) {
    const rt::ControlDef controls[] = {
        {.kind = rt::Kind::PictureButton, .name = u8"图形按钮1", .x = 10, .y = 10, .w = 60, .h = 30},
        {.kind = rt::Kind::ColourPicker, .name = u8"颜色选择器1", .x = 80, .y = 10, .w = 60, .h = 30},
    };
    const rt::WindowDef form{.name = u8"按钮窗口", .title = u8"按钮窗口", .w = 200, .h = 80, .captionBar = true,
                             .controls = controls};
    rt::Window w(form);
    int clicks = 0;
    w.on(u8"图形按钮1", rt::Event::Clicked, [&] { ++clicks; });
    w.create();
    // Every colour dialog the picker opens is answered with Cancel, and seen counts the dialogs;
    // that count is how the picker's acting is measured.
    DialogDriver colourDialogs([](HWND dlg) { pressButton(dlg, IDCANCEL); });

    // Point 5,5 lies inside both 60 by 30 controls; x 500 lies outside them.
    const LPARAM inside = MAKELPARAM(5, 5), outside = MAKELPARAM(500, 5);
    struct Step {
        UINT msg;  // 0: the capture is taken away (another window takes the mouse)
        WPARAM wp;
        LPARAM lp;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        bool enabled;
        // How often the control must act: a Clicked event for the picture button, an opened dialog
        // for the colour picker.
        int acts;
    };
    // In the double-click case, the button-down of the double click counts as a second press, so
    // its release gives the second act.
    const Case cases[] = {
        {"press and release over it", {{WM_LBUTTONDOWN, MK_LBUTTON, inside}, {WM_LBUTTONUP, 0, inside}}, true, 1},
        {"released elsewhere", {{WM_LBUTTONDOWN, MK_LBUTTON, inside}, {WM_LBUTTONUP, 0, outside}}, true, 0},
        {"release without a press", {{WM_LBUTTONUP, 0, inside}}, true, 0},
        {"capture lost while pressed",
         {{WM_LBUTTONDOWN, MK_LBUTTON, inside}, {0, 0, 0}, {WM_LBUTTONUP, 0, inside}}, true, 0},
        {"double click",
         {{WM_LBUTTONDOWN, MK_LBUTTON, inside}, {WM_LBUTTONUP, 0, inside}, {WM_LBUTTONDBLCLK, MK_LBUTTON, inside},
          {WM_LBUTTONUP, 0, inside}},
         true, 2},
        // Enter is the message loop's (it sends BM_CLICK); a Space that went down elsewhere presses nothing.
        {"Space pressed and released, a lone Space release, Enter and another key",
         {{WM_KEYDOWN, VK_SPACE, 1},
          {WM_KEYUP, VK_SPACE, 0xC0000001},
          {WM_KEYUP, VK_SPACE, 0xC0000001},
          {WM_KEYDOWN, VK_RETURN, 1},
          {WM_KEYUP, VK_RETURN, 0xC0000001},
          {WM_KEYUP, 'A', 0}},
         true, 1},
        {"Space released after the focus went", {{WM_KEYDOWN, VK_SPACE, 1}, {WM_KILLFOCUS, 0, 0}, {WM_KEYUP, VK_SPACE, 0}}, true, 0},
        {"BM_CLICK", {{BM_CLICK, 0, 0}}, true, 1},
        {"BM_CLICK while disabled", {{BM_CLICK, 0, 0}}, false, 0},
    };
    // Each case runs on both controls with fresh counters. The control is enabled or disabled to
    // suit the case, and then enabled again so the next case starts from an enabled control.
    for (const auto& c : cases) {
        for (const char8_t* name : {u8"图形按钮1", u8"颜色选择器1"}) {
            HWND h = w.control(name).hwnd();
            EnableWindow(h, c.enabled);
            clicks = 0;
            colourDialogs.seen = 0;
            for (const auto& step : c.steps) {
                // ReleaseCapture takes the mouse away from the pressed control, as another window
                // grabbing the mouse would.
                if (step.msg == 0) ReleaseCapture();
                else SendMessageW(h, step.msg, step.wp, step.lp);
            }
            EnableWindow(h, TRUE);
            // Going through u8string_view compares the characters, not the addresses of the two
            // literals.
            const int acts = name == std::u8string_view(u8"图形按钮1") ? clicks : colourDialogs.seen;
            // The name is turned into a narrow string only so gtest can print it in the failure
            // message.
            EXPECT_EQ(acts, c.acts) << c.what << " on " << rt::toUtf8(rt::gbk(name));
            // No case may leave the control holding the mouse capture.
            EXPECT_NE(GetCapture(), h) << c.what << ": the mouse is let go";
        }
    }
}

// A one-shot timer stops before its handler runs; starting it again during its period begins the period anew.
TEST_F(RuntimeTest, OneShotTimerTicksOnceAndStartsAgainFromTheBeginning) {
    // oneShot with no period: the timer does not run until a period is set.
    const rt::ControlDef controls[] = {{.kind = rt::Kind::Timer, .name = u8"时钟_一次", .oneShot = true}};
    const rt::WindowDef form{.name = u8"定时窗口", .title = u8"定时窗口", .w = 200, .h = 80, .captionBar = true,
                             .controls = controls};
    rt::Window w(form);
    int ticks = 0, periodInHandler = -1;
    w.on(u8"时钟_一次", rt::Event::Tick, [&] {
        ++ticks;
        periodInHandler = w.control(u8"时钟_一次").timerPeriod();
    });
    w.create();
    auto& timer = w.control(u8"时钟_一次");
    EXPECT_EQ(timer.timerPeriod(), 0) << "no period in the definition: not running";
    timer.setTimerPeriod(50);
    timer.setTimerPeriod(50);  // again before it ticked: still one tick
    // Waits for the first tick, then pumps for 300, six times the period, to show that no second
    // tick comes.
    ASSERT_TRUE(pumpUntil([&] { return ticks > 0; }));
    pumpFor(300);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(periodInHandler, 0) << "stopped before the handler ran";
    EXPECT_EQ(timer.timerPeriod(), 0);
    // A new period starts the stopped timer again for exactly one more tick.
    timer.setTimerPeriod(20);
    ASSERT_TRUE(pumpUntil([&] { return ticks == 2; }));
    pumpFor(200);
    EXPECT_EQ(ticks, 2);
}

// Read-only text boxes show their text with a scroll bar and take no typing; a page control lies on a page
// of another; a button with the hand pointer is a link; a label with it acts as the left button goes down.
TEST_F(RuntimeTest, ReadOnlyBoxesNestedPagesLinksAndPressableLabels) {
    // 选择夹2 lies on page 1 of 选择夹1. The read-only box and the link sit on page 0 of 选择夹2, and both
    // labels sit on its page 1.
    const rt::ControlDef controls[] = {
        {.kind = rt::Kind::PageControl, .name = u8"选择夹1", .x = 0, .y = 0, .w = 400, .h = 260, .text = u8"一|二"},
        {.kind = rt::Kind::PageControl, .name = u8"选择夹2", .x = 10, .y = 10, .w = 360, .h = 200, .text = u8"甲|乙",
         .parent = u8"选择夹1", .page = 1},
        {.kind = rt::Kind::MultiLineEdit, .name = u8"说明", .x = 4, .y = 4, .w = 300, .h = 120, .text = u8"第一行\r\n第二行",
         .parent = u8"选择夹2", .page = 0, .readOnly = true},
        {.kind = rt::Kind::Button, .name = u8"链接", .x = 20, .y = 40, .w = 100, .h = 16, .text = u8"点击这里",
         .parent = u8"选择夹2", .page = 0, .background = RGB(255, 255, 255), .handCursor = true},
        {.kind = rt::Kind::TransparentLabel, .name = u8"标签链接", .x = 4, .y = 4, .w = 200, .h = 16, .text = u8"论坛",
         .parent = u8"选择夹2", .page = 1, .handCursor = true},
        {.kind = rt::Kind::TransparentLabel, .name = u8"标签", .x = 4, .y = 30, .w = 200, .h = 16, .text = u8"说明文字",
         .parent = u8"选择夹2", .page = 1},
    };
    const rt::WindowDef form{.name = u8"嵌套窗口", .title = u8"嵌套窗口", .w = 400, .h = 260, .captionBar = true,
                             .controls = controls};
    rt::Window w(form);
    int linkClicks = 0, labelClicks = 0, innerChanges = 0;
    w.on(u8"链接", rt::Event::Clicked, [&] { ++linkClicks; });
    w.on(u8"标签链接", rt::Event::Clicked, [&] { ++labelClicks; });
    w.on(u8"选择夹2", rt::Event::SelectionChanged, [&] { ++innerChanges; });
    w.create();

    HWND box = w.control(u8"说明").hwnd();
    // The read-only box must have ES_READONLY and a vertical scroll bar, and no ES_WANTRETURN.
    const LONG style = GetWindowLongW(box, GWL_STYLE);
    EXPECT_TRUE(style & ES_READONLY);
    EXPECT_TRUE(style & WS_VSCROLL);
    EXPECT_FALSE(style & ES_WANTRETURN);
    SendMessageW(box, WM_CHAR, 'x', 1);
    // Neither a letter nor Return changes the text; the two lines read back unchanged.
    SendMessageW(box, WM_CHAR, VK_RETURN, 1);
    EXPECT_EQ(w.control(u8"说明").text(), rt::gbk(u8"第一行\r\n第二行")) << "typing changes nothing";
    // It keeps the paper of a text box, not the page's colour.
    HDC dc = GetDC(box);
    // Read-only edit boxes ask for colours with WM_CTLCOLORSTATIC, the message labels use too, so
    // the window's handler must tell them apart; its answer is read back from the background
    // colour it leaves on the DC.
    SendMessageW(w.hwnd(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(box));
    EXPECT_EQ(GetBkColor(dc), GetSysColor(COLOR_WINDOW));
    ReleaseDC(box, dc);

    // The inner page control lives on page 1 of the outer one and switches its own pages by its tabs.
    auto& outer = w.control(u8"选择夹1");
    auto& inner = w.control(u8"选择夹2");
    // The outer control starts on page 0, so the inner control on page 1 is hidden.
    EXPECT_FALSE(IsWindowVisible(inner.hwnd()));
    outer.setCurrentPage(1);
    EXPECT_TRUE(IsWindowVisible(inner.hwnd()));
    EXPECT_TRUE(IsWindowVisible(box));
    EXPECT_FALSE(IsWindowVisible(w.control(u8"标签链接").hwnd()));
    // TCM_SETCURSEL sends no TCN_SELCHANGE, so the test sends the parent the notification that a
    // tab click would produce.
    SendMessageW(inner.hwnd(), TCM_SETCURSEL, 1, 0);
    NMHDR nm{inner.hwnd(), static_cast<UINT_PTR>(GetDlgCtrlID(inner.hwnd())), static_cast<UINT>(TCN_SELCHANGE)};
    SendMessageW(GetParent(inner.hwnd()), WM_NOTIFY, nm.idFrom, reinterpret_cast<LPARAM>(&nm));
    EXPECT_EQ(innerChanges, 1);
    EXPECT_EQ(inner.currentPage(), 1);
    // The inner switch hides the box on its page 0 and shows the label on its page 1.
    EXPECT_FALSE(IsWindowVisible(box));
    EXPECT_TRUE(IsWindowVisible(w.control(u8"标签链接").hwnd()));
    EXPECT_EQ(outer.currentPage(), 1) << "the outer page control stays where it was";

    // The link: a push button's behaviour, the hand pointer.
    HWND link = w.control(u8"链接").hwnd();
    // BM_CLICK acts at once and gives the first click; the button-down alone adds nothing until
    // its release.
    SendMessageW(link, BM_CLICK, 0, 0);
    SendMessageW(link, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(linkClicks, 1) << "acts when released, like a button";
    SendMessageW(link, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(linkClicks, 2);
    EXPECT_EQ(w.control(u8"链接").text(), rt::gbk(u8"点击这里"));

    // The labels: with the hand pointer the press acts and the mouse finds it; without, the mouse goes through.
    HWND pressable = w.control(u8"标签链接").hwnd(), plain = w.control(u8"标签").hwnd();
    // HTTRANSPARENT lets mouse messages pass to the window below; HTCLIENT keeps them for the
    // label.
    EXPECT_EQ(SendMessageW(pressable, WM_NCHITTEST, 0, 0), HTCLIENT);
    EXPECT_EQ(SendMessageW(plain, WM_NCHITTEST, 0, 0), HTTRANSPARENT);
    // The pressable label acts as the button goes down, unlike the link, which waits for the
    // release.
    SendMessageW(pressable, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    EXPECT_EQ(labelClicks, 1);
    SendMessageW(pressable, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    EXPECT_EQ(labelClicks, 1) << "the release adds nothing";
    for (HWND h : {link, pressable}) {
        // Clearing the cursor first means a hand cursor afterwards can only come from the
        // control's WM_SETCURSOR handling.
        SetCursor(nullptr);
        SendMessageW(h, WM_SETCURSOR, reinterpret_cast<WPARAM>(h), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_HAND));
    }
}

TEST_F(RuntimeTest, ShellOpenHookSeesWhatTheShellWouldOpen) {
    std::vector<std::wstring> opened;
    // While the hook is set it receives each address or path in call order instead of the shell,
    // and both calls still report success.
    rt::setShellOpenHook([&](const std::wstring& a) { opened.push_back(a); });
    EXPECT_TRUE(rt::shellOpenAddress(L"http://bbs.inkhall.example"));
    EXPECT_TRUE(rt::shellOpen(fs::path(L"C:\\小说\\第一章.txt")));
    // Cleared so that no later call writes into the captured vector once it is gone.
    rt::setShellOpenHook({});
    EXPECT_EQ(opened, (std::vector<std::wstring>{L"http://bbs.inkhall.example", L"C:\\小说\\第一章.txt"}));
}

// Radio buttons: the ones of a container are one choice, apart from another container's; the keyboard
// stops at the checked one of each. A list may select many items.
TEST_F(RuntimeTest, RadioButtonsChooseOneOfTheirContainerAndListsMaySelectMany) {
    // Each group box is the container of the radio buttons that name it as parent; the list box
    // allows several selected items.
    const rt::ControlDef controls[] = {
        {.kind = rt::Kind::GroupBox, .name = u8"甲组", .x = 10, .y = 10, .w = 300, .h = 50, .text = u8"甲"},
        {.kind = rt::Kind::RadioButton, .name = u8"甲1", .x = 10, .y = 20, .w = 80, .h = 20, .text = u8"一", .parent = u8"甲组"},
        {.kind = rt::Kind::RadioButton, .name = u8"甲2", .x = 100, .y = 20, .w = 80, .h = 20, .text = u8"二", .parent = u8"甲组"},
        {.kind = rt::Kind::RadioButton, .name = u8"甲3", .x = 190, .y = 20, .w = 80, .h = 20, .text = u8"三", .parent = u8"甲组"},
        {.kind = rt::Kind::GroupBox, .name = u8"乙组", .x = 10, .y = 70, .w = 300, .h = 50, .text = u8"乙"},
        {.kind = rt::Kind::RadioButton, .name = u8"乙1", .x = 10, .y = 20, .w = 80, .h = 20, .text = u8"甲", .parent = u8"乙组"},
        {.kind = rt::Kind::RadioButton, .name = u8"乙2", .x = 100, .y = 20, .w = 80, .h = 20, .text = u8"乙", .parent = u8"乙组"},
        {.kind = rt::Kind::ListBox, .name = u8"多选", .x = 10, .y = 130, .w = 200, .h = 100, .multiSelect = true},
    };
    const rt::WindowDef form{.name = u8"选择窗口", .title = u8"选择窗口", .w = 320, .h = 240, .captionBar = true,
                             .controls = controls};
    rt::Window w(form);
    int clicked = 0, changed = 0;
    w.on(u8"甲2", rt::Event::Clicked, [&] { ++clicked; });
    w.on(u8"多选", rt::Event::SelectionChanged, [&] { ++changed; });
    w.create();
    // Reads the five radio buttons in a fixed order into 0s and 1s; for example, 甲3 and 乙1 checked
    // give 00110.
    auto checks = [&] {
        std::string out;
        for (auto n : {u8"甲1", u8"甲2", u8"甲3", u8"乙1", u8"乙2"}) out += w.control(n).checked() ? '1' : '0';
        return out;
    };
    EXPECT_EQ(checks(), "00000");
    // Keeps only the radio buttons among the window's keyboard stops, in stop order, so other
    // controls do not affect the comparison.
    auto stops = [&] {
        std::vector<HWND> radios;
        for (HWND s : w.keyboardStops()) {
            for (auto n : {u8"甲1", u8"甲2", u8"甲3", u8"乙1", u8"乙2"}) {
                if (w.control(n).hwnd() == s) radios.push_back(s);
            }
        }
        return radios;
    };
    EXPECT_EQ(stops(), (std::vector<HWND>{w.control(u8"甲1").hwnd(), w.control(u8"乙1").hwnd()})) << "the first while none is checked";
    w.control(u8"甲3").setChecked(true);
    // Checking 乙1 leaves 甲3 checked, since they are in different containers: 00110.
    w.control(u8"乙1").setChecked(true);
    EXPECT_EQ(checks(), "00110");
    // BM_CLICK on 甲2 fires Clicked, checks it and clears 甲3, while 乙1 stays checked.
    SendMessageW(w.control(u8"甲2").hwnd(), BM_CLICK, 0, 0);
    EXPECT_EQ(clicked, 1);
    EXPECT_EQ(checks(), "01010") << "a click clears the others of its container only";
    EXPECT_EQ(stops(), (std::vector<HWND>{w.control(u8"甲2").hwnd(), w.control(u8"乙1").hwnd()}));
    // setChecked also clears the others of its container (乙1), but it fires no Clicked.
    w.control(u8"乙2").setChecked(true);
    EXPECT_EQ(checks(), "01001");
    EXPECT_EQ(clicked, 1) << "set, not clicked";

    auto& list = w.control(u8"多选");
    list.setItems({"a", "b", "c", "d"});
    EXPECT_TRUE(list.selectedItems().empty());
    // Clicks an item 5 pixels in from the left edge of its rectangle and halfway down, with the
    // given modifier flags in wParam.
    auto clickItem = [&](int index, WPARAM keys) {
        RECT r{};
        SendMessageW(list.hwnd(), LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
        const LPARAM at = MAKELPARAM(r.left + 5, (r.top + r.bottom) / 2);
        SendMessageW(list.hwnd(), WM_LBUTTONDOWN, MK_LBUTTON | keys, at);
        SendMessageW(list.hwnd(), WM_LBUTTONUP, keys, at);
    };
    clickItem(1, 0);
    clickItem(3, MK_CONTROL);
    EXPECT_EQ(list.selectedItems(), (std::vector<int>{1, 3}));
    // Each of the two clicks changes the selection; EXPECT_GE allows a click to give more than one
    // notice.
    EXPECT_GE(changed, 2);
    clickItem(0, MK_SHIFT);
    // The Ctrl-click left the anchor at item 3, so a Shift-click on item 0 selects 0 through 3.
    EXPECT_EQ(list.selectedItems(), (std::vector<int>{0, 1, 2, 3})) << "Shift takes the run from the last click";
    list.setItemSelected(2, false);
    EXPECT_EQ(list.selectedItems(), (std::vector<int>{0, 1, 3}));
    // Index -1 stands for every item: false clears them all, and true then selects all four.
    list.setItemSelected(-1, false);
    EXPECT_TRUE(list.selectedItems().empty());
    list.setItemSelected(-1, true);
    EXPECT_EQ(list.selectedItems().size(), 4u);
    EXPECT_EQ(list.itemText(2), "c");
}

TEST_F(RuntimeTest, WorkRunsOnAThreadOfItsOwnWhileTimersTickAndAnExceptionIsAFailure) {
    rt::Window w(kForm);
    int ticks = 0;
    w.on(u8"时钟1", rt::Event::Tick, [&] { ++ticks; });
    w.onCreated([&] { w.control(u8"时钟1").setTimerPeriod(1); });
    w.create();
    DWORD worker = 0;
    // runPumping runs the work on another thread and keeps this thread's messages flowing until
    // the work ends; it returns true when the work finished normally.
    EXPECT_TRUE(rt::runPumping([&] {
        worker = GetCurrentThreadId();
        Sleep(300);
    }));
    EXPECT_NE(worker, GetCurrentThreadId());
    // With period 1, 300 ms of sleep leaves ample room for 5 ticks.
    EXPECT_GE(ticks, 5) << "the window's timer ticked while the work ran";
    // An exception thrown by the work is caught and reported as false instead of escaping.
    EXPECT_FALSE(rt::runPumping([] { throw std::runtime_error("no"); }));
    w.requestDestroy();
    ASSERT_TRUE(pumpUntil([&] { return !w.alive(); }));
}

TEST_F(RuntimeTest, AModalWindowWithAnOwnerKeepsItFromInputAndGivesItBackWhenItGoes) {
    rt::Window owner(kForm);
    owner.create();
    rt::Window modal(kForm);
    bool ownerEnabledInside = true;
    HWND ownerOfModal = nullptr;
    // The first tick comes inside the modal loop; it records the owner's state, then requests
    // destruction so that runModal returns.
    modal.onCreated([&] { modal.control(u8"时钟1").setTimerPeriod(1); });
    modal.on(u8"时钟1", rt::Event::Tick, [&] {
        ownerEnabledInside = IsWindowEnabled(owner.hwnd());
        ownerOfModal = GetWindow(modal.hwnd(), GW_OWNER);
        modal.requestDestroy();
    });
    // Given an owner, runModal makes it the modal window's owner, keeps it disabled during the
    // modal loop and enables it again afterwards.
    modal.runModal(owner.hwnd());
    EXPECT_FALSE(ownerEnabledInside);
    EXPECT_EQ(ownerOfModal, owner.hwnd());
    EXPECT_TRUE(IsWindowEnabled(owner.hwnd()));
    owner.requestDestroy();
    ASSERT_TRUE(pumpUntil([&] { return !owner.alive(); }));
}

}  // namespace
