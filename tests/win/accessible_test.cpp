// What screen readers and other programs learn about our controls, asked from outside as they ask:
// Active Accessibility objects of a small window of the test's own, and list texts read from another process.
#include <windows.h>

#include <oleacc.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/text.hpp"
#include "runtime/win/accessible.hpp"
#include "runtime/win/handle.hpp"
#include "runtime/win/window.hpp"
#include "support.hpp"

using namespace testing_win;

namespace {

// Two colour pickers and two media players differ only in having text or not, so the naming test
// sees both the plain name and a given text used as the window text.
const rt::ControlDef kControls[] = {
    {.kind = rt::Kind::PictureButton, .name = u8"按钮_码字", .x = 10, .y = 10, .w = 40, .h = 40},
    {.kind = rt::Kind::Button, .name = u8"按钮_论坛", .x = 60, .y = 10, .w = 60, .h = 20, .text = u8"论坛",
     .handCursor = true},
    {.kind = rt::Kind::Button, .name = u8"按钮_确定", .x = 130, .y = 10, .w = 80, .h = 24, .text = u8"确定"},
    {.kind = rt::Kind::ColourPicker, .name = u8"背景颜色", .x = 10, .y = 60, .w = 48, .h = 24,
     .background = RGB(250, 240, 230)},
    {.kind = rt::Kind::ColourPicker, .name = u8"文本颜色", .x = 70, .y = 60, .w = 48, .h = 24, .text = u8"文字的颜色",
     .background = RGB(31, 58, 95)},
    {.kind = rt::Kind::Edit, .name = u8"编辑框_书名", .x = 10, .y = 90, .w = 200, .h = 24},
    {.kind = rt::Kind::ListBox, .name = u8"列表框_歌曲", .x = 10, .y = 120, .w = 200, .h = 80},
    {.kind = rt::Kind::MediaPlayer, .name = u8"音乐播放器", .x = 10, .y = 210, .w = 212, .h = 45},
    {.kind = rt::Kind::MediaPlayer, .name = u8"试听播放器", .x = 10, .y = 260, .w = 212, .h = 45, .text = u8"试听"},
};
const rt::WindowDef kForm{.name = u8"无障碍测试", .title = u8"无障碍测试", .w = 240, .h = 320, .captionBar = true,
                          .controls = kControls};

// A VT_I4 VARIANT carries a child id; kSelf, with CHILDID_SELF, asks every call about the object
// itself rather than one of its child elements.
VARIANT child(long id) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = id;
    return v;
}
const VARIANT kSelf = child(CHILDID_SELF);

// The object a screen reader gets for the control.
rt::ComPtr<IAccessible> fromOutside(HWND control) {
    rt::ComPtr<IAccessible> acc;
    // AccessibleObjectFromWindow sends WM_GETOBJECT to the control, so the result is whatever the
    // control answers, as any client would get it.
    EXPECT_EQ(AccessibleObjectFromWindow(control, OBJID_CLIENT, IID_IAccessible, acc.putVoid()), S_OK);
    return acc;
}

// The system's own object for the control, to compare with.
rt::ComPtr<IAccessible> standardOf(HWND control) {
    rt::ComPtr<IAccessible> acc;
    // CreateStdAccessibleObject builds the system's default object without asking the window,
    // giving the baseline the control's own answers are compared with.
    EXPECT_EQ(CreateStdAccessibleObject(control, OBJID_CLIENT, IID_IAccessible, acc.putVoid()), S_OK);
    return acc;
}

// What a text property says: its result and text.
struct Said {
    HRESULT hr;
    std::wstring text;
    bool operator==(const Said&) const = default;
};
[[maybe_unused]] std::ostream& operator<<(std::ostream& os, const Said& s) {
    return os << std::hex << s.hr << std::dec << " '" << rt::toUtf8(rt::fromWide(s.text)) << "'";
}
Said said(HRESULT hr, BSTR text) {
    // said takes the BSTR and frees it. A null text becomes an empty string, and SysStringLen
    // gives the length so embedded nulls are kept.
    Said s{hr, text ? std::wstring(text, SysStringLen(text)) : std::wstring()};
    SysFreeString(text);
    return s;
}
Said nameOf(IAccessible* acc) {
    BSTR text = nullptr;
    const HRESULT hr = acc->get_accName(kSelf, &text);
    return said(hr, text);
}
Said defaultActionOf(IAccessible* acc) {
    BSTR text = nullptr;
    const HRESULT hr = acc->get_accDefaultAction(kSelf, &text);
    return said(hr, text);
}
long roleOf(IAccessible* acc) {
    VARIANT role;
    VariantInit(&role);
    EXPECT_EQ(acc->get_accRole(kSelf, &role), S_OK);
    // A role that is not a VT_I4 number gives -1, which no expected role equals.
    return role.vt == VT_I4 ? role.lVal : -1;
}

std::string utf8(const std::wstring& w) { return rt::toUtf8(rt::fromWide(w)); }

// The control as it is drawn on the screen.
std::vector<COLORREF> drawn(HWND control) {
    // The control is repainted at once, its client area is copied from the window DC into a memory
    // bitmap, and the bitmap is read as 32-bit pixels. The negative height makes the rows
    // top-down, so two results compare pixel for pixel.
    RedrawWindow(control, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    RECT rc;
    GetClientRect(control, &rc);
    HDC screen = GetDC(control);
    HDC mem = CreateCompatibleDC(screen);
    rt::UniqueBitmap bitmap(CreateCompatibleBitmap(screen, rc.right, rc.bottom));
    HGDIOBJ old = SelectObject(mem, bitmap.get());
    BitBlt(mem, 0, 0, rc.right, rc.bottom, screen, 0, 0, SRCCOPY);
    // The old object is selected back before GetDIBits, since that call needs the bitmap not to be
    // selected into a DC.
    SelectObject(mem, old);
    std::vector<COLORREF> pixels(static_cast<std::size_t>(rc.right * rc.bottom));
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = rc.right;
    info.bmiHeader.biHeight = -rc.bottom;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    GetDIBits(mem, bitmap.get(), 0, static_cast<UINT>(rc.bottom), pixels.data(), &info, DIB_RGB_COLORS);
    DeleteDC(mem);
    ReleaseDC(control, screen);
    return pixels;
}

// The lines another program (the journeys' driver) prints for these arguments. It sends its messages to
// our windows, so this thread answers them while it waits.
std::vector<std::string> driverSays(const std::wstring& arguments) {
    TempProgramDir dir(L"penloom-acc");
    const fs::path out = dir.path() / L"out.txt";
    // The output file is opened inheritable and CreateProcessW is told to inherit handles, so the
    // driver's stdout and stderr land in it; our copy is closed once the process is started.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE file = CreateFileW(out.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdOutput = start.hStdError = file;
    // The driver path is quoted so spaces in it survive, and command.data() is passed because
    // CreateProcessW may write into its command-line buffer.
    std::wstring command = std::wstring(L"\"") + PENLOOM_DRIVER_W + L"\" " + arguments;
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                        nullptr, &start, &process);
    CloseHandle(file);
    EXPECT_TRUE(started) << GetLastError();
    if (!started) return {};
    // Because the driver sends messages to our windows, a plain wait on the process would leave
    // them unanswered; pumping while polling the handle lets both run, for up to 60000 ms.
    EXPECT_TRUE(pumpUntil([&] { return WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0; }, 60000));
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    std::vector<std::string> lines;
    std::istringstream in(readBytes(out));
    for (std::string line; std::getline(in, line);) {
        // Carriage returns are stripped so driver lines compare with plain strings.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

class AccessibleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty handler is installed for each test and cleared again in TearDown.
        rt::setLastWindowGoneHandler([] {});
        for (const char8_t* name : {u8"按钮_码字", u8"按钮_论坛", u8"按钮_确定"}) {
            // Every click records the control's name, and the colour picker's Changed event
            // records its own entry, so tests can tell exactly which event fired.
            window.on(name, rt::Event::Clicked, [this, name] { clicked.push_back(name); });
        }
        window.on(u8"背景颜色", rt::Event::Changed, [this] { clicked.push_back(u8"背景颜色 changed"); });
        window.create();
    }
    void TearDown() override {
        // A test may already have destroyed the window itself, so it is destroyed here only if
        // still alive.
        if (window.alive()) {
            window.requestDestroy();
            EXPECT_TRUE(pumpUntil([&] { return !window.alive(); }));
        }
        rt::setLastWindowGoneHandler({});
    }
    HWND hwnd(std::u8string_view name) { return window.control(name).hwnd(); }

    rt::Window window{kForm};
    std::vector<std::u8string> clicked;
};

TEST_F(AccessibleTest, ControlsThatDrawNoTextAreNamedByTheirWindowTextWhichTheyDoNotDraw) {
    struct Case {
        const char8_t* control;
        const wchar_t* text;
    };
    const Case cases[] = {{u8"背景颜色", L"背景颜色"},
                          {u8"文本颜色", L"文字的颜色"},
                          {u8"音乐播放器", L"音乐播放器"},
                          {u8"试听播放器", L"试听"}};
    // Focus is moved to the edit box so that none of the checked controls draws a focus mark that
    // could change between the pictures.
    window.control(u8"编辑框_书名").focus();  // a focused control draws its focus
    for (const auto& c : cases) {
        const std::string what = utf8(rt::toWide(rt::gbk(c.control)));
        HWND h = hwnd(c.control);
        EXPECT_EQ(windowText(h), c.text) << what;
        rt::ComPtr<IAccessible> acc = fromOutside(h);
        ASSERT_TRUE(acc) << what;
        EXPECT_EQ(nameOf(acc.get()), (Said{S_OK, c.text})) << what << ": a screen reader hears it with nothing more";

        // The first picture must not be one flat colour, so an empty control cannot pass. Setting
        // the text to empty or to a long string must then leave every pixel the same.
        const std::vector<COLORREF> named = drawn(h);
        ASSERT_FALSE(named.empty()) << what;
        EXPECT_NE(std::count(named.begin(), named.end(), named.front()), static_cast<std::ptrdiff_t>(named.size()))
            << what << ": something is drawn";
        SetWindowTextW(h, L"");
        EXPECT_EQ(drawn(h), named) << what << ": drawn the same without its text";
        SetWindowTextW(h, L"一段长长的、不该画出来的文字");
        EXPECT_EQ(drawn(h), named) << what << ": drawn the same with another";
    }
}

TEST_F(AccessibleTest, ClientsHearTheGivenNameAndRoleAndTheRestFromTheStandardObject) {
    struct Case {
        const char8_t* control;
        const wchar_t* name;
        long role;  // 0: the standard object's
    };
    // A role of 0 keeps the standard object's role. Both colour picker and picture button are
    // given the push-button role, and push buttons get the action 按下.
    const Case cases[] = {{u8"按钮_码字", L"码字", ROLE_SYSTEM_PUSHBUTTON},
                          {u8"按钮_论坛", L"论坛", ROLE_SYSTEM_PUSHBUTTON},
                          {u8"背景颜色", L"背景颜色", ROLE_SYSTEM_PUSHBUTTON},
                          {u8"编辑框_书名", L"书名", 0},
                          {u8"列表框_歌曲", L"歌曲列表", 0},
                          {u8"音乐播放器", L"音乐", 0}};
    for (const auto& c : cases) {
        const std::string what = utf8(c.name);
        HWND h = hwnd(c.control);
        rt::setAccessibleName(h, c.name, c.role);
        rt::ComPtr<IAccessible> acc = fromOutside(h);
        rt::ComPtr<IAccessible> standard = standardOf(h);
        ASSERT_TRUE(acc && standard) << what;

        EXPECT_EQ(nameOf(acc.get()), (Said{S_OK, c.name})) << what;
        EXPECT_EQ(roleOf(acc.get()), c.role ? c.role : roleOf(standard.get())) << what;
        const Said action = defaultActionOf(acc.get());
        if (c.role == ROLE_SYSTEM_PUSHBUTTON) EXPECT_EQ(action, (Said{S_OK, L"按下"})) << what;
        else EXPECT_EQ(action, defaultActionOf(standard.get())) << what;

        // State and location must match the standard object's, so only the name, role and action
        // are the control's own.
        VARIANT state, standardState;
        VariantInit(&state);
        VariantInit(&standardState);
        EXPECT_EQ(acc->get_accState(kSelf, &state), S_OK) << what;
        EXPECT_EQ(standard->get_accState(kSelf, &standardState), S_OK) << what;
        EXPECT_EQ(state.lVal, standardState.lVal) << what;
        EXPECT_TRUE(state.lVal & STATE_SYSTEM_FOCUSABLE) << what;
        // The four values are left, top, width and height; a width above 0 shows a real rectangle
        // was given.
        LONG place[4] = {}, standardPlace[4] = {};
        EXPECT_EQ(acc->accLocation(&place[0], &place[1], &place[2], &place[3], kSelf), S_OK) << what;
        EXPECT_EQ(standard->accLocation(&standardPlace[0], &standardPlace[1], &standardPlace[2], &standardPlace[3], kSelf),
                  S_OK);
        EXPECT_TRUE(std::equal(place, place + 4, standardPlace)) << what;
        EXPECT_GT(place[2], 0) << what;

        HWND back = nullptr;
        EXPECT_EQ(WindowFromAccessibleObject(acc.get(), &back), S_OK) << what;
        EXPECT_EQ(back, h) << what;

        // Script clients ask through IDispatch, by name.
        wchar_t property[] = L"accName";
        LPOLESTR names[] = {property};
        DISPID id = 0;
        EXPECT_EQ(acc->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK) << what;
        VARIANT argument = kSelf, result;
        VariantInit(&result);
        // One positional argument, the child id, and no named arguments.
        DISPPARAMS parameters{&argument, nullptr, 1, 0};
        const HRESULT invoked =
            acc->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &parameters, &result, nullptr, nullptr);
        // said takes the result's BSTR and frees it.
        ASSERT_EQ(result.vt, VT_BSTR) << what;
        EXPECT_EQ(said(invoked, result.bstrVal), (Said{S_OK, c.name})) << what;
    }
}

TEST_F(AccessibleTest, TheDefaultActionOfAButtonClicksItUnlessItIsDisabled) {
    for (const char8_t* name : {u8"按钮_码字", u8"按钮_论坛", u8"按钮_确定"}) {
        const std::string what = utf8(rt::toWide(rt::gbk(name)));
        clicked.clear();
        rt::setAccessibleName(hwnd(name), L"按钮", ROLE_SYSTEM_PUSHBUTTON);
        rt::ComPtr<IAccessible> acc = fromOutside(hwnd(name));
        ASSERT_TRUE(acc) << what;
        // The action is checked by pumping until the click arrives, so it may come as a posted
        // message rather than during the call.
        EXPECT_EQ(acc->accDoDefaultAction(kSelf), S_OK) << what;
        EXPECT_TRUE(pumpUntil([&] { return !clicked.empty(); })) << what;
        EXPECT_EQ(clicked, std::vector<std::u8string>{name}) << what;

        window.control(name).setEnabled(false);
        // Disabled, the action must fail, and the 50 ms pump gives any stray click time to arrive.
        EXPECT_TRUE(FAILED(acc->accDoDefaultAction(kSelf))) << what;
        pumpFor(50);
        EXPECT_EQ(clicked.size(), 1u) << what << ": no click while disabled";
        window.control(name).setEnabled(true);
    }

    // The colour picker's click opens the colour dialog; the client's call has returned before it does.
    rt::setAccessibleName(hwnd(u8"背景颜色"), L"背景颜色", ROLE_SYSTEM_PUSHBUTTON);
    rt::ComPtr<IAccessible> picker = fromOutside(hwnd(u8"背景颜色"));
    ASSERT_TRUE(picker);
    DialogDriver cancel([](HWND dialog) { pressButton(dialog, IDCANCEL); });
    clicked.clear();
    // The picker's action returns before its dialog appears (seen is still 0), then the dialog
    // shows and is cancelled, and no Changed event is recorded.
    EXPECT_EQ(picker->accDoDefaultAction(kSelf), S_OK);
    EXPECT_EQ(cancel.seen, 0);
    EXPECT_TRUE(pumpUntil([&] { return cancel.seen == 1; }));
    pumpFor(50);
    EXPECT_TRUE(clicked.empty()) << "cancelled: the colour stays";
    EXPECT_EQ(window.control(u8"背景颜色").colour(), RGB(250, 240, 230));

    // Without the push-button role the action is the standard object's, which clicks nothing.
    rt::setAccessibleName(hwnd(u8"按钮_码字"), L"码字");
    rt::ComPtr<IAccessible> plain = fromOutside(hwnd(u8"按钮_码字"));
    clicked.clear();
    // With no role given, the action result must equal the standard object's, and no click may
    // follow.
    EXPECT_EQ(plain->accDoDefaultAction(kSelf), standardOf(hwnd(u8"按钮_码字"))->accDoDefaultAction(kSelf));
    pumpFor(50);
    EXPECT_TRUE(clicked.empty());
}

TEST_F(AccessibleTest, ANameGivenAgainReplacesTheFirstAlsoForClientsHoldingTheObject) {
    HWND button = hwnd(u8"按钮_码字");
    rt::setAccessibleName(button, L"码字", ROLE_SYSTEM_PUSHBUTTON);
    rt::ComPtr<IAccessible> held = fromOutside(button);
    ASSERT_TRUE(held);
    EXPECT_EQ(nameOf(held.get()), (Said{S_OK, L"码字"}));

    // The second call changes name, role and action at once, and the object fetched before it must
    // report them too.
    rt::setAccessibleName(button, L"开始码字", ROLE_SYSTEM_LINK);
    rt::ComPtr<IAccessible> fresh = fromOutside(button);
    ASSERT_TRUE(fresh);
    for (IAccessible* acc : {held.get(), fresh.get()}) {
        EXPECT_EQ(nameOf(acc), (Said{S_OK, L"开始码字"}));
        EXPECT_EQ(roleOf(acc), ROLE_SYSTEM_LINK);
        EXPECT_EQ(defaultActionOf(acc), defaultActionOf(standardOf(button).get())) << "no longer a push button";
    }
}

TEST_F(AccessibleTest, ListTextsAreReadFromOutsideTheListAndFromAnotherProgram) {
    HWND list = hwnd(u8"列表框_歌曲");
    // In the order a window would: the answers first, the items later and changed over time.
    std::vector<std::wstring> texts;
    // The texts are handed over by pointer before any items exist and are filled afterwards, so
    // the list reads the vector as it is at each request.
    rt::answerListTexts(list, &texts);
    const std::vector<std::wstring> songs = {L"第一章 开端.mp3", L"b.mp3", L"", L"长长的歌名——一首很长很长的歌.mp3"};
    texts = songs;
    std::vector<std::string> gbkSongs;
    for (const std::wstring& s : songs) gbkSongs.push_back(rt::fromWide(s));
    window.control(u8"列表框_歌曲").setItems(gbkSongs);
    ASSERT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 4) << "still counted as an owner-data list";

    struct Case {
        WPARAM index;
        LRESULT length;  // LB_ERR: no such item
        std::wstring text;
    };
    // Lengths are in UTF-16 units: "第一章 开端.mp3" is 3 + 1 + 2 + 4 = 10, and the last title is 5 + 2
    // + 8 + 4 = 19. Index 4 and -1 are out of range and give LB_ERR.
    const Case cases[] = {{0, 10, songs[0]}, {1, 5, songs[1]}, {2, 0, L""}, {3, 19, songs[3]},
                          {4, LB_ERR, L""},  {static_cast<WPARAM>(-1), LB_ERR, L""}};
    for (const auto& c : cases) {
        EXPECT_EQ(SendMessageW(list, LB_GETTEXTLEN, c.index, 0), c.length) << static_cast<int>(c.index);
        // The buffer is prefilled with '#' so c_str() stops only at a null the list itself wrote.
        std::wstring buffer(64, L'#');
        EXPECT_EQ(SendMessageW(list, LB_GETTEXT, c.index, reinterpret_cast<LPARAM>(buffer.data())), c.length)
            << static_cast<int>(c.index);
        if (c.length != LB_ERR) {
            EXPECT_EQ(buffer.c_str(), c.text) << static_cast<int>(c.index) << ": ended by a null";
        }
    }

    // Another process gets whole texts, not a pointer's worth of bytes.
    SendMessageW(list, LB_SETCURSEL, 1, 0);
    // The driver is given the window title and the list's control id and prints each item, marking
    // the selected one, index 1, with "> ".
    const std::wstring id = std::to_wstring(GetDlgCtrlID(list));
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < songs.size(); ++i) expected.push_back((i == 1 ? "> " : "") + utf8(songs[i]));
    EXPECT_EQ(driverSays(L"items 无障碍测试 " + id), expected);

    // The texts are read where they are kept: a renamed song reads renamed.
    texts[1] = L"改过名的歌.mp3";
    std::wstring buffer(64, L'\0');
    // "改过名的歌.mp3" is 5 + 4 = 9 units, read straight from the changed vector.
    EXPECT_EQ(SendMessageW(list, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(buffer.data())), 9);
    EXPECT_EQ(buffer.c_str(), texts[1]);

    // Answered no more: the list is an owner-data list that keeps no texts again.
    rt::answerListTexts(list, nullptr);
    buffer.assign(64, L'\0');
    SendMessageW(list, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(buffer.data()));
    EXPECT_NE(buffer.c_str(), texts[1]);
    EXPECT_FALSE(GetWindowLongPtrW(list, GWL_STYLE) & LBS_HASSTRINGS);
}

TEST_F(AccessibleTest, ObjectsHeldAfterTheWindowIsGoneFailCleanly) {
    HWND button = hwnd(u8"按钮_码字"), list = hwnd(u8"列表框_歌曲");
    rt::setAccessibleName(button, L"码字", ROLE_SYSTEM_PUSHBUTTON);
    rt::setAccessibleName(list, L"歌曲列表");
    std::vector<std::wstring> texts = {L"a.mp3"};
    rt::answerListTexts(list, &texts);
    rt::ComPtr<IAccessible> held = fromOutside(button);
    rt::ComPtr<IAccessible> heldList = fromOutside(list);
    ASSERT_TRUE(held && heldList);
    rt::ComPtr<IEnumVARIANT> children;
    // The enumerator is taken before the window goes so that it too is tried on a dead list.
    EXPECT_EQ(heldList->QueryInterface(IID_IEnumVARIANT, children.putVoid()), S_OK);
    // A client that asked and never took the object (its reference dies with the window).
    EXPECT_GT(SendMessageW(button, WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CLIENT)), 0);

    window.requestDestroy();
    ASSERT_TRUE(pumpUntil([&] { return !window.alive(); }));
    ASSERT_FALSE(IsWindow(button));

    EXPECT_EQ(nameOf(held.get()).hr, RPC_E_DISCONNECTED);
    EXPECT_EQ(held->accDoDefaultAction(kSelf), RPC_E_DISCONNECTED);
    VARIANT state;
    VariantInit(&state);
    EXPECT_EQ(held->get_accState(kSelf, &state), RPC_E_DISCONNECTED);
    EXPECT_EQ(state.vt, VT_EMPTY);
    // back and fetched start at values other than 0 so the test sees that the failing calls reset
    // them.
    HWND back = reinterpret_cast<HWND>(1);
    EXPECT_TRUE(FAILED(WindowFromAccessibleObject(held.get(), &back)));
    EXPECT_EQ(back, nullptr);
    VARIANT next;
    VariantInit(&next);
    ULONG fetched = 7;
    EXPECT_EQ(children->Next(1, &next, &fetched), RPC_E_DISCONNECTED);
    EXPECT_EQ(fetched, 0u);
    // Pumping after the failed default action shows that no click arrives later either.
    pumpFor(50);
    EXPECT_TRUE(clicked.empty());
}

}  // namespace
