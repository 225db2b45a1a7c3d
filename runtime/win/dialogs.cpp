/*
 * Wraps the common font, folder, open and save dialogs, returning plain values, or an empty string
 * on cancel or failure. The folder, open and save calls each check a hook first: once set through
 * its setter, the hook's answer replaces the dialog, and it receives the prompt, the filter or the
 * proposed path. Each hook is a function-local static and stays until it is replaced. FontDialog
 * keeps its last choice in current_, which seeds the next show.
 */
#include "runtime/win/dialogs.hpp"

#include <commdlg.h>
#include <shlobj.h>

#include <algorithm>
#include <cwchar>
#include <filesystem>

#include "runtime/text.hpp"

namespace rt {

FontChoice FontDialog::show(HWND owner) {
    HDC screen = GetDC(nullptr);
    // Vertical pixels per inch of the screen, used to convert between tenths of a point and a
    // logical height.
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    LOGFONTW lf{};
    std::wstring face = toWide(current_.face);
    // Copies at most LF_FACESIZE-1 characters; the value-initialised last element keeps the name
    // NUL-terminated.
    wcsncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    // A negative height asks for the character height: 120 tenths (12 pt) at 96 DPI gives
    // -MulDiv(120, 96, 720) = -16.
    lf.lfHeight = -MulDiv(current_.pointTenths, dpi, 720);
    lf.lfWeight = current_.bold ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = current_.italic;
    lf.lfUnderline = current_.underline;
    lf.lfStrikeOut = current_.strikeout;
    lf.lfCharSet = DEFAULT_CHARSET;
    CHOOSEFONTW cf{};
    cf.lStructSize = sizeof cf;
    cf.hwndOwner = owner;
    cf.lpLogFont = &lf;
    cf.iPointSize = current_.pointTenths;
    cf.Flags = CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT;
    // On cancel or failure the previous choice comes back unchanged.
    if (!ChooseFontW(&cf)) return current_;
    current_.face = fromWide(lf.lfFaceName);
    // iPointSize is in tenths of a point; when it is 0 the size is rebuilt from the height, so 16
    // pixels at 96 DPI gives 120.
    current_.pointTenths = cf.iPointSize > 0 ? cf.iPointSize : MulDiv(lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight, 720, dpi);
    // Weights between normal and bold, such as 600, count as not bold.
    current_.bold = lf.lfWeight >= FW_BOLD;
    current_.italic = lf.lfItalic != 0;
    current_.underline = lf.lfUnderline != 0;
    current_.strikeout = lf.lfStrikeOut != 0;
    return current_;
}

namespace {

std::function<std::wstring(const std::wstring&)>& browseHook() {
    static std::function<std::wstring(const std::wstring&)> hook;
    return hook;
}

int CALLBACK browseCallback(HWND dialog, UINT msg, LPARAM, LPARAM data) {
    // Wine's dialog ignores a typed start path; a selection set once it is up works on both systems.
    if (msg == BFFM_INITIALIZED && data) SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, data);
    return 0;
}

// The folder itself when it exists, else its nearest existing parent; empty when none exists.
std::wstring nearestExisting(const std::wstring& start) {
    std::error_code ec;
    std::filesystem::path p(start);
    // A relative path gives empty, so the dialog opens at its default place.
    if (!p.has_root_name() && !p.has_root_directory()) return {};
    // At most 64 steps up; the loop also stops at the root, whose parent is itself.
    for (int depth = 0; depth < 64 && !p.empty(); ++depth) {
        // With an error_code, a failed check counts as not a directory instead of throwing.
        if (std::filesystem::is_directory(p, ec)) return p.wstring();
        if (p == p.parent_path()) break;
        p = p.parent_path();
    }
    return {};
}

}  // namespace

void setBrowseForFolderHook(std::function<std::wstring(const std::wstring&)> hook) { browseHook() = std::move(hook); }

std::wstring browseForFolder(HWND owner, const std::wstring& prompt, const std::wstring& start) {
    if (browseHook()) return browseHook()(prompt);
    const std::wstring initial = nearestExisting(start);
    BROWSEINFOW bi{};
    bi.hwndOwner = owner;
    bi.lpszTitle = prompt.c_str();
    bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_NEWDIALOGSTYLE;
    bi.lpfn = browseCallback;
    bi.lParam = initial.empty() ? 0 : reinterpret_cast<LPARAM>(initial.c_str());
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&bi);
    if (!chosen) return {};
    // 32768 characters hold the longest extended-length path.
    std::wstring path(32768, L'\0');
    bool ok = SHGetPathFromIDListEx(chosen, path.data(), static_cast<DWORD>(path.size()), GPFIDL_DEFAULT);
    if (!ok) ok = SHGetPathFromIDListW(chosen, path.data());  // systems without the long-path form
    CoTaskMemFree(chosen);
    if (!ok) return {};
    // The buffer is trimmed to the text before the first NUL.
    path.resize(wcslen(path.c_str()));
    return path;
}

namespace {

std::function<std::wstring(const std::wstring&)>& openFileHook() {
    static std::function<std::wstring(const std::wstring&)> hook;
    return hook;
}

std::function<std::wstring(const std::wstring&)>& saveFileHook() {
    static std::function<std::wstring(const std::wstring&)> hook;
    return hook;
}

// "shown|pattern" becomes the dialog's list of NUL-ended pairs.
std::wstring filterPairs(const std::wstring& filter) {
    // "Text|*.txt|All|*.*" becomes "Text\0*.txt\0All\0*.*" followed by two NULs; the list ends at
    // the double NUL.
    std::wstring pairs = filter;
    for (wchar_t& c : pairs) {
        if (c == L'|') c = L'\0';
    }
    pairs.append(2, L'\0');
    return pairs;
}

// What both file dialogs share; `pairs` and `file` must outlive the call that uses the result.
OPENFILENAMEW fileDialogBase(HWND owner, const std::wstring& pairs, std::wstring& file) {
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = pairs.c_str();
    ofn.lpstrFile = file.data();
    // nMaxFile is the whole buffer, so the dialog may write up to 32767 characters plus the NUL.
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    // The program finds its files from its own folder: the dialog must not move the current one.
    ofn.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    return ofn;
}

}  // namespace

void setOpenFileHook(std::function<std::wstring(const std::wstring&)> hook) { openFileHook() = std::move(hook); }

std::wstring openFileDialog(HWND owner, const std::wstring& filter) {
    if (openFileHook()) return openFileHook()(filter);
    const std::wstring pairs = filterPairs(filter);
    std::wstring file(32768, L'\0');
    OPENFILENAMEW ofn = fileDialogBase(owner, pairs, file);
    ofn.Flags |= OFN_FILEMUSTEXIST;
    if (!GetOpenFileNameW(&ofn)) return {};
    file.resize(wcslen(file.c_str()));
    return file;
}

void setSaveFileHook(std::function<std::wstring(const std::wstring&)> hook) { saveFileHook() = std::move(hook); }

std::wstring saveFileDialog(HWND owner, const std::wstring& filter, const std::wstring& proposed) {
    // The save hook receives the proposed path, not the filter.
    if (saveFileHook()) return saveFileHook()(proposed);
    const std::wstring pairs = filterPairs(filter);
    const std::filesystem::path p(proposed);
    const std::wstring folder = p.parent_path().wstring();
    std::wstring file(32768, L'\0');
    const std::wstring name = p.filename().wstring();
    // The buffer starts as the proposed file name; its last element stays NUL even when the name
    // is cut.
    name.copy(file.data(), std::min(name.size(), file.size() - 1));
    // The extension the dialog adds: the first pattern's, without "*.".
    std::wstring extension;
    // "Text|*.txt;*.log" gives "txt". "All|*.*" gives "*", which is cleared, so no extension is
    // added.
    if (const auto bar = filter.find(L'|'); bar != std::wstring::npos) {
        extension = filter.substr(bar + 1);
        extension = extension.substr(0, extension.find_first_of(L";|"));
        if (extension.rfind(L"*.", 0) == 0) extension.erase(0, 2);
        if (extension.find_first_of(L"*?") != std::wstring::npos) extension.clear();
    }
    OPENFILENAMEW ofn = fileDialogBase(owner, pairs, file);
    // Without a folder in the proposed path, the dialog chooses where to start.
    ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    ofn.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
    ofn.Flags |= OFN_OVERWRITEPROMPT;
    if (!GetSaveFileNameW(&ofn)) return {};
    file.resize(wcslen(file.c_str()));
    // Wine's dialog leaves a full path typed without an extension as it is (seen on Wine 8); Windows adds it.
    if (!extension.empty() && !std::filesystem::path(file).has_extension()) file += L"." + extension;
    return file;
}

}  // namespace rt
