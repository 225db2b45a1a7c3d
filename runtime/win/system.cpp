/*
 * Gathers the Windows services the programs lean on: the program's folder, shell opening, embedded
 * resources, hidden batch runs, fonts, DPI, the clipboard, and one running instance per program
 * folder. That last part turns on a key hashed from the folder path. claimProgramFolder uses it to
 * name a session-local mutex, and tagWindowForFolder stores it as a window property, so a second
 * start can find the first instance's windows and bring forward the one that takes input. The
 * program folder and shell opening have slots that tests fill in place of the system.
 */
#include "runtime/win/system.hpp"

#include "runtime/charsets.hpp"

#include <shellapi.h>
#include <uxtheme.h>

#include <cstring>
#include <cwctype>

#include "runtime/text.hpp"

namespace rt {

namespace {

std::filesystem::path& programDirSlot() {
    static std::filesystem::path dir;
    return dir;
}

constexpr wchar_t kFolderProp[] = L"PenloomFolder";
constexpr wchar_t kMainProp[] = L"PenloomMain";

// The key is a 64-bit hash over the normalised path, taken character by character. For example
// "C:/Books" and "c:\books" give the same key, since slashes become backslashes and letters are
// lowered first.
std::uint64_t folderKey(const std::filesystem::path& dir) {
    // Folder names compare without regard to case on Windows.
    std::uint64_t h = 1469598103934665603ull;
    for (wchar_t c : dir.lexically_normal().wstring()) {
        h ^= static_cast<std::uint64_t>(std::towlower(static_cast<wint_t>(c == L'/' ? L'\\' : c)));
        h *= 1099511628211ull;
    }
    return h | 1;  // never zero: a zero property reads as absent
}

// Called only when the named family exists; returning 0 ends the enumeration at its first match.
int CALLBACK fontExists(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

bool faceInstalled(const wchar_t* face) {
    LOGFONTW lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    // The face is cut to fit, and the zeroed LOGFONTW keeps the copy terminated.
    wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    bool found = false;
    HDC dc = GetDC(nullptr);
    EnumFontFamiliesExW(dc, &lf, fontExists, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, dc);
    return found;
}

const wchar_t* uiFace() {
    // Decided once per process on first use. The first installed face in the list wins, and the
    // first entry stands when none is found.
    static const wchar_t* face = [] {
        // Windows ships YaHei UI; under Wine the WenQuanYi font carries the Chinese glyphs.
        const wchar_t* faces[] = {L"Microsoft YaHei UI", L"Microsoft YaHei", L"WenQuanYi Micro Hei", L"SimSun"};
        const wchar_t* pick = faces[0];
        for (const wchar_t* f : faces) {
            if (faceInstalled(f)) {
                pick = f;
                break;
            }
        }
        return pick;
    }();
    return face;
}

HWND windowToActivate(std::uint64_t key) {
    struct Search {
        std::uint64_t key;
        HWND main = nullptr, other = nullptr;
    } search{key};
    EnumWindows(
        [](HWND h, LPARAM lp) -> BOOL {
            auto* s = reinterpret_cast<Search*>(lp);
            // Windows without the property read 0, which no key equals. A window marked as main
            // wins; otherwise the first other match seen is kept.
            if (reinterpret_cast<std::uint64_t>(GetPropW(h, kFolderProp)) == s->key) {
                if (GetPropW(h, kMainProp)) s->main = h;
                else if (!s->other) s->other = h;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.main ? search.main : search.other;
}

}  // namespace

std::string systemErrorText(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring words = n && text ? std::wstring(text, n) : std::wstring();
    if (text) LocalFree(text);
    while (!words.empty() && (words.back() == L'\r' || words.back() == L'\n' || words.back() == L' ')) words.pop_back();
    return fromWide(words);
}

std::filesystem::path programDirectory() {
    auto& dir = programDirSlot();
    // Cached after the first call. setProgramDirectory can set any folder, and setting an empty
    // one makes the next call ask the system again.
    if (dir.empty()) {
        std::wstring buf(MAX_PATH, L'\0');
        for (;;) {
            DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
            // A result that fills the whole buffer means the name was cut, so the buffer doubles
            // (260, 520, …) until the name fits with room to spare.
            if (n < buf.size()) {
                buf.resize(n);
                break;
            }
            buf.resize(buf.size() * 2);
        }
        dir = std::filesystem::path(buf).parent_path();
    }
    return dir;
}

void setProgramDirectory(std::filesystem::path dir) { programDirSlot() = std::move(dir); }

std::function<void(const std::wstring&)>& shellOpenHookSlot() {
    static std::function<void(const std::wstring&)> hook;
    return hook;
}

void setShellOpenHook(std::function<void(const std::wstring&)> hook) { shellOpenHookSlot() = std::move(hook); }

bool shellOpenAddress(const std::wstring& address) {
    // With a hook set, nothing is opened and the call counts as a success.
    if (shellOpenHookSlot()) {
        shellOpenHookSlot()(address);
        return true;
    }
    SHELLEXECUTEINFOW sei{};
    sei.cbSize = sizeof sei;
    sei.fMask = SEE_MASK_FLAG_NO_UI;  // a missing file must not open a blocking error box
    sei.lpFile = address.c_str();
    sei.nShow = SW_SHOWNORMAL;
    return ShellExecuteExW(&sei) != FALSE;
}

bool shellOpen(const std::filesystem::path& target) { return shellOpenAddress(target.wstring()); }

std::string_view resourceBytes(const wchar_t* name) {
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC res = FindResourceW(module, name, MAKEINTRESOURCEW(10));  // RT_RCDATA
    if (!res) return {};
    const void* data = LockResource(LoadResource(module, res));
    if (!data) return {};
    // The view points into the executable's own loaded image and stays valid while it is loaded; a
    // missing or unloadable resource gives an empty view.
    return {static_cast<const char*>(data), SizeofResource(module, res)};
}

UniqueKernelHandle runBatchHidden(const std::filesystem::path& folder, const std::wstring& batchName) {
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    std::wstring interpreter = std::wstring(system) + L"\\cmd.exe";
    // /d keeps cmd from running its AutoRun commands first. The line is built in a std::wstring
    // because CreateProcessW needs writable command-line memory.
    std::wstring commandLine = L"\"" + interpreter + L"\" /d /c \"" + batchName + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::wstring dir = folder.wstring();
    if (!CreateProcessW(interpreter.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        dir.c_str(), &si, &pi))
        return UniqueKernelHandle();
    // Only the process handle is kept, so the caller can wait for it; a failed start returns an
    // empty handle.
    CloseHandle(pi.hThread);
    return UniqueKernelHandle(pi.hProcess);
}

std::optional<std::string> commandPathText(const std::filesystem::path& path) {
    // The interpreter reads the batch in the system's code page: strict GBK, never a '?' in a path.
    auto inGbk = [](std::wstring_view wide) -> std::optional<std::string> {
        std::string out;
        if (encodeText(Charset::Gbk, codePoints(wide), out) != kAllConverted) return std::nullopt;
        return out;
    };
    const std::wstring wide = path.wstring();
    // Under code page 936 the full path is tried first. Otherwise, or when it does not encode
    // fully, the short form of the path is tried, and that too must encode without loss.
    if (GetACP() == 936) {
        if (auto text = inGbk(wide)) return text;
    }
    // The first call returns the size including the terminator; the second returns the length
    // without it, hence the resize.
    DWORD len = GetShortPathNameW(wide.c_str(), nullptr, 0);
    if (len == 0) return std::nullopt;
    std::wstring shortPath(len, L'\0');
    len = GetShortPathNameW(wide.c_str(), shortPath.data(), len);
    shortPath.resize(len);
    return inGbk(shortPath);
}

void setVisualStyle(int code) {
    // A code of zero or below leaves the theme properties as they were; every positive code sets
    // the same flags.
    if (code <= 0) return;
    SetThemeAppProperties(STAP_ALLOW_NONCLIENT | STAP_ALLOW_CONTROLS | STAP_ALLOW_WEBCONTENT);
}

void enablePerMonitorDpi() {
    // Systems without the per-monitor v2 context fall back to system-wide DPI awareness.
    if (!SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)) SetProcessDPIAware();
}

int systemDpi() {
    UINT dpi = GetDpiForSystem();
    return dpi ? static_cast<int>(dpi) : 96;
}

HFONT createUiFont(int points, bool bold, int dpi) {
    LOGFONTW lf{};
    // A negative height asks for that character height in pixels: 9 points at 96 dpi gives
    // MulDiv(9, 96, 72) = 12, so -12.
    lf.lfHeight = -MulDiv(points, dpi, 72);
    lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = CLEARTYPE_QUALITY;
    wcsncpy(lf.lfFaceName, uiFace(), LF_FACESIZE - 1);
    return CreateFontIndirectW(&lf);
}

HFONT createFont(const wchar_t* face, int pixelHeight, bool bold) {
    LOGFONTW lf{};
    lf.lfHeight = -pixelHeight;
    lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = CLEARTYPE_QUALITY;
    // A face that is not installed, or none at all, gives way to the UI face.
    wcsncpy(lf.lfFaceName, face && faceInstalled(face) ? face : uiFace(), LF_FACESIZE - 1);
    return CreateFontIndirectW(&lf);
}

namespace {
std::wstring folderMutexName(const std::filesystem::path& dir) {
    wchar_t name[64];
    // The "Local\" name keeps the mutex within the user's session; the key is written as 16 hex
    // digits.
    swprintf(name, 64, L"Local\\Penloom-%016llx", static_cast<unsigned long long>(folderKey(dir)));
    return name;
}
}  // namespace

bool programFolderInUse(const std::filesystem::path& dir) {
    // Only opens an existing mutex and never creates one, so asking does not claim the folder.
    UniqueKernelHandle mutex(OpenMutexW(SYNCHRONIZE, FALSE, folderMutexName(dir).c_str()));
    return static_cast<bool>(mutex);
}

bool claimProgramFolder(const std::filesystem::path& dir) {
    // Held for the rest of the process; the mutex stays alive as long as this handle does, and a
    // later call releases the earlier one.
    static UniqueKernelHandle mutex;
    std::uint64_t key = folderKey(dir);
    mutex.reset(CreateMutexW(nullptr, FALSE, folderMutexName(dir).c_str()));
    if (GetLastError() != ERROR_ALREADY_EXISTS) return true;
    mutex.reset();
    // The running instance may still be starting; give its window a moment to appear.
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (HWND h = windowToActivate(key)) {
            if (!IsWindowVisible(h)) ShowWindow(h, SW_SHOW);
            if (IsIconic(h)) ShowWindow(h, SW_RESTORE);
            SetForegroundWindow(windowTakingInput(h));
            break;
        }
        Sleep(100);
    }
    return false;
}

// A window under a modal box or 历史管理 takes no input: the window of the same program that does, the
// highest first, comes forward instead, so the author sees what waits for an answer.
HWND windowTakingInput(HWND h) {
    if (IsWindowEnabled(h)) return h;
    // A box of its own first (a message box, a dialog), then any window of the program (an ownerless one).
    struct Search {
        HWND owner;
        DWORD process = 0;
        HWND owned = nullptr, any = nullptr;
    } search{h};
    GetWindowThreadProcessId(h, &search.process);
    EnumWindows(
        [](HWND w, LPARAM lp) -> BOOL {
            auto* s = reinterpret_cast<Search*>(lp);
            DWORD process = 0;
            GetWindowThreadProcessId(w, &process);
            // Only visible, enabled windows of the same process count. The first such window is
            // kept as the fallback, and a window owned by h ends the search at once.
            if (process != s->process || !IsWindowVisible(w) || !IsWindowEnabled(w)) return TRUE;
            if (!s->any) s->any = w;
            if (GetWindow(w, GW_OWNER) == s->owner) {
                s->owned = w;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.owned ? search.owned : search.any ? search.any : h;
}

void tagWindowForFolder(HWND hwnd, const std::filesystem::path& dir, bool mainWindow) {
    // The key travels in the handle-sized property value and is compared there by
    // windowToActivate.
    SetPropW(hwnd, kFolderProp, reinterpret_cast<HANDLE>(folderKey(dir)));
    if (mainWindow) SetPropW(hwnd, kMainProp, reinterpret_cast<HANDLE>(1));
}

bool copyToClipboard(HWND owner, std::string_view gbk) {
    const std::wstring text = toWide(gbk);
    // Includes the terminator: "ab" needs (2 + 1) × 2 = 6 bytes.
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!memory) return false;
    if (void* p = GlobalLock(memory)) {
        std::memcpy(p, text.c_str(), bytes);
        GlobalUnlock(memory);
    }
    if (!OpenClipboard(owner)) {
        GlobalFree(memory);
        return false;
    }
    // Emptying the clipboard makes owner its owner before the text is placed.
    EmptyClipboard();
    // The clipboard owns the memory once it has taken it (MSDN, SetClipboardData).
    const bool taken = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    CloseClipboard();
    // Memory the clipboard did not take is still ours, so it is freed here.
    if (!taken) GlobalFree(memory);
    return taken;
}

}  // namespace rt
