// The loops that run our windows, and what ends the program when the last of them goes.
#include "runtime/win/window.hpp"

#include <commctrl.h>

#include <functional>
#include <string>

#include "runtime/win/controls.hpp"
#include "runtime/win/window_internal.hpp"

namespace rt {

using namespace windowInternal;

namespace {

// Runs in place of the default quit when set; without it the end posts WM_QUIT.
std::function<void()> g_lastWindowGone;
// g_holds counts live ProgramHold objects; while any lives, the end of the last window only sets
// g_endPending.
int g_holds = 0;
bool g_endPending = false;  // the last window went while a hold was taken

}  // namespace

// Only windows of our own class keep a Window pointer in GWLP_USERDATA, so the class is checked
// before the pointer is read; a null pointer counts as not pending.
bool isDestroyPending(HWND hwnd) {
    wchar_t cls[32] = {};
    GetClassNameW(hwnd, cls, 32);
    if (std::wstring(cls) != kWindowClass) return false;
    auto* w = reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    return w && w->destroyPending();
}

HWND stayingWindow(HWND except) {
    struct Search {
        HWND except;
        HWND found = nullptr;
    } search{except};
    // Looks only at this thread's windows and returns the first visible, enabled window of our
    // class that is neither except nor about to be destroyed. It returns null when there is none.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND h, LPARAM lp) -> BOOL {
            auto* s = reinterpret_cast<Search*>(lp);
            wchar_t cls[32] = {};
            GetClassNameW(h, cls, 32);
            if (h == s->except || std::wstring(cls) != kWindowClass || !IsWindowVisible(h) || !IsWindowEnabled(h) ||
                isDestroyPending(h)) {
                return TRUE;
            }
            s->found = h;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

void setLastWindowGoneHandler(std::function<void()> handler) { g_lastWindowGone = std::move(handler); }
int liveWindowCount() { return g_liveWindows; }

void windowInternal::lastWindowGone() {
    if (g_holds > 0) {
        g_endPending = true;
        return;
    }
    if (g_lastWindowGone) g_lastWindowGone();
    else PostQuitMessage(0);
}

ProgramHold::ProgramHold() { ++g_holds; }

ProgramHold::~ProgramHold() {
    // Only the last hold to go acts, and only if an end was put off meanwhile.
    if (--g_holds > 0 || !g_endPending) return;
    g_endPending = false;
    // A window opened meanwhile keeps the program going.
    if (g_liveWindows == 0) lastWindowGone();
}

int runMessageLoop() {
    MSG msg;
    // Also stops when GetMessageW returns -1 on error; the exit code is WM_QUIT's wParam.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (translateDialogKey(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}

bool pumpMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // The WM_QUIT is taken off the queue here, and false tells the caller to stop.
        if (msg.message == WM_QUIT) return false;
        if (translateDialogKey(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return true;
}

void registerClasses(HINSTANCE instance) {
    // Later calls do nothing, so every window may call this before it is created.
    static bool done = false;
    if (done) return;
    done = true;
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES | ICC_TAB_CLASSES | ICC_PROGRESS_CLASS | ICC_BAR_CLASSES};
    InitCommonControlsEx(&icc);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &Window::windowProcEntry;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kWindowClass;
    RegisterClassExW(&wc);
    registerControlClasses(instance);
    // The id of the message broadcast when the taskbar is created anew, stored for the windows to
    // compare against.
    g_taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
}

}  // namespace rt
