#pragma once
// System facts and services that need no window of ours: folders, shell, resources, DPI, fonts, one instance.
#include <windows.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/win/handle.hpp"

namespace rt {

// The folder of the running executable; tests point it elsewhere.
[[nodiscard]] std::filesystem::path programDirectory();
void setProgramDirectory(std::filesystem::path dir);

// The system's own words for an error code (GetLastError), GBK, without the line end it comes with.
[[nodiscard]] std::string systemErrorText(DWORD code);

// Opens a file or address with its default action, without waiting and without error dialogs.
bool shellOpen(const std::filesystem::path& target);
bool shellOpenAddress(const std::wstring& address);
// Tests: what the two above would hand to the shell goes to the hook instead; an empty one restores the shell.
void setShellOpenHook(std::function<void(const std::wstring&)> hook);

// Bytes of an RCDATA resource of the running executable; empty when absent.
[[nodiscard]] std::string_view resourceBytes(const wchar_t* name);

// Runs a batch file of `folder` with the command interpreter, in that folder, without a window or
// error dialogs. The batch is named relative to the folder so that a '%' in the folder's name never
// reaches the interpreter's command line, where it would be expanded. Returns the process handle.
[[nodiscard]] UniqueKernelHandle runBatchHidden(const std::filesystem::path& folder, const std::wstring& batchName);
// GBK text of a path that the command interpreter can read in this locale: the long form when
// GBK holds it and the system's code page is 936, else the short 8.3 form; nothing when neither
// can be written in GBK (a folder named with Hangul or an emoji on a volume without short names).
[[nodiscard]] std::optional<std::string> commandPathText(const std::filesystem::path& path);

// Themed standard controls; code 2 in the application, 1 in the installer.
void setVisualStyle(int code);

void enablePerMonitorDpi();
[[nodiscard]] int systemDpi();
[[nodiscard]] HFONT createUiFont(int points, bool bold, int dpi);
// A font of this face, the interface face where the system lacks it; height of the characters in pixels.
[[nodiscard]] HFONT createFont(const wchar_t* face, int pixelHeight, bool bold);

// One running instance per program folder. Returns false when another instance runs there;
// that instance's windows are then shown and activated.
[[nodiscard]] bool claimProgramFolder(const std::filesystem::path& dir);
// The window to bring forward for `h`: h itself, or while it waits on a modal box or window, the highest
// visible window of its program that takes input.
[[nodiscard]] HWND windowTakingInput(HWND h);
// True while a Penloom runs from this folder (it holds the folder's one-instance mark).
[[nodiscard]] bool programFolderInUse(const std::filesystem::path& dir);
// Marks a top-level window as belonging to this program folder, so a second start can find it.
void tagWindowForFolder(HWND hwnd, const std::filesystem::path& dir, bool mainWindow);

// Stored text (GBK) on the clipboard as Unicode text, for any program to paste; false when the clipboard
// was not to be had (another program holding it open).
[[nodiscard]] bool copyToClipboard(HWND owner, std::string_view gbk);

}  // namespace rt
