/*
 * Drives the program's real windows for tests under Wine. DialogDriver and TitledWindowDriver act
 * on dialogs and on windows with a given title, from timers that run inside the loops showing
 * those windows, and MessageBoxResponder answers boxes through a DialogDriver. pressKey, pumpUntil
 * and drainQueue pass messages through rt::translateDialogKey before translating and dispatching,
 * as the program's loop does, and focusedName and tabWalk report where the focus lands.
 * DialogDriver keeps a per-thread chain through current_ and previous_, while TitledWindowDriver
 * has one static current_ and no chain. The rest makes temporary program folders, reads files and
 * window text, and writes PNG screenshots through WIC.
 */
#include "support.hpp"

#include "runtime/win/handle.hpp"
#include "runtime/win/window.hpp"

#include <commctrl.h>
#include <wincodec.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <random>

namespace testing_win {

// The constructor saves the driver that was current and then takes its place, and the CBT hook
// covers this thread only. The destructor puts the saved driver back, so drivers must end newest
// first, or current_ would point at a destroyed one.
DialogDriver::DialogDriver(std::function<void(HWND)> act) : previous_(current_), act_(std::move(act)) {
    current_ = this;
    hook_ = SetWindowsHookExW(WH_CBT, hook, nullptr, GetCurrentThreadId());
}

DialogDriver::~DialogDriver() {
    UnhookWindowsHookEx(hook_);
    current_ = previous_;
}

LRESULT CALLBACK DialogDriver::hook(int code, WPARAM wp, LPARAM lp) {
    // HCBT_ACTIVATE passes the window about to be activated in wp. #32770 is the dialog class name
    // and fits the 16-character buffer, while any longer name is read truncated and cannot match
    // it.
    if (code == HCBT_ACTIVATE && current_) {
        auto h = reinterpret_cast<HWND>(wp);
        wchar_t cls[16] = {};
        GetClassNameW(h, cls, 16);
        // The action waits on a 10 ms timer set on the box itself. The box's own loop delivers it
        // after activation, by which time the box's text is in place.
        if (std::wstring(cls) == L"#32770") SetTimer(h, kTimer, 10, act);
    }
    return CallNextHookEx(nullptr, code, wp, lp);
}

void CALLBACK DialogDriver::act(HWND h, UINT, UINT_PTR id, DWORD) {
    KillTimer(h, id);
    if (!current_) return;
    ++current_->seen;
    current_->act_(h);
}

TitledWindowDriver::TitledWindowDriver(std::wstring title, std::function<void(HWND, int)> act)
    : title_(std::move(title)), act_(std::move(act)) {
    current_ = this;
    // This is a thread timer with no window, firing every 20 ms. Whatever loop this thread runs
    // delivers it, modal loops included.
    timer_ = SetTimer(nullptr, 0, 20, tick);
}

TitledWindowDriver::~TitledWindowDriver() {
    KillTimer(nullptr, timer_);
    current_ = nullptr;
}

void CALLBACK TitledWindowDriver::tick(HWND, UINT, UINT_PTR, DWORD) {
    // busy_ keeps a tick that arrives while the action is pumping messages from starting the
    // action again.
    if (!current_ || current_->busy_) return;
    const auto found = windowsTitled(current_->title_);
    // Only the first window found is considered. last_ stops it from being acted on twice, and a
    // disabled window is left for a later tick.
    if (found.empty() || found.front() == current_->last_ || !IsWindowEnabled(found.front())) return;
    current_->last_ = found.front();
    current_->busy_ = true;
    BYTE none[256] = {};
    SetKeyboardState(none);
    current_->act_(found.front(), current_->seen++);
    current_->busy_ = false;
}

void pressButton(HWND dialog, int id) {
    // The message is posted, not sent, so the dialog's loop handles the click later and not inside
    // the caller.
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// driver_ is built last, after button_ and boxes_, because its lambda reaches both through this.
MessageBoxResponder::MessageBoxResponder(int button) : button_(button), driver_([this](HWND box) { answer(box); }) {}

void MessageBoxResponder::answer(HWND box) {
    // The message is the longest static text of the box.
    std::wstring text;
    for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        wchar_t cls[16] = {};
        GetClassNameW(c, cls, 16);
        std::wstring t = windowText(c);
        if (_wcsicmp(cls, L"Static") == 0 && t.size() > text.size()) text = t;
    }
    boxes_.push_back({text, windowText(box)});
    pressButton(box, button_);
}

TempProgramDir::TempProgramDir(const wchar_t* tag) {
    std::mt19937_64 rng(static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                        GetCurrentProcessId());
    dir_ = fs::temp_directory_path() / (std::wstring(tag) + L"-" + std::to_wstring(rng() % 1000000000ull));
    fs::create_directories(dir_);
}

TempProgramDir::~TempProgramDir() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

void TempProgramDir::installBlankStore() const {
    // With default options, copy_file throws when the target already exists, so a second install
    // needs the folder removed first.
    fs::create_directory(dir_ / L"小说数据");
    fs::copy_file(sourceDir() / "installer" / "payload" / "DATA.EDB", dir_ / L"小说数据" / "DATA.EDB");
    fs::copy_file(sourceDir() / "installer" / "payload" / "DATA.edt", dir_ / L"小说数据" / "DATA.edt");
}

bool pumpUntil(const std::function<bool()>& condition, int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is checked before any pumping and the deadline only between passes. A
    // condition that is already true therefore returns at once, and a slow handler can run past
    // timeoutMs.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (rt::translateDialogKey(msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    return true;
}

void pumpFor(int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    (void)pumpUntil([&] { return std::chrono::steady_clock::now() > end; }, ms + 1000);
}

namespace {
// Whatever is queued, as the program's message loop handles it.
void drainQueue() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (rt::translateDialogKey(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}
}  // namespace

void pressKey(UINT vk, std::initializer_list<int> held) {
    BYTE state[256] = {};
    // The high bit marks a key as down for GetKeyState in the handlers.
    for (int k : held) state[k] = 0x80;
    SetKeyboardState(state);
    const bool alt = std::find(held.begin(), held.end(), VK_MENU) != held.end();
    HWND target = GetFocus();
    if (!target) target = GetActiveWindow();
    PostMessageW(target, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, 1);
    // Draining after the down message lets a Tab move the focus before the up message is posted.
    drainQueue();
    // The key comes up where the focus is now, as a real key does.
    HWND now = GetFocus();
    PostMessageW(now ? now : target, alt ? WM_SYSKEYUP : WM_KEYUP, vk, 0xC0000001);
    drainQueue();
    BYTE none[256] = {};
    SetKeyboardState(none);
}

std::u8string focusedName(rt::Window& w) {
    HWND focus = GetFocus();
    if (!focus) return {};
    for (const rt::ControlDef& d : w.def().controls) {
        HWND h = w.control(d.name).hwnd();
        if (h && (h == focus || IsChild(h, focus))) {
            // Containers hold their members: the innermost wins.
            std::u8string name(d.name);
            for (const rt::ControlDef& inner : w.def().controls) {
                HWND i = w.control(inner.name).hwnd();
                // Among the controls nested in h that hold the focus, the one listed last in the
                // definition is kept.
                if (i && i != h && IsChild(h, i) && (i == focus || IsChild(i, focus))) name = inner.name;
            }
            return name;
        }
    }
    // If the window itself has the focus, the result is (window). Focus in any other window gives
    // (elsewhere).
    return focus == w.hwnd() ? u8"(window)" : u8"(elsewhere)";
}

std::vector<std::u8string> tabWalk(rt::Window& w, int presses, bool back) {
    std::vector<std::u8string> out;
    for (int i = 0; i < presses; ++i) {
        if (back) pressKey(VK_TAB, {VK_SHIFT});
        else pressKey(VK_TAB);
        out.push_back(focusedName(w));
    }
    return out;
}

bool savePng(HBITMAP bitmap, int width, int height, const fs::path& png) {
    std::error_code ec;
    fs::create_directories(png.parent_path(), ec);
    (void)CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    rt::ComPtr<IWICImagingFactory> factory;
    rt::ComPtr<IWICBitmap> source;
    rt::ComPtr<IWICStream> stream;
    rt::ComPtr<IWICBitmapEncoder> encoder;
    rt::ComPtr<IWICBitmapFrameEncode> frame;
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    // Each step runs only if the ones before it succeeded, in the order WIC needs: the stream is
    // opened before the encoder uses it, the frame is initialized before its size and format are
    // set, and the frame is committed before the encoder.
    return SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                      factory.putVoid())) &&
           SUCCEEDED(factory->CreateBitmapFromHBITMAP(bitmap, nullptr, WICBitmapIgnoreAlpha, source.put())) &&
           SUCCEEDED(factory->CreateStream(stream.put())) && SUCCEEDED(stream->InitializeFromFilename(png.c_str(), GENERIC_WRITE)) &&
           SUCCEEDED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.put())) &&
           SUCCEEDED(encoder->Initialize(stream.get(), WICBitmapEncoderNoCache)) &&
           SUCCEEDED(encoder->CreateNewFrame(frame.put(), nullptr)) && SUCCEEDED(frame->Initialize(nullptr)) &&
           SUCCEEDED(frame->SetSize(static_cast<UINT>(width), static_cast<UINT>(height))) &&
           SUCCEEDED(frame->SetPixelFormat(&format)) && SUCCEEDED(frame->WriteSource(source.get(), nullptr)) &&
           SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
}

bool saveWindowPng(HWND window, const fs::path& png) {
    RECT rc{};
    GetWindowRect(window, &rc);
    const int width = rc.right - rc.left, height = rc.bottom - rc.top;
    // The pixels are copied from the screen, so whatever covers the window at that moment appears
    // in the picture too.
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    rt::UniqueBitmap bitmap(CreateCompatibleBitmap(screen, width, height));
    HGDIOBJ old = SelectObject(mem, bitmap.get());
    BitBlt(mem, 0, 0, width, height, screen, rc.left, rc.top, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return savePng(bitmap.get(), width, height, png);
}

// Z: is the drive Wine maps to the host's root by default, placed before the source path.
fs::path sourceDir() { return fs::path(L"Z:" PENLOOM_SOURCE_DIR_W); }

std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::wstring windowText(HWND h) {
    std::wstring buf(static_cast<std::size_t>(GetWindowTextLengthW(h)) + 1, L'\0');
    int n = GetWindowTextW(h, buf.data(), static_cast<int>(buf.size()));
    buf.resize(static_cast<std::size_t>(n > 0 ? n : 0));
    return buf;
}

std::vector<HWND> windowsTitled(const std::wstring& title) {
    struct Search {
        std::wstring title;
        std::vector<HWND> found;
    } s{title, {}};
    // Only this thread's top-level windows are enumerated, and only an exact title matches. The
    // search state travels in the LPARAM, and returning TRUE continues the walk.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND h, LPARAM lp) -> BOOL {
            auto* search = reinterpret_cast<Search*>(lp);
            if (windowText(h) == search->title) search->found.push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&s));
    return s.found;
}

}  // namespace testing_win
