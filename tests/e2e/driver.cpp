// Drives Penloom's windows from outside, as a user would: finds windows by title and controls by text.
//   driver windows                    print the desktop's top-level windows that are shown or have a title, one a
//                                     line: "<visible|hidden> <process id> <class> <title>" (UTF-8)
//   driver wait <title> [ms]          wait until a visible window with that title exists
//   driver gone <title> [ms]          wait until no such window exists
//   driver click <title> <text>       click the control with that text inside the window
//   driver page <title>               print the current page of the window's page control
//   driver tab <title> <n>            show page n of the page control inside a page, as the arrow keys do
//   driver textunder <title> <text> <file>
//                                     write (UTF-8) the text of the visible control right under the one showing
//                                     that text (a box under its heading)
//   driver focus <title>              print the control of the window that has the keyboard focus: "<id> <class>
//                                     <text>" (UTF-8, the text cut at 40 characters), or "none" when the focus
//                                     is elsewhere; the window itself when it has the focus
//   driver state <title>              print visible/minimised state: "hidden", "normal", "minimised"
//   driver activate <title>           make the window the active one, as a click on it would
//   driver foreground <title>         succeed when the window with that title is the active one
//   driver tray <title> <up|dbl|right> send a notification-area event to the window
//   driver close <title>              ask the window to close, as the system close command does
//   driver endsession <title>         send the session's end to the window as Windows does at log-off
//   driver restore <title>            restore the window from maximised or minimised, as the system command does
//   driver rect <title>               print the window's screen rectangle: x y w h
//   driver clicktime <title> <text>   click the control with that text (hidden ones too) and print the
//                                     milliseconds until the click is handled and the window painted
//   driver settext <title> <id> <text> set the text of the window's control with that id ("\n" is a line break)
//                                     Wherever a control is named by <id>, "after:<label>" names the box right of
//                                     that label and "showing:<text>" the visible control showing that text.
//   driver clickin <title> <id>       click into that control with the mouse (press and release in its middle)
//   driver enter <title> <id>         press and release the Enter key in that control
//   driver address <title>            print the address the window's visible web view shows (UTF-8)
//   driver id <title> <id>            print the id of that control, to name it later whatever it shows
//   driver gettext <title> <id>       print the text of that control (UTF-8)
//   driver select <title> <id> <n>    select item n of that list as a click would, with its notification
//   driver settextfile <title> <id> <file> set the control's text from a UTF-8 file (longer than a command line)
//   driver type <title> <id> <per-s> <s> append one character at the end that many times a second, for s seconds;
//                                     prints how many were appended
//   driver has <title> <text>         succeed when a control of the window shows that text (a message box's message)
//   driver contains <title> <text>    succeed when a control's text holds that text (a line of a long message)
//   driver items <title> <id>         print the items of that list, one a line, the selected one after "> "
//   driver selection <title> <id>     print "<selected index> of <count>" of that list (-1: none); for lists
//                                     whose program keeps the texts itself
//   driver itemrect <title> <id> <n>  print the screen rectangle of item n of that list: x y w h, for a real click
//   driver savetext <title> <id> <file> write the text of that control to the file as GBK bytes
//   driver keys <title> <id> <text> [log] [fast]
//                                     type the text at the end of that control, a key at a time ("\n" is the
//                                     Enter key: down, character, up). With a log: see keyIn.
//   driver loadtime <title> <list id> <n> <id> <length>
//                                     select item n of that list as a click would and print the milliseconds
//                                     until the control with that id holds that many characters, painted
//   driver opentime <title> <text> <window> <id> <length>
//                                     click the control with that text and print the milliseconds until the
//                                     window titled <window> shows that many characters, painted, in the control
//   driver bareedit <title> <id> <file> <face> <points> <runs>
//                                     print, once per run, the milliseconds one WM_SETTEXT of the file's text
//                                     (UTF-8) takes, painted, in a fresh edit control of that control's class,
//                                     style and size, with that font
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <fstream>
#include <iterator>
#include <random>
#include <algorithm>
#include <functional>
#include <string>

namespace {

HWND findTop(const wchar_t* title, bool visibleOnly) {
    struct S {
        const wchar_t* title;
        bool visibleOnly;
        HWND found;
    } search{title, visibleOnly, nullptr};
    EnumWindows(
        [](HWND h, LPARAM lp) -> BOOL {
            auto* s = reinterpret_cast<S*>(lp);
            wchar_t buf[256] = {};
            GetWindowTextW(h, buf, 256);
            if (wcscmp(buf, s->title) == 0 && (!s->visibleOnly || IsWindowVisible(h))) {
                s->found = h;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The first control of the window whose whole text passes the test.
HWND childWhere(HWND top, const std::function<bool(const std::wstring&)>& test) {
    struct S {
        const std::function<bool(const std::wstring&)>* test;
        HWND found;
    } search{&test, nullptr};
    EnumChildWindows(
        top,
        [](HWND h, LPARAM lp) -> BOOL {
            auto* s = reinterpret_cast<S*>(lp);
            // Asked by message: GetWindowText does not read another program's edit boxes.
            DWORD_PTR length = 0;
            SendMessageTimeoutW(h, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 10000, &length);
            std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
            DWORD_PTR got = 0;
            SendMessageTimeoutW(h, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG, 10000, &got);
            text.resize(std::min<std::size_t>(static_cast<std::size_t>(got), text.size()));
            if (!(*s->test)(text)) return TRUE;
            s->found = h;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND findChild(HWND top, const wchar_t* text) {
    return childWhere(top, [&](const std::wstring& t) { return t == text; });
}

// A control whose text holds `part`: a long message, of which a test names a line.
HWND childContaining(HWND top, const wchar_t* part) {
    return childWhere(top, [&](const std::wstring& t) { return t.find(part) != std::wstring::npos; });
}

bool waitFor(const wchar_t* title, int ms, bool present) {
    for (int waited = 0; waited <= ms; waited += 50) {
        if ((findTop(title, present) != nullptr) == present) return true;
        Sleep(50);
    }
    return false;
}

std::wstring controlText(HWND c) {
    // GetWindowText reads only captions across processes; WM_GETTEXT asks the control itself.
    std::wstring text(static_cast<std::size_t>(SendMessageW(c, WM_GETTEXTLENGTH, 0, 0)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(SendMessageW(c, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()))));
    return text;
}

// The visible control nearest to the right of a label, level with it: the box the label names.
HWND boxAfterLabel(HWND top, const wchar_t* label) {
    HWND l = findChild(top, label);
    if (!l) return nullptr;
    RECT lr;
    GetWindowRect(l, &lr);
    const LONG middle = (lr.top + lr.bottom) / 2;
    HWND best = nullptr;
    LONG bestLeft = 0;
    for (HWND s = GetWindow(GetParent(l), GW_CHILD); s; s = GetWindow(s, GW_HWNDNEXT)) {
        RECT r;
        GetWindowRect(s, &r);
        if (s == l || !IsWindowVisible(s) || r.left < lr.right - 4 || middle < r.top || middle > r.bottom) continue;
        if (!best || r.left < bestLeft) best = s, bestLeft = r.left;
    }
    return best;
}

HWND visibleShowing(HWND top, const wchar_t* text) {
    struct S {
        const wchar_t* text;
        HWND found;
    } search{text, nullptr};
    EnumChildWindows(
        top,
        [](HWND h, LPARAM lp) -> BOOL {
            auto* s = reinterpret_cast<S*>(lp);
            if (IsWindowVisible(h) && controlText(h) == s->text) s->found = h;
            return s->found ? FALSE : TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::string bytesIn(UINT codePage, std::wstring_view text) {
    if (text.empty()) return {};
    const int n = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// The control with that id (or "after:" / "showing:"), or a word on stderr saying which one is missing.
HWND controlOf(HWND top, const wchar_t* id) {
    const std::wstring_view name = id;
    HWND c = name.starts_with(L"after:")     ? boxAfterLabel(top, id + 6)
             : name.starts_with(L"showing:") ? visibleShowing(top, id + 8)
                                             : GetDlgItem(top, _wtoi(id));
    if (!c && !name.empty() && std::iswdigit(name[0])) {
        // Controls on pages and in group boxes are not the window's own children.
        struct S {
            int id;
            HWND found;
        } search{_wtoi(id), nullptr};
        EnumChildWindows(
            top,
            [](HWND h, LPARAM lp) -> BOOL {
                auto* s = reinterpret_cast<S*>(lp);
                if (GetDlgCtrlID(h) == s->id) s->found = h;
                return s->found ? FALSE : TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        c = search.found;
    }
    if (!c) std::fprintf(stderr, "no control %s in the window\n", bytesIn(CP_UTF8, id).c_str());
    return c;
}

bool writeBytes(const wchar_t* path, const std::string& bytes) {
    FILE* f = _wfopen(path, L"wb");
    bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = f && std::fclose(f) == 0 && ok;
    if (!ok) std::fprintf(stderr, "cannot write %s\n", bytesIn(CP_UTF8, path).c_str());
    return ok;
}

double nowMs() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return 1000.0 * static_cast<double>(t.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Types at the end of the control as a keyboard would, in short bursts with pauses between them
// (pace "fast" leaves the pauses out). Each key is sent, so it has been handled when the send returns.
// With a log path, writes <log>.text (GBK: the control's text at the start followed by everything the
// text would type) and <log> with one line per change of the control's text: "<ms> <GBK length>",
// the first at 0 ms for the text at the start, then "done" when every key was handled or
// "gone <GBK length>" when the window went away, with the length the unanswered key would have made.
// Returns 0 when all was typed and the control shows the text expected, 1 when the window went away.
int keyIn(HWND c, const wchar_t* text, const wchar_t* logPath, bool paced) {
    std::wstring model = controlText(c);
    std::wstring whole = model;
    for (const wchar_t* p = text; *p; ++p) {
        if (p[0] == L'\\' && p[1] == L'n') {
            whole += L"\r\n\r\n    ";
            ++p;
        } else {
            whole += *p;
        }
    }
    std::string log;
    std::size_t shownBytes = bytesIn(936, model).size();
    // Appends to what the control shows and logs the change.
    auto shows = [&](std::wstring_view added, double ms) {
        model += added;
        shownBytes += bytesIn(936, added).size();
        char line[64];
        std::snprintf(line, sizeof line, "%.1f %zu\n", ms, shownBytes);
        log += line;
    };
    auto finish = [&](const std::string& last, int code) {
        log += last;
        if (logPath) {
            std::wstring textPath = std::wstring(logPath) + L".text";
            if (!writeBytes(textPath.c_str(), bytesIn(936, whole)) || !writeBytes(logPath, log)) return 2;
        }
        return code;
    };
    // The log file appears as typing starts, so a watcher can time its kill from then.
    if (logPath && !writeBytes(logPath, "")) return 2;
    const int end = static_cast<int>(model.size());
    SendMessageW(c, EM_SETSEL, end, end);
    const double start = nowMs();
    shows(L"", 0);
    std::mt19937 random{std::random_device{}()};
    int burst = 0;
    auto send = [&](UINT msg, WPARAM wp, LPARAM lp) {
        DWORD_PTR result = 0;
        return SendMessageTimeoutW(c, msg, wp, lp, SMTO_ABORTIFHUNG, 10000, &result) != 0;
    };
    auto gone = [&](std::wstring_view pending) {
        return finish("gone " + std::to_string(shownBytes + bytesIn(936, pending).size()) + "\n", 1);
    };
    const LPARAM enterDown = 0x001C0001, enterUp = static_cast<LPARAM>(0xC01C0001u);
    for (const wchar_t* p = text; *p; ++p) {
        // An input method commits a word of a few characters at once; a person pauses between words.
        if (paced && --burst < 0) {
            burst = std::uniform_int_distribution<int>(0, 3)(random);
            Sleep(std::uniform_int_distribution<DWORD>(20, 60)(random));
        }
        if (p[0] == L'\\' && p[1] == L'n') {
            ++p;
            if (!send(WM_KEYDOWN, VK_RETURN, enterDown)) return gone(L"");
            if (!send(WM_CHAR, L'\r', enterDown)) return gone(L"\r\n");
            shows(L"\r\n", nowMs() - start);
            if (!send(WM_KEYUP, VK_RETURN, enterUp)) return gone(L"\r\n    ");
            shows(L"\r\n    ", nowMs() - start);
        } else {
            const std::wstring_view key(p, 1);
            if (!send(WM_CHAR, *p, 1)) return gone(key);
            shows(key, nowMs() - start);
        }
    }
    if (!IsWindow(c)) return gone(L"");
    const std::wstring shown = controlText(c);
    if (shown != model) {
        std::fprintf(stderr, "typed text differs from the control's text (%zu against %zu characters)\n", model.size(),
                     shown.size());
        return finish("differs\n", 3);
    }
    return finish("done\n", 0);
}

std::wstring fileText(const wchar_t* path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    std::string utf8((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::wstring text(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), static_cast<int>(text.size()));
    return text;
}

// The text counts as shown when the control holds all of it and has no part left to paint.
int shownAfter(double start, HWND c, LRESULT length) {
    while (SendMessageW(c, WM_GETTEXTLENGTH, 0, 0) != length || GetUpdateRect(c, nullptr, FALSE)) {
        if (nowMs() - start > 120000) {
            std::fprintf(stderr, "the control did not show %ld characters within 120 s\n", static_cast<long>(length));
            return 1;
        }
        Sleep(1);
    }
    std::printf("%.1f\n", nowMs() - start);
    return 0;
}

// Selecting returns once the window's handler has run.
int loadTime(HWND list, int item, HWND c, LRESULT length) {
    const double start = nowMs();
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(item), 0);
    SendMessageW(GetParent(list), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    return shownAfter(start, c, length);
}

// A click that opens a window returns once the window is made.
int openTime(HWND button, const wchar_t* window, const wchar_t* id, LRESULT length) {
    const double start = nowMs();
    SendMessageW(button, BM_CLICK, 0, 0);
    HWND top = findTop(window, true);
    if (!top) {
        std::fprintf(stderr, "no window titled %s after the click\n", bytesIn(CP_UTF8, window).c_str());
        return 1;
    }
    HWND c = controlOf(top, id);
    return c ? shownAfter(start, c, length) : 1;
}

// The same setting of the text without the program around the control: the floor a load can reach.
int bareEdit(HWND like, const std::wstring& text, const wchar_t* face, int points, int runs) {
    wchar_t cls[64] = {};
    GetClassNameW(like, cls, 64);
    RECT r;
    GetWindowRect(like, &r);
    const auto style = static_cast<DWORD>(GetWindowLongW(like, GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(GetWindowLongW(like, GWL_EXSTYLE));
    const LRESULT limit = SendMessageW(like, EM_GETLIMITTEXT, 0, 0);
    HDC screen = GetDC(nullptr);
    LOGFONTW lf{};
    wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    lf.lfHeight = -MulDiv(points * 10, GetDeviceCaps(screen, LOGPIXELSY), 720);
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = GB2312_CHARSET;
    ReleaseDC(nullptr, screen);
    HFONT font = CreateFontIndirectW(&lf);
    const int w = r.right - r.left, h = r.bottom - r.top;
    HWND top = CreateWindowExW(WS_EX_TOOLWINDOW, L"Static", L"bare edit", WS_POPUP | WS_VISIBLE, r.left, r.top, w, h, nullptr,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
    for (int run = 0; run < runs; ++run) {
        HWND edit = CreateWindowExW(exStyle, cls, L"", (style | WS_CHILD | WS_VISIBLE) & ~WS_POPUP, 0, 0, w, h, top, nullptr,
                                    GetModuleHandleW(nullptr), nullptr);
        SendMessageW(edit, EM_LIMITTEXT, static_cast<WPARAM>(limit), 0);
        SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        UpdateWindow(top);
        const double start = nowMs();
        SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        UpdateWindow(edit);
        std::printf("%.1f\n", nowMs() - start);
        std::fflush(stdout);
        DestroyWindow(edit);
    }
    DestroyWindow(top);
    DeleteObject(font);
    return 0;
}

// What is on the screen, for a journey that did not find the window it waited for.
int listWindows() {
    EnumWindows(
        [](HWND h, LPARAM) -> BOOL {
            wchar_t title[256] = {}, cls[128] = {};
            GetWindowTextW(h, title, 256);
            GetClassNameW(h, cls, 128);
            const bool visible = IsWindowVisible(h);
            if (!visible && !*title) return TRUE;
            DWORD process = 0;
            GetWindowThreadProcessId(h, &process);
            std::printf("%s %lu %s %s\n", visible ? "visible" : "hidden", static_cast<unsigned long>(process),
                        bytesIn(CP_UTF8, cls).c_str(), bytesIn(CP_UTF8, title).c_str());
            return TRUE;
        },
        0);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 2 && std::wstring(argv[1]) == L"windows") return listWindows();
    if (argc < 3) return 2;
    std::wstring cmd = argv[1];
    const wchar_t* title = argv[2];
    int ms = argc > 3 ? _wtoi(argv[3]) : 20000;
    if (cmd == L"wait") return waitFor(title, ms, true) ? 0 : 1;
    if (cmd == L"gone") return waitFor(title, ms, false) ? 0 : 1;
    HWND top = findTop(title, false);
    if (!top) {
        std::fprintf(stderr, "no window titled %s\n", bytesIn(CP_UTF8, title).c_str());
        return 1;
    }
    if (cmd == L"has" && argc > 3) return findChild(top, argv[3]) ? 0 : 1;
    if (cmd == L"contains" && argc > 3) return childContaining(top, argv[3]) ? 0 : 1;
    if (cmd == L"click" && argc > 3) {
        HWND c = findChild(top, argv[3]);
        if (!c) return 1;
        SendMessageW(c, BM_CLICK, 0, 0);
        return 0;
    }
    if (cmd == L"page") {
        HWND tab = FindWindowExW(top, nullptr, WC_TABCONTROLW, nullptr);
        if (!tab) return 1;
        std::printf("%d\n", static_cast<int>(SendMessageW(tab, TCM_GETCURSEL, 0, 0)));
        return 0;
    }
    if (cmd == L"textunder" && argc > 4) {
        HWND heading = findChild(top, argv[3]);
        if (!heading) return 1;
        RECT hr;
        GetWindowRect(heading, &hr);
        HWND below = nullptr;
        LONG bestTop = 0;
        for (HWND s = GetWindow(GetParent(heading), GW_CHILD); s; s = GetWindow(s, GW_HWNDNEXT)) {
            RECT r;
            GetWindowRect(s, &r);
            if (s == heading || !IsWindowVisible(s) || r.top < hr.bottom - 2 || r.right <= hr.left || r.left >= hr.right) continue;
            if (!below || r.top < bestTop) below = s, bestTop = r.top;
        }
        if (!below) return 1;
        return writeBytes(argv[4], bytesIn(CP_UTF8, controlText(below))) ? 0 : 1;
    }
    if (cmd == L"tab" && argc > 3) {
        // Keys, not TCM_SETCURSEL: only they make the control tell its window, which shows the page.
        HWND outer = FindWindowExW(top, nullptr, WC_TABCONTROLW, nullptr);
        struct S {
            HWND outer, found;
        } search{outer, nullptr};
        EnumChildWindows(
            top,
            [](HWND h, LPARAM lp) -> BOOL {
                auto* s = reinterpret_cast<S*>(lp);
                wchar_t cls[32] = {};
                GetClassNameW(h, cls, 32);
                if (h != s->outer && _wcsicmp(cls, WC_TABCONTROLW) == 0 && IsWindowVisible(h)) s->found = h;
                return s->found ? FALSE : TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        if (!search.found) return 1;
        const int want = _wtoi(argv[3]);
        for (int i = 0; i < 20; ++i) {
            const auto now = static_cast<int>(SendMessageW(search.found, TCM_GETCURSEL, 0, 0));
            if (now == want) return 0;
            SendMessageW(search.found, WM_KEYDOWN, now < want ? VK_RIGHT : VK_LEFT, 0);
        }
        return 1;
    }
    if (cmd == L"focus") {
        // Another program's focus is its thread's, read from the system's record of that thread.
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        if (!GetGUIThreadInfo(GetWindowThreadProcessId(top, nullptr), &info)) return 1;
        HWND f = info.hwndFocus;
        if (!f || (f != top && !IsChild(top, f))) {
            std::printf("none\n");
            return 0;
        }
        wchar_t cls[64] = {};
        GetClassNameW(f, cls, 64);
        std::wstring text = controlText(f);
        if (text.size() > 40) text.resize(40);
        std::printf("%d %s %s\n", f == top ? 0 : GetDlgCtrlID(f), bytesIn(CP_UTF8, cls).c_str(), bytesIn(CP_UTF8, text).c_str());
        return 0;
    }
    if (cmd == L"activate") return SetForegroundWindow(top) ? 0 : 1;
    if (cmd == L"foreground") return GetForegroundWindow() == top ? 0 : 1;
    if (cmd == L"state") {
        std::printf("%s\n", !IsWindowVisible(top) ? "hidden" : IsIconic(top) ? "minimised" : "normal");
        return 0;
    }
    if (cmd == L"tray" && argc > 3) {
        std::wstring what = argv[3];
        LPARAM m = what == L"up" ? WM_LBUTTONUP : what == L"dbl" ? WM_LBUTTONDBLCLK : WM_RBUTTONUP;
        SendMessageW(top, WM_APP + 2, 1, m);
        return 0;
    }
    if (cmd == L"close") {
        PostMessageW(top, WM_CLOSE, 0, 0);
        return 0;
    }
    if (cmd == L"endsession") {
        // As Windows does at log-off: ask, then tell; the process may be ended right after.
        if (!SendMessageW(top, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF)) return 1;
        SendMessageW(top, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
        return 0;
    }
    if (cmd == L"restore") {
        SendMessageW(top, WM_SYSCOMMAND, SC_RESTORE, 0);
        return IsZoomed(top) || IsIconic(top) ? 1 : 0;
    }
    if (cmd == L"settext" && argc > 4) {
        HWND c = controlOf(top, argv[3]);
        if (!c) return 1;
        std::wstring text;
        for (const wchar_t* p = argv[4]; *p; ++p) {
            if (p[0] == L'\\' && p[1] == L'n') {
                text += L"\r\n";
                ++p;
            } else {
                text += *p;
            }
        }
        SendMessageW(c, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        return 0;
    }
    if (cmd == L"gettext" && argc > 3) {
        HWND c = controlOf(top, argv[3]);
        if (!c) return 1;
        std::printf("%s\n", bytesIn(CP_UTF8, controlText(c)).c_str());
        return 0;
    }
    if (cmd == L"savetext" && argc > 4) {
        HWND c = controlOf(top, argv[3]);
        if (!c) return 1;
        return writeBytes(argv[4], bytesIn(936, controlText(c))) ? 0 : 1;
    }
    if (cmd == L"keys" && argc > 4) {
        HWND c = controlOf(top, argv[3]);
        if (!c) return 1;
        return keyIn(c, argv[4], argc > 5 && *argv[5] ? argv[5] : nullptr, !(argc > 6 && std::wstring(argv[6]) == L"fast"));
    }
    if (cmd == L"items" && argc > 3) {
        HWND c = controlOf(top, argv[3]);
        if (!c) return 1;
        const int count = static_cast<int>(SendMessageW(c, LB_GETCOUNT, 0, 0));
        const int selected = static_cast<int>(SendMessageW(c, LB_GETCURSEL, 0, 0));
        for (int i = 0; i < count; ++i) {
            std::wstring item(static_cast<std::size_t>(SendMessageW(c, LB_GETTEXTLEN, i, 0)) + 1, L'\0');
            item.resize(static_cast<std::size_t>(SendMessageW(c, LB_GETTEXT, i, reinterpret_cast<LPARAM>(item.data()))));
            std::printf("%s%s\n", i == selected ? "> " : "", bytesIn(CP_UTF8, item).c_str());
        }
        return 0;
    }
    if (cmd == L"selection" && argc > 3) {
        HWND c = controlOf(top, argv[3]);
        if (!c) return 1;
        std::printf("%d of %d\n", static_cast<int>(SendMessageW(c, LB_GETCURSEL, 0, 0)),
                    static_cast<int>(SendMessageW(c, LB_GETCOUNT, 0, 0)));
        return 0;
    }
    if (cmd == L"itemrect" && argc > 4) {
        HWND c = controlOf(top, argv[3]);
        RECT r{};
        if (!c || SendMessageW(c, LB_GETITEMRECT, static_cast<WPARAM>(_wtoi(argv[4])), reinterpret_cast<LPARAM>(&r)) == LB_ERR) return 1;
        MapWindowPoints(c, nullptr, reinterpret_cast<POINT*>(&r), 2);
        std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
        return 0;
    }
    if (cmd == L"select" && argc > 4) {
        HWND c = controlOf(top, argv[3]);
        if (!c) return 1;
        SendMessageW(c, LB_SETCURSEL, static_cast<WPARAM>(_wtoi(argv[4])), 0);
        SendMessageW(GetParent(c), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(c), LBN_SELCHANGE), reinterpret_cast<LPARAM>(c));
        return 0;
    }
    if (cmd == L"settextfile" && argc > 4) {
        HWND c = controlOf(top, argv[3]);
        if (!c) return 1;
        bool read = false;
        const std::wstring text = fileText(argv[4], read);
        if (!read) return 1;
        SendMessageW(c, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        return 0;
    }
    if (cmd == L"loadtime" && argc > 6) {
        HWND list = controlOf(top, argv[3]);
        HWND c = controlOf(top, argv[5]);
        if (!list || !c) return 1;
        return loadTime(list, _wtoi(argv[4]), c, _wtoi(argv[6]));
    }
    if (cmd == L"opentime" && argc > 6) {
        HWND button = findChild(top, argv[3]);
        if (!button) return 1;
        return openTime(button, argv[4], argv[5], _wtoi(argv[6]));
    }
    if (cmd == L"bareedit" && argc > 7) {
        HWND c = controlOf(top, argv[3]);
        bool read = false;
        const std::wstring text = fileText(argv[4], read);
        if (!c || !read) return 1;
        return bareEdit(c, text, argv[5], _wtoi(argv[6]), _wtoi(argv[7]));
    }
    if (cmd == L"type" && argc > 5) {
        HWND c = controlOf(top, argv[3]);
        const int perSecond = _wtoi(argv[4]);
        const int seconds = _wtoi(argv[5]);
        if (!c || perSecond <= 0 || seconds <= 0) return 1;
        const int total = perSecond * seconds;
        const DWORD start = GetTickCount();
        int typed = 0;
        for (; typed < total; ++typed) {
            // Paced from the start, so a slow append does not stretch the run.
            const DWORD due = start + static_cast<DWORD>(static_cast<long long>(typed) * 1000 / perSecond);
            const DWORD now = GetTickCount();
            if (static_cast<LONG>(due - now) > 0) Sleep(due - now);
            const auto end = static_cast<WPARAM>(SendMessageW(c, WM_GETTEXTLENGTH, 0, 0));
            SendMessageW(c, EM_SETSEL, end, static_cast<LPARAM>(end));
            SendMessageW(c, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"\u5b57"));
        }
        std::printf("%d\n", typed);
        return 0;
    }
    if (cmd == L"clickin" && argc > 3) {
        HWND c = controlOf(top, argv[3]);
        if (!c) return 1;
        RECT r;
        GetClientRect(c, &r);
        const LPARAM middle = MAKELPARAM(r.right / 2, r.bottom / 2);
        SendMessageW(c, WM_LBUTTONDOWN, MK_LBUTTON, middle);
        SendMessageW(c, WM_LBUTTONUP, 0, middle);
        return 0;
    }
    if (cmd == L"enter" && argc > 3) {
        HWND c = controlOf(top, argv[3]);
        if (!c) return 1;
        SendMessageW(c, WM_KEYDOWN, VK_RETURN, 0x001C0001);
        SendMessageW(c, WM_CHAR, L'\r', 0x001C0001);
        SendMessageW(c, WM_KEYUP, VK_RETURN, static_cast<LPARAM>(0xC01C0001u));
        return 0;
    }
    if (cmd == L"id" && argc > 3) {
        HWND c = controlOf(top, argv[3]);
        if (!c) return 1;
        std::printf("%d\n", GetDlgCtrlID(c));
        return 0;
    }
    if (cmd == L"address") {
        // The web view keeps the address it shows as its window text.
        struct S {
            HWND found;
        } search{nullptr};
        EnumChildWindows(
            top,
            [](HWND h, LPARAM lp) -> BOOL {
                wchar_t cls[32] = {};
                GetClassNameW(h, cls, 32);
                if (IsWindowVisible(h) && wcscmp(cls, L"PenloomWebView") == 0) reinterpret_cast<S*>(lp)->found = h;
                return reinterpret_cast<S*>(lp)->found ? FALSE : TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        if (!search.found) return 1;
        std::printf("%s\n", bytesIn(CP_UTF8, controlText(search.found)).c_str());
        return 0;
    }
    if (cmd == L"clicktime" && argc > 3) {
        HWND c = findChild(top, argv[3]);
        if (!c) return 1;
        const ULONGLONG start = GetTickCount64();
        SendMessageW(c, BM_CLICK, 0, 0);
        // What the click left to paint, painted; nothing else is redrawn.
        RedrawWindow(top, nullptr, nullptr, RDW_ALLCHILDREN | RDW_UPDATENOW);
        std::printf("%llu\n", GetTickCount64() - start);
        return 0;
    }
    if (cmd == L"rect") {
        RECT r;
        GetWindowRect(top, &r);
        std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
        return 0;
    }
    return 2;
}
