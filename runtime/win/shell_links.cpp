/*
 * Finds the current user's desktop folder, and writes and reads shell shortcuts through the
 * shell-link COM object and its IPersistFile interface. A hook set with setDesktopFolderHook
 * replaces the known-folder lookup entirely. Each shortcut function creates its own shell-link
 * object per call, so COM must already be initialised on the calling thread, and each stops at its
 * first failing step.
 */
#include "runtime/win/shell_links.hpp"

#include <shlobj.h>
#include <shobjidl.h>

#include <string>

#include "runtime/win/handle.hpp"

namespace rt {

namespace {
std::function<std::optional<std::filesystem::path>()>& desktopHook() {
    static std::function<std::optional<std::filesystem::path>()> hook;
    return hook;
}
}  // namespace

void setDesktopFolderHook(std::function<std::optional<std::filesystem::path>()> hook) { desktopHook() = std::move(hook); }

std::optional<std::filesystem::path> desktopFolder() {
    // A non-empty hook decides alone, even when it answers nothing; the system is then never
    // asked.
    if (desktopHook()) return desktopHook()();
    PWSTR path = nullptr;
    const HRESULT hr = SHGetKnownFolderPath(FOLDERID_Desktop, KF_FLAG_DEFAULT, nullptr, &path);
    std::optional<std::filesystem::path> out;
    // A failed lookup and an empty path both give nothing. The path is freed whichever way it
    // went, since CoTaskMemFree accepts null.
    if (SUCCEEDED(hr) && path && *path) out = std::filesystem::path(path);
    CoTaskMemFree(path);
    return out;
}

HRESULT createShortcut(const std::filesystem::path& link, const std::filesystem::path& target, int showCommand) {
    ComPtr<IShellLinkW> shell;
    HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                  reinterpret_cast<void**>(shell.put()));
    if (FAILED(hr)) return hr;
    // Any failing step returns that step's HRESULT at once, and nothing is written to disk before
    // Save.
    if (FAILED(hr = shell->SetPath(target.c_str()))) return hr;
    if (FAILED(hr = shell->SetShowCmd(showCommand))) return hr;
    ComPtr<IPersistFile> file;
    if (FAILED(hr = shell->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.put())))) return hr;
    // TRUE makes the saved file the object's current file; an existing link at that path is
    // overwritten.
    return file->Save(link.c_str(), TRUE);
}

std::optional<ShortcutInfo> readShortcut(const std::filesystem::path& link) {
    ComPtr<IShellLinkW> shell;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(shell.put()))))
        return std::nullopt;
    ComPtr<IPersistFile> file;
    if (FAILED(shell->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.put())))) return std::nullopt;
    if (FAILED(file->Load(link.c_str(), STGM_READ))) return std::nullopt;
    ShortcutInfo info;
    // One buffer of 32,768 characters serves every getter in turn; c_str() cuts each answer at its
    // terminator, so what a longer earlier answer left behind never leaks into a later field.
    std::wstring buf(32768, L'\0');
    // SLGP_RAWPATH gives the target as stored, with any environment variables left unexpanded.
    // Without a readable target the whole shortcut counts as unreadable.
    if (FAILED(shell->GetPath(buf.data(), static_cast<int>(buf.size()), nullptr, SLGP_RAWPATH))) return std::nullopt;
    info.target = buf.c_str();
    (void)shell->GetShowCmd(&info.showCommand);
    if (SUCCEEDED(shell->GetArguments(buf.data(), static_cast<int>(buf.size())))) info.arguments = buf.c_str();
    if (SUCCEEDED(shell->GetWorkingDirectory(buf.data(), static_cast<int>(buf.size())))) info.workingFolder = buf.c_str();
    if (SUCCEEDED(shell->GetDescription(buf.data(), static_cast<int>(buf.size())))) info.description = buf.c_str();
    return info;
}

}  // namespace rt
