// Page 4 of the main window, help and update, on the real main window driven by window messages.
#include <windows.h>

#include <commctrl.h>
#include <wincrypt.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <set>

#include <gtest/gtest.h>

#include "app/shell/penloom.hpp"
#include "app/shell/main_window.hpp"
#include "app/forms/forms.hpp"
#include "runtime/files.hpp"
#include "runtime/text.hpp"
#include "runtime/win/services.hpp"
#include "runtime/win/system.hpp"
#include "runtime/win/webview.hpp"
#include "support.hpp"

using namespace testing_win;

namespace {

// Converts a UTF-8 literal to GBK bytes, the form control text() returns, so expected texts are
// compared byte for byte.
std::string gbk(std::u8string_view s) { return rt::gbk(s); }
// Turns a path into UTF-8 by way of rt::fromWide's narrow form, the encoding the portal= line of
// Penloom.ini is written in.
std::string utf8(const fs::path& p) { return rt::toUtf8(rt::fromWide(p.wstring())); }

// Written as portal.htm by the online-check cases and the test-view case. With this title the
// check counts as online, while a page titled otherTitle counts as offline.
const std::string kPortalPage =
    "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />"
    "<title>百度一下，你就知道</title></head><body>portal</body></html>";

// Counts the addresses handed to chosen web views (WM_SETTEXT is how a view is navigated).
struct NavigationWatch {
    // The hook procedure receives no pointer of its own, so it reaches the live watch through this
    // static. A second watch would take it over, so only one may exist at a time.
    static inline NavigationWatch* current = nullptr;
    HHOOK hook = nullptr;
    // Only WM_SETTEXT sent to these windows is recorded. Tests fill the set after constructing the
    // watch, so navigations made before that are not counted.
    std::set<HWND> views;
    // Every recorded navigation in order: the view, and the address text, or empty when lParam was
    // null.
    std::vector<std::pair<HWND, std::wstring>> seen;

    // Becomes current first, then hooks this thread only. WH_CALLWNDPROC sees messages sent with
    // SendMessage before the target procedure runs, and never sees posted ones.
    NavigationWatch() {
        current = this;
        hook = SetWindowsHookExW(WH_CALLWNDPROC, proc, nullptr, GetCurrentThreadId());
    }
    // Unhooks before clearing current, so proc stops being called before the pointer goes.
    ~NavigationWatch() {
        UnhookWindowsHookEx(hook);
        current = nullptr;
    }
    // Navigations recorded for one view. For example, three clicks on 按钮_帮助 inside one wait are
    // expected to give 1.
    [[nodiscard]] int count(HWND view) const {
        return static_cast<int>(std::count_if(seen.begin(), seen.end(), [&](const auto& s) { return s.first == view; }));
    }
    // Only HC_ACTION calls carry a message to read. The text is copied into a std::wstring at once
    // because lParam points to the sender's buffer only for the call. CallNextHookEx runs on every
    // path so other hooks on the thread still see the message.
    static LRESULT CALLBACK proc(int code, WPARAM wp, LPARAM lp) {
        auto* m = reinterpret_cast<CWPSTRUCT*>(lp);
        if (code == HC_ACTION && current && m->message == WM_SETTEXT && current->views.count(m->hwnd)) {
            current->seen.emplace_back(m->hwnd, m->lParam ? reinterpret_cast<const wchar_t*>(m->lParam) : L"");
        }
        return CallNextHookEx(nullptr, code, wp, lp);
    }
};

// What a file is, computed here apart from the program: the system's own MD5 and SHA1 and its CRC32.
struct SystemSums {
    std::uint64_t size = 0;
    // A string stays empty when its system call fails. modified is the last-write time in local
    // time, with the GBK date characters the page uses.
    std::string md5, sha1, crc32, modified;
};

// Hashes with a PROV_RSA_AES provider, which offers both MD5 and SHA1. CRYPT_VERIFYCONTEXT needs
// no key container. The result is upper-case hex, two characters per digest byte (32 for MD5, 40
// for SHA1), or empty if any step fails.
std::string hashWith(ALG_ID algorithm, const std::string& bytes) {
    HCRYPTPROV provider = 0;
    HCRYPTHASH hash = 0;
    std::string out;
    // Nothing was acquired, so nothing is released.
    if (!CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT)) return out;
    if (CryptCreateHash(provider, algorithm, 0, 0, &hash)) {
        if (CryptHashData(hash, reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()), 0)) {
            // 64 bytes holds either digest. n comes back as the digest's real length, which bounds
            // the loop.
            BYTE digest[64];
            DWORD n = sizeof digest;
            if (CryptGetHashParam(hash, HP_HASHVAL, digest, &n, 0)) {
                // Two hex digits plus the terminator that snprintf writes.
                char hex[3];
                for (DWORD i = 0; i < n; ++i) {
                    std::snprintf(hex, sizeof hex, "%02X", digest[i]);
                    out += hex;
                }
            }
        }
        // The hash is destroyed only when it was created. The provider is released on every path
        // after it was acquired.
        CryptDestroyHash(hash);
    }
    CryptReleaseContext(provider, 0);
    return out;
}

// Works out the expected values apart from the program: the whole file is read once, the same
// bytes feed every sum, and the time comes from the file system.
SystemSums systemSums(const fs::path& file) {
    SystemSums s;
    const std::string bytes = readBytes(file);
    s.size = bytes.size();
    s.md5 = hashWith(CALG_MD5, bytes);
    s.sha1 = hashWith(CALG_SHA1, bytes);
    using Crc = DWORD(WINAPI*)(DWORD, const BYTE*, INT);
    // Looked up from the loaded ntdll at run time. Passing 0 as the start value gives the CRC of
    // these bytes alone. If the lookup fails, crc32 stays empty.
    auto crc = reinterpret_cast<Crc>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlComputeCrc32")));
    if (crc) {
        // Eight zero-padded upper-case hex digits plus the terminator, e.g. 0000ABCD.
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08lX", static_cast<unsigned long>(crc(0, reinterpret_cast<const BYTE*>(bytes.data()),
                                                                                 static_cast<INT>(bytes.size()))));
        s.crc32 = hex;
    }
    WIN32_FILE_ATTRIBUTE_DATA data{};
    SYSTEMTIME utc{}, local{};
    // All three calls must succeed or modified stays empty. A null zone converts with the
    // machine's current time zone.
    if (GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data) && FileTimeToSystemTime(&data.ftLastWriteTime, &utc) &&
        SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) {
        // Hours, minutes and seconds are padded to two digits; the year, month and day are not
        // padded.
        char when[64];
        std::snprintf(when, sizeof when, "%d\xC4\xEA%d\xD4\xC2%d\xC8\xD5 %02d:%02d:%02d", local.wYear, local.wMonth, local.wDay,
                      local.wHour, local.wMinute, local.wSecond);  // 年 月 日 in GBK
        s.modified = when;
    }
    return s;
}

// Like pumpUntil, with the condition looked at after each message.
bool pumpEachUntil(const std::function<bool()>& condition, int timeoutMs = 10000) {
    // Checks the condition before each dispatched message, so a state that holds only between two
    // messages is still caught. GetTickCount64 does not wrap, so the deadline compare holds for
    // any run length.
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
    while (!condition()) {
        if (GetTickCount64() > end) return false;
        MSG msg;
        // One message per turn, so the condition is looked at again after each one.
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        } else {
            // With the queue empty, waits up to 5 ms or until input arrives instead of spinning.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        }
    }
    return true;
}

fs::path runningExecutable() {
    // Zeroed, so a call that fails still leaves an empty, terminated path.
    wchar_t buf[MAX_PATH * 4] = {};
    GetModuleFileNameW(nullptr, buf, MAX_PATH * 4);
    return buf;
}

// Reads a tab's caption into a 64-character buffer; a longer caption comes back cut short.
std::wstring tabCaption(HWND tab, int index) {
    wchar_t buf[64] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = buf;
    item.cchTextMax = 64;
    SendMessageW(tab, TCM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    return buf;
}

// A click on a tab as the tab control reports it to its window.
void chooseTab(HWND tab, int index) {
    // TCM_SETCURSEL changes the selection without notifying anyone. The TCN_SELCHANGE that the
    // window acts on is therefore sent by hand, with the control's id as idFrom, exactly as a real
    // click would deliver it.
    SendMessageW(tab, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
    NMHDR nm{tab, static_cast<UINT_PTR>(GetDlgCtrlID(tab)), static_cast<UINT>(TCN_SELCHANGE)};
    SendMessageW(GetParent(tab), WM_NOTIFY, nm.idFrom, reinterpret_cast<LPARAM>(&nm));
}

// Builds one Penloom over a temporary program folder per start(). Every control helper goes
// through main(), so start() must come first.
class HelpPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        rt::setLastWindowGoneHandler([] {});
        // Both shell paths and the last-window handler point into this fixture, so TearDown clears
        // them before the fixture goes. Opened addresses collect in shell in the order they were
        // handed over.
        rt::setShellOpenHook([this](const std::wstring& a) { shell.push_back(a); });
        rt::WebView::setShellHook([this](const std::wstring& a) { shell.push_back(a); });
    }
    void TearDown() override {
        // The program goes before its folder, so nothing of the program still uses the folder when
        // the folder is released.
        app.reset();
        dir_.reset();
        rt::setShellOpenHook({});
        rt::WebView::setShellHook({});
        rt::setLastWindowGoneHandler({});
    }
    // The program folder of the next start; each start of a test's table gets its own.
    TempProgramDir& dir() {
        // Created on first use and dropped by finish(). A test may therefore write files into the
        // folder before start(), and the next case of a table gets a new folder.
        if (!dir_) dir_ = std::make_unique<TempProgramDir>(L"penloom-help");
        return *dir_;
    }
    void start(std::string_view ini = {}) {
        // The blank store and the optional Penloom.ini are in place before the program is built,
        // so its start reads both.
        dir().installBlankStore();
        if (!ini.empty()) {
            // An empty ini means no Penloom.ini at all, which is what the built-in cases rely on.
            ASSERT_TRUE(rt::writeFile(dir().path() / "Penloom.ini", ini));
        }
        app = std::make_unique<app::Penloom>(dir().path(), ui);
        app->start();
        ASSERT_TRUE(main().alive());
    }
    // Valid only after start(); dereferences the program's main window.
    rt::Window& main() { return *app->mainWindow(); }
    rt::Control& control(std::u8string_view name) { return main().control(name); }
    HWND hwnd(std::u8string_view name) { return control(name).hwnd(); }
    // BM_CLICK is a full press and release, handled before click returns.
    void click(std::u8string_view name) { SendMessageW(hwnd(name), BM_CLICK, 0, 0); }
    rt::WebView view(std::u8string_view name) { return rt::WebView(hwnd(name)); }
    // The update page's view. It stays empty until the online check navigates it.
    std::string updateAddress() { return view(u8"超文本浏览框3").address(); }
    std::string text(std::u8string_view name) { return control(name).text(); }
    // Before the page is first shown, both boxes are empty and hold no working notice, so the
    // non-empty test on 编辑框2 keeps that state from counting as done.
    bool checksumsDone() {
        const std::string working = gbk(u8"正在计算");
        return !text(u8"编辑框2").empty() && text(u8"编辑框2").find(working) == std::string::npos &&
               text(u8"编辑框3").find(working) == std::string::npos;
    }

    // Ends the run of one case of a table: the window, its store and its folder go.
    void finish() {
        // Same order as TearDown, but the hooks stay set for the next case of the table.
        app.reset();
        dir_.reset();
    }

    std::unique_ptr<TempProgramDir> dir_;
    // Answers every message box for the fixture's lifetime. Its record lets tests prove that no
    // box appeared.
    MessageBoxResponder boxes;
    rt::Win32Ui ui;
    std::unique_ptr<app::Penloom> app;
    // Collects every address handed to either shell path, in order. Table cases clear it after
    // start().
    std::vector<std::wstring> shell;
};

TEST_F(HelpPageTest, NotesAndHelpHoldTheirTextsByteForByte) {
    start();
    // Spaces and \r\n pairs are part of the comparison, so any change to the layout of the notes
    // fails here.
    EXPECT_EQ(text(u8"更新说明"),
              gbk(u8"\r\n    （1）界面大改版、小更新！\r\n \r\n    （2）新增大钢设定工具、V1.0版。\r\n\r\n    （3）按钮美化、界面优化。"
                  u8"\r\n\r\n    （4）本地音乐播放器、新增历史记录管理器。\r\n\r\n    （5）修复软件无法更新的问题。\r\n\r\n    "
                  u8"（6）修复码字窗口、章节列表框无法正常显示问题。\r\n\r\n    （7）新增章节查看。（码字窗口）    \r\n\r\n    "
                  u8"（8）修复部分BUG。\r\n\r\n    （9）还完善了一下些七八糟的功能。"));
    EXPECT_EQ(text(u8"帮助"), gbk(u8"没有什么好说的，大家还是看一下视频教程吧……\r\n      \r\n\r\n    软件运行后大家一定要多测试几遍、"
                                  u8"看看哪些按键有哪些功能，熟悉一下、要不然小说被自己点丢了找谁哭去啊！\r\n\r\n\r\n【建议大家看一看视频教程。】"));
    EXPECT_EQ(text(u8"按钮_视频教程"), gbk(u8"点击观看视频教程"));
    EXPECT_EQ(text(u8"md5"), gbk(u8"历史版本MD5校验码"));
    HWND notes = hwnd(u8"说明夹");
    const wchar_t* captions[] = {L"更新说明", L"使用帮助", L"历史版本", L"软件更新", L"关于作者"};
    // ASSERT, because the loop below indexes captions by the count.
    ASSERT_EQ(SendMessageW(notes, TCM_GETITEMCOUNT, 0, 0), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(tabCaption(notes, i), captions[i]);
    EXPECT_EQ(control(u8"说明夹").currentPage(), 0) << "the release notes are in front at start";
    // Every text box of the page: read-only and multi-line, with its vertical scroll bar.
    for (auto box : {u8"更新说明", u8"帮助", u8"编辑框6", u8"编辑框1", u8"编辑框8", u8"编辑框2", u8"编辑框3"}) {
        const LONG style = GetWindowLongW(hwnd(box), GWL_STYLE);
        EXPECT_TRUE(style & ES_READONLY) << rt::toUtf8(gbk(box));
        EXPECT_TRUE(style & ES_MULTILINE) << rt::toUtf8(gbk(box));
        EXPECT_TRUE(style & WS_VSCROLL) << rt::toUtf8(gbk(box));
    }
    EXPECT_FALSE(control(u8"测试").visible());
    EXPECT_EQ(updateAddress(), "") << "blank until the first click on 按钮_帮助";
    // A zero period means the online-check timer is not running at start.
    EXPECT_EQ(control(u8"时钟_联网检查").timerPeriod(), 0);
}

TEST_F(HelpPageTest, TabsOfTheNotesShowTheirPages) {
    start();
    // Brings the help page forward first, so the visibility checks concern 说明夹's pages and not a
    // hidden outer page.
    click(u8"按钮_帮助");
    HWND notes = hwnd(u8"说明夹");
    // The controls of each page, shown exactly while their page is.
    const std::u8string_view onPage[] = {u8"更新说明", u8"帮助", u8"编辑框6", u8"超文本浏览框3", u8"编辑框8"};
    // Starts at 1 and ends at 0, so each page is entered and left at least once, including the
    // return to the page shown at start.
    for (int page : {1, 2, 3, 4, 0}) {
        chooseTab(notes, page);
        EXPECT_EQ(control(u8"说明夹").currentPage(), page);
        // onPage[i] lives on page i, so exactly one of the five controls is visible per page.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(IsWindowVisible(hwnd(onPage[i])) != FALSE, i == page) << page << "/" << i;
    }
}

TEST_F(HelpPageTest, LinksHandTheShellTheTutorialAndTheForumFromTheSettings) {
    struct Case {
        const char* what;
        std::string ini;
        std::wstring forum;  // as the browser gets it
        std::string label;   // 透明标签7
    };
    // The forum comes from forum= in [web]. A trailing slash is dropped before paths are appended.
    // A line without =, or one whose value holds a space, leaves the built-in host. The label
    // shows the built-in host without a scheme and a configured one as written.
    const Case cases[] = {
        {"built in", "", L"http://bbs.inkhall.example", "bbs.inkhall.example"},
        {"set in Penloom.ini", "[web]\r\nforum=https://forum.test.example/\r\n", L"https://forum.test.example",
         "https://forum.test.example"},
        {"malformed lines leave the built-in host", "[web]\r\nforum\r\nforum=two words\r\n", L"http://bbs.inkhall.example",
         "bbs.inkhall.example"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start(c.ini);
        // shell still holds the previous case's addresses, so it is emptied after this case's
        // start.
        shell.clear();
        EXPECT_EQ(text(u8"透明标签7"), c.label + gbk(u8" Inkhall、创造小说新天地！"));
        click(u8"按钮_视频教程");
        // ASSERT, because shell[0] is read next.
        ASSERT_EQ(shell.size(), 1u);
        EXPECT_EQ(shell[0], c.forum + L"/forum.php?mod=viewthread&tid=514");
        // The label acts on the press itself; the release alone does nothing.
        SendMessageW(hwnd(u8"透明标签7"), WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
        EXPECT_EQ(shell.size(), 1u);
        SendMessageW(hwnd(u8"透明标签7"), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
        ASSERT_EQ(shell.size(), 2u);
        EXPECT_EQ(shell[1], c.forum);
        SendMessageW(hwnd(u8"透明标签7"), WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
        EXPECT_EQ(shell.size(), 2u);
        EXPECT_TRUE(boxes.boxes().empty());
        // Each case gets its own program and folder.
        finish();
    }
}

TEST_F(HelpPageTest, LinksShowTheHandPointerAndTheButtonTakesTheKeyboard) {
    start();
    const HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
    for (auto link : {u8"按钮_视频教程", u8"透明标签7"}) {
        // Cleared first, so the check proves that WM_SETCURSOR itself set the hand.
        SetCursor(nullptr);
        // Packed as Windows sends it: the hit-test code in the low word and the mouse message in
        // the high word.
        SendMessageW(hwnd(link), WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd(link)), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        EXPECT_EQ(GetCursor(), hand) << rt::toUtf8(gbk(link));
    }
    // A completed mouse click, and Space, work on the link button like on any button.
    HWND button = hwnd(u8"按钮_视频教程");
    SendMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    EXPECT_TRUE(shell.empty()) << "a button acts when released";
    SendMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    // Space acts on release. 0xC0000001 marks a key-up: the previous state was down, the
    // transition bit is set, and the repeat count is 1.
    SendMessageW(button, WM_KEYDOWN, VK_SPACE, 1);
    SendMessageW(button, WM_KEYUP, VK_SPACE, 0xC0000001);
    // Two addresses: one from the mouse release and one from Space.
    EXPECT_EQ(shell.size(), 2u);
    EXPECT_TRUE(GetWindowLongW(button, GWL_STYLE) & WS_TABSTOP);
}

TEST_F(HelpPageTest, OnlineCheckChoosesTheOnlineUpdatePageOrTheOfflinePage) {
    struct Case {
        const char* what;
        std::string portalPage;  // written as portal.htm; empty: none
        bool pointPortalAtIt;
        std::string moreIni;
        bool online;
        std::string onlineAddress;
    };
    const std::string otherTitle = "<html><head><title>百度一下</title></head></html>";
    // Online only when portal= names an existing page with kPortalPage's title. The address is
    // then the forum plus /penloom/index.html. In every other case the view falls back to the
    // program's index.htm.
    const Case cases[] = {
        {"portal titled as Baidu's home page", kPortalPage, true, "", true, "http://bbs.inkhall.example/penloom/index.html"},
        {"and a forum of its own", kPortalPage, true, "forum=http://forum.test.example\r\n", true,
         "http://forum.test.example/penloom/index.html"},
        {"the built-in portal, unreachable here", "", false, "", false, ""},
        {"a portal page with another title", otherTitle, true, "", false, ""},
        {"a portal page that is missing", "", true, "", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A separate folder per case, removed at the end of each iteration.
        TempProgramDir portalDir(L"penloom-portal");
        const fs::path portal = portalDir.path() / "portal.htm";
        if (!c.portalPage.empty()) {
            ASSERT_TRUE(rt::writeFile(portal, c.portalPage));
        }
        // Every case writes a [web] section. moreIni may add a forum line, and the portal line is
        // added only for cases that point at the file.
        std::string ini = "[web]\r\n" + c.moreIni;
        if (c.pointPortalAtIt) ini += "portal=" + utf8(portal) + "\r\n";
        start(ini);
        click(u8"按钮_帮助");
        EXPECT_EQ(control(u8"选择夹1").currentPage(), 4) << "the page shows before the wait";
        EXPECT_EQ(updateAddress(), "") << "the click returns at once; the check comes after the wait";
        // Pumps because the check runs from a timer after the wait, never inside the click.
        ASSERT_TRUE(pumpUntil([&] { return !updateAddress().empty(); }));
        if (c.online) {
            EXPECT_EQ(updateAddress(), c.onlineAddress);
        } else {
            // Offline: the program's own index.htm, as written by the splash.
            EXPECT_EQ(updateAddress(), rt::fromWide(app->path("\\index.htm").wstring()));
            EXPECT_EQ(view(u8"超文本浏览框3").title(), gbk(u8"无标题文档")) << "the offline page the splash wrote";
        }
        EXPECT_TRUE(boxes.boxes().empty());
        finish();
    }
}

TEST_F(HelpPageTest, ClicksDuringTheWaitStartItAgainAndOneCheckRuns) {
    start();
    NavigationWatch watch;
    HWND update = hwnd(u8"超文本浏览框3");
    watch.views = {update};
    // No message is dispatched between these clicks, so the second lands inside the first one's wait.
    click(u8"按钮_帮助");
    click(u8"按钮_帮助");
    click(u8"按钮_帮助");
    // Each click restarts the timer with the full wait instead of queueing another check.
    EXPECT_EQ(control(u8"时钟_联网检查").timerPeriod(), app::HelpPage::kOnlineCheckWait);
    ASSERT_TRUE(pumpUntil([&] { return watch.count(update) > 0; }));
    // 1.5 s more of messages gives any second check from the extra clicks time to show up.
    pumpFor(1500);
    EXPECT_EQ(watch.count(update), 1) << "one check for the three clicks";
    EXPECT_EQ(control(u8"时钟_联网检查").timerPeriod(), 0) << "the wait is over and nothing is left to come";
    // A click after the check runs its own: the update page is loaded again on every click.
    click(u8"按钮_帮助");
    ASSERT_TRUE(pumpUntil([&] { return watch.count(update) == 2; }));
    pumpFor(1000);
    EXPECT_EQ(watch.count(update), 2);
}

TEST_F(HelpPageTest, TheWindowWorksOnDuringTheWait) {
    start();
    NavigationWatch watch;
    HWND update = hwnd(u8"超文本浏览框3");
    watch.views = {update};
    click(u8"按钮_帮助");
    // Input that comes during the wait is handled during the wait, before the check.
    PostMessageW(hwnd(u8"按钮_视频教程"), BM_CLICK, 0, 0);
    PostMessageW(hwnd(u8"按钮_大纲"), BM_CLICK, 0, 0);
    // Looked at after every message: the checksums' ticks keep the queue busy meanwhile.
    ASSERT_TRUE(pumpEachUntil([&] { return shell.size() == 1 && control(u8"选择夹1").currentPage() == 1; }));
    EXPECT_EQ(watch.count(update), 0) << "handled while the check was still waiting";
    // The check still runs for the click that started it, and leaves the page the author went to.
    ASSERT_TRUE(pumpUntil([&] { return watch.count(update) == 1; }));
    EXPECT_EQ(control(u8"选择夹1").currentPage(), 1);
    // No portal is set here, so the check ends offline with index.htm.
    EXPECT_EQ(updateAddress(), rt::fromWide(app->path("\\index.htm").wstring()));
}

TEST_F(HelpPageTest, ClosingTheWindowDuringTheWaitEndsCleanly) {
    start();
    click(u8"按钮_帮助");
    // Closes while the check's timer is still waiting.
    click(u8"按钮_关闭");
    ASSERT_TRUE(pumpUntil([&] { return !main().alive(); }));
    // A timer that fired after the window was gone would show up within this second.
    pumpFor(1000);  // past the wait: nothing may come of it
    EXPECT_FALSE(main().alive());
    EXPECT_LE(boxes.boxes().size(), 1u) << "the backup's confirmation only";
}

TEST_F(HelpPageTest, TheTestViewIsNavigatedAtCreationOnly) {
    TempProgramDir portalDir(L"penloom-portal");
    const fs::path portal = portalDir.path() / "portal.htm";
    ASSERT_TRUE(rt::writeFile(portal, kPortalPage));
    start("[web]\r\nportal=" + utf8(portal) + "\r\n");
    // The test view is navigated to the portal page when the window is created.
    EXPECT_EQ(view(u8"测试").address(), rt::fromWide(portal.wstring()));
    EXPECT_EQ(view(u8"测试").title(), gbk(u8"百度一下，你就知道"));
    // Installed after creation, so only later navigations of the test view count.
    NavigationWatch watch;
    watch.views = {hwnd(u8"测试")};
    HWND pages = hwnd(u8"选择夹1");
    // Each round lets a check finish, shows pages 2, 3 and 4 of 说明夹 in turn, and switches 选择夹1
    // away to page 3 and back to 4. None of this may navigate the test view.
    for (int round = 0; round < 3; ++round) {
        click(u8"按钮_帮助");
        ASSERT_TRUE(pumpUntil([&] { return control(u8"时钟_联网检查").timerPeriod() == 0; }));
        chooseTab(hwnd(u8"说明夹"), round + 2);
        chooseTab(pages, 3);
        chooseTab(pages, 4);
    }
    EXPECT_EQ(watch.count(hwnd(u8"测试")), 0);
    EXPECT_EQ(view(u8"测试").address(), rt::fromWide(portal.wstring()));
}

TEST_F(HelpPageTest, AMissingOfflinePageShowsTheViewsOwnNoticeAndNoBox) {
    start();
    // Removes the offline page that the blank install put in the folder.
    ASSERT_TRUE(rt::deleteFile(dir().path() / "index.htm"));
    click(u8"按钮_帮助");
    ASSERT_TRUE(pumpUntil([&] { return !updateAddress().empty(); }));
    EXPECT_EQ(updateAddress(), rt::fromWide(app->path("\\index.htm").wstring()));
    EXPECT_EQ(view(u8"超文本浏览框3").title(), "");
    // The view's own notice is a child window with id kTitleId; no message box is used.
    HWND notice = GetDlgItem(hwnd(u8"超文本浏览框3"), rt::WebView::kTitleId);
    EXPECT_EQ(windowText(notice), L"无法显示此页");
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(HelpPageTest, ChecksumsAreTheRealSumsOfTheFilesComputedWhenThePageIsFirstShown) {
    struct Case {
        const char* what;
        bool byTab;       // the page shown through 选择夹1's tab rather than 按钮_帮助
        bool withUrlFile;  // Inkhall.url present
    };
    const Case cases[] = {{"shown by 按钮_帮助", false, true}, {"shown by its tab, no Inkhall.url", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.withUrlFile) {
            // Written before start() so the program finds the file. dir() creates the folder early
            // for this.
            ASSERT_TRUE(rt::writeFile(dir().path() / "Inkhall.url", "[InternetShortcut]\r\nURL=http://bbs.inkhall.example/\r\n"));
        }
        start();
        // Empty until the page is shown, which proves the sums are computed lazily.
        EXPECT_EQ(text(u8"编辑框2"), "") << "nothing is read before the page is shown";
        if (c.byTab) chooseTab(hwnd(u8"选择夹1"), 4);
        else click(u8"按钮_帮助");
        EXPECT_NE(text(u8"编辑框2").find(gbk(u8"正在计算校验码……")), std::string::npos)
            << "the sums come a slice at a time from the timer, never inside the click";
        // Up to 60 s, because the sums arrive slice by slice from a timer.
        ASSERT_TRUE(pumpUntil([&] { return checksumsDone(); }, 60000));

        // Cuts out the entry that starts with 文件：<name> and runs to the next =====, and looks for
        // each line inside that entry only, so a neighbouring file's value cannot satisfy it. The
        // MD5 and SHA1 values stand on the line after their label; CRC32 stands on the same line.
        auto expectEntry = [&](std::u8string_view box, const fs::path& file, const std::string& shownName) {
            const SystemSums s = systemSums(file);
            // A failed system hash would leave empty expected strings that match anywhere.
            ASSERT_FALSE(s.md5.empty());
            const std::string want = gbk(u8"文件：") + shownName + "\r\n";
            const std::string all = text(box);
            const std::size_t at = all.find(want);
            ASSERT_NE(at, std::string::npos) << rt::toUtf8(all);
            // For the last entry, find returns npos and substr takes the rest of the text.
            const std::string entry = all.substr(at, all.find("=====", at) - at);
            EXPECT_NE(entry.find(gbk(u8"大小：") + std::to_string(s.size) + gbk(u8" 字节\r\n")), std::string::npos) << rt::toUtf8(entry);
            EXPECT_NE(entry.find(gbk(u8"修改时间：") + s.modified + "\r\n"), std::string::npos) << rt::toUtf8(entry);
            EXPECT_NE(entry.find("MD5" + gbk(u8"：") + "\r\n" + s.md5 + "\r\n"), std::string::npos) << rt::toUtf8(entry);
            EXPECT_NE(entry.find("SHA1" + gbk(u8"：") + "\r\n" + s.sha1 + "\r\n"), std::string::npos) << rt::toUtf8(entry);
            EXPECT_NE(entry.find("CRC32" + gbk(u8"：") + s.crc32 + "\r\n"), std::string::npos) << rt::toUtf8(entry);
        };
        const fs::path exe = runningExecutable();
        // The executable's name is shown in GBK, as fromWide gives it.
        expectEntry(u8"编辑框2", exe, rt::fromWide(exe.filename().wstring()));
        EXPECT_NE(text(u8"编辑框2").find(gbk(u8"版本：1.0.1.4\r\n")), std::string::npos);
        expectEntry(u8"编辑框3", dir().path() / "index.htm", "index.htm");
        if (c.withUrlFile) expectEntry(u8"编辑框3", dir().path() / "Inkhall.url", "Inkhall.url");
        else EXPECT_EQ(text(u8"编辑框3").find("Inkhall.url"), std::string::npos) << "only the files that exist";
        // The store holds its pair open for the whole run: their entries say so instead of inventing sums.
        for (auto name : {u8"小说数据\\DATA.EDB", u8"小说数据\\DATA.edt"}) {
            const std::string all = text(u8"编辑框3");
            const std::size_t at = all.find(gbk(u8"文件：") + gbk(name) + "\r\n");
            ASSERT_NE(at, std::string::npos) << rt::toUtf8(gbk(name));
            const std::string entry = all.substr(at, all.find("=====", at) - at);
            EXPECT_EQ(entry.find("MD5"), std::string::npos);
            EXPECT_NE(entry.find(gbk(u8"章节库正在使用这个文件")), std::string::npos) << rt::toUtf8(entry);
        }
        // A zero period shows the timer stopped once every file was done.
        EXPECT_EQ(control(u8"时钟_校验码").timerPeriod(), 0) << "done: the timer stops";
        // Shown again, the page computes nothing again.
        const std::string before = text(u8"编辑框2");
        click(u8"按钮_帮助");
        // Unchanged text shows that nothing was computed a second time.
        EXPECT_EQ(text(u8"编辑框2"), before);
        EXPECT_EQ(control(u8"时钟_校验码").timerPeriod(), 0);
        finish();
    }
}

TEST_F(HelpPageTest, HistoryAndAboutTextsAreAboutThisInstallationAndInventNoContacts) {
    start();
    const fs::path exe = runningExecutable();
    const SystemSums s = systemSums(exe);
    const std::string history = text(u8"编辑框6");
    EXPECT_TRUE(history.starts_with(gbk(u8"版本：1.0.1.4")));
    EXPECT_NE(history.find(gbk(u8"文件：") + rt::fromWide(exe.filename().wstring()) + "\r\n"), std::string::npos);
    EXPECT_NE(history.find(gbk(u8"大小：") + std::to_string(s.size) + gbk(u8" 字节")), std::string::npos);
    EXPECT_NE(history.find("========"), std::string::npos) << "entries separated by a line of '='";
    EXPECT_NE(text(u8"编辑框1").find("PLMsetup.exe"), std::string::npos);
    // No e-mail address or number long enough to reach a person (telephone, messaging) in any text.
    for (auto name : {u8"编辑框6", u8"编辑框1", u8"编辑框8", u8"标签3", u8"透明标签15", u8"透明标签16", u8"透明标签2", u8"透明标签5"}) {
        const std::string t = text(name);
        EXPECT_EQ(t.find('@'), std::string::npos) << rt::toUtf8(t);
        int run = 0, longest = 0;
        for (char ch : t) {
            run = (ch >= '0' && ch <= '9') ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        // Sizes in bytes are the only long numbers.
        if (std::u8string_view(name) != u8"编辑框6") {
            // A run of five or more digits fails everywhere except 编辑框6, which lists file sizes.
            EXPECT_LT(longest, 5) << rt::toUtf8(t);
        }
    }
    EXPECT_NE(text(u8"标签3").find("Inkhall"), std::string::npos) << "the note points to the forum";
}

TEST_F(HelpPageTest, AboutTextsLeadInStandsJustAboveTheForumLink) {
    start();
    const std::string all = text(u8"编辑框8");
    // head is the about text plus one line break. The lead-in must close the text with no break
    // after it.
    const std::string head = gbk(forms::kAboutText) + "\r\n", leadIn = gbk(u8"    我们的论坛网址是：");
    ASSERT_TRUE(all.starts_with(head));
    ASSERT_TRUE(all.ends_with(leadIn));
    const std::string between = all.substr(head.size(), all.size() - head.size() - leadIn.size());
    EXPECT_EQ(between.find_first_not_of("\r\n"), std::string::npos) << "only empty lines between";
    // Every empty line is one \r\n pair, so twenty lines are 40 characters.
    const auto emptyLines = static_cast<int>(between.size() / 2);
    EXPECT_GE(emptyLines, 8);
    EXPECT_LE(emptyLines, 30) << "about twenty";
    // Where the box draws the lead-in: on the line right above the link, not under it.
    HWND box = hwnd(u8"编辑框8");
    // Index in UTF-16 units, which EM_POSFROMCHAR counts; GBK byte offsets would differ for
    // Chinese text.
    const auto leadAt = static_cast<WPARAM>(rt::toWide(all).size() - rt::toWide(leadIn).size());
    const LRESULT pos = SendMessageW(box, EM_POSFROMCHAR, leadAt, 0);
    ASSERT_NE(pos, -1);
    // Casting HIWORD to short keeps a negative y for a line scrolled above the box.
    const int leadTop = static_cast<short>(HIWORD(pos));
    const int firstTop = static_cast<short>(HIWORD(SendMessageW(box, EM_POSFROMCHAR, 0, 0)));
    const int secondTop =
        static_cast<short>(HIWORD(SendMessageW(box, EM_POSFROMCHAR, rt::toWide(gbk(forms::kAboutText)).find(L'\n') + 1, 0)));
    const int lineHeight = secondTop - firstTop;
    ASSERT_GT(lineHeight, 0);
    RECT link{};
    GetWindowRect(hwnd(u8"透明标签7"), &link);
    POINT linkTop{link.left, link.top};
    ScreenToClient(box, &linkTop);
    // With a line height of 20 and leadTop 360, both checks pass only when the link's top lies
    // between 370 and 399.
    EXPECT_LE(leadTop + lineHeight / 2, linkTop.y) << "the lead-in is not covered by the link";
    EXPECT_GT(leadTop + 2 * lineHeight, linkTop.y) << "the lead-in is the line just above the link";
}

// Places on 说明夹's pages are designed within 说明夹 itself, whatever height its tab strip has.
TEST_F(HelpPageTest, PagesOfTheNotesPlaceTheirControlsWhereTheyWereDesigned) {
    start();
    click(u8"按钮_帮助");
    struct Case {
        std::u8string_view name;
        int page, x, y, w, h;
    };
    // Design coordinates relative to 说明夹's window rectangle, mapped through main().scale to the
    // window's current scale.
    const Case cases[] = {{u8"更新说明", 0, 7, 37, 481, 396},     {u8"帮助", 1, 8, 38, 488, 387},
                          {u8"按钮_视频教程", 1, 201, 135, 96, 16}, {u8"标签3", 1, 16, 371, 443, 48},
                          {u8"透明标签16", 2, 8, 53, 99, 24},       {u8"透明标签15", 2, 259, 56, 136, 24},
                          {u8"编辑框6", 2, 8, 88, 251, 335},        {u8"编辑框1", 2, 267, 89, 225, 341},
                          {u8"超文本浏览框3", 3, 11, 38, 485, 392}, {u8"编辑框8", 4, 13, 42, 480, 375},
                          {u8"透明标签7", 4, 170, 400, 305, 16}};
    HWND notes = hwnd(u8"说明夹");
    RECT origin{};
    GetWindowRect(notes, &origin);
    for (const auto& c : cases) {
        // The control's page is brought forward before it is measured.
        chooseTab(notes, c.page);
        RECT r{};
        GetWindowRect(hwnd(c.name), &r);
        const std::string what = rt::toUtf8(gbk(c.name));
        // Positions may be off by up to 3 pixels from rounding; sizes must match exactly.
        EXPECT_NEAR(r.left - origin.left, main().scale(c.x), 3) << what;
        EXPECT_NEAR(r.top - origin.top, main().scale(c.y), 3) << what;
        EXPECT_EQ(r.right - r.left, main().scale(c.w)) << what;
        EXPECT_EQ(r.bottom - r.top, main().scale(c.h)) << what;
    }
    // Both frames of the page end above 软件版本, which lies over the foot of every page.
    RECT version{}, group{};
    GetWindowRect(hwnd(u8"软件版本"), &version);
    GetWindowRect(hwnd(u8"md5"), &group);
    // 软件版本 covers the foot of every page, so both frames must end at or above its top.
    EXPECT_LE(origin.bottom, version.top);
    EXPECT_LE(group.bottom, version.top);
}

TEST_F(HelpPageTest, EveryControlOfTheMainWindowHasItsOwnName) {
    std::set<std::u8string_view> names;
    // insert returns false in second for a name already seen, so every duplicate is reported by
    // name.
    for (const rt::ControlDef& d : forms::k软件主界面.controls)
        EXPECT_TRUE(names.insert(d.name).second) << "two controls named " << rt::toUtf8(gbk(d.name));
}

}  // namespace

TEST_F(HelpPageTest, TheKeysAreListedInTheBlankLinesOfTheHelpTextCoveringNoneOfIt) {
    start();
    click(u8"按钮_帮助");
    HWND help = hwnd(u8"帮助"), keys = hwnd(u8"标签_键盘");
    const std::string note = text(u8"标签_键盘");
    for (const char8_t* key : {u8"Tab", u8"Shift+Tab", u8"Enter", u8"Esc", u8"Ctrl+Tab", u8"Ctrl+A", u8"输入字母或汉字"}) {
        EXPECT_NE(note.find(gbk(key)), std::string::npos) << rt::toUtf8(gbk(key));
    }
    RECT k{}, box{};
    GetWindowRect(keys, &k);
    GetWindowRect(help, &box);
    RECT inside{};
    // An intersection equal to k means the key list lies wholly inside the help box.
    EXPECT_TRUE(IntersectRect(&inside, &k, &box) && EqualRect(&inside, &k)) << "within the help box";
    for (auto other : {u8"按钮_视频教程", u8"标签3"}) {
        RECT o{}, overlap{};
        GetWindowRect(hwnd(other), &o);
        EXPECT_FALSE(IntersectRect(&overlap, &k, &o)) << rt::toUtf8(gbk(other));
    }
    // The last line of the help text that holds anything ends above the list.
    const std::wstring all = rt::toWide(text(u8"帮助"));
    // The last character that is not a blank or a line break, counted in UTF-16 units to match
    // EM_POSFROMCHAR.
    const std::size_t last = all.find_last_not_of(L" \r\n");
    ASSERT_NE(last, std::wstring::npos);
    const LRESULT at = SendMessageW(help, EM_POSFROMCHAR, last, 0);
    // Client coordinates from the low and high words, turned into screen coordinates to compare
    // with the label's window rectangle.
    POINT p{static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
    ClientToScreen(help, &p);
    EXPECT_LT(p.y, k.top);
}
