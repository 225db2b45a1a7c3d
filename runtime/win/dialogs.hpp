#pragma once
// The system's common dialogs that windows use as services.
#include <windows.h>

#include <functional>
#include <string>

namespace rt {

// A font as the font dialog shows it. Face is GBK; size in tenths of a point.
struct FontChoice {
    std::string face;
    int pointTenths = 120;
    bool bold = false, italic = false, underline = false, strikeout = false;
};

// The font dialog as a component: it keeps its values between showings. show() is modal and
// returns the dialog's values afterwards, the chosen ones when confirmed, the kept ones when cancelled.
class FontDialog {
public:
    explicit FontDialog(FontChoice initial) : current_(std::move(initial)) {}
    FontChoice show(HWND owner);
    [[nodiscard]] const FontChoice& current() const { return current_; }

private:
    FontChoice current_;
};

// The system's folder-browsing dialog: folders only, with a field to type a path, opening at the nearest
// existing folder of `start`. Returns the chosen folder's full path (a drive root keeps its backslash,
// "D:\\"), or the empty text when the user cancels or the dialog fails.
[[nodiscard]] std::wstring browseForFolder(HWND owner, const std::wstring& prompt, const std::wstring& start);
// Tests: the hook answers in place of the dialog, given the prompt; an empty hook restores the dialog.
void setBrowseForFolderHook(std::function<std::wstring(const std::wstring& prompt)> hook);

// The system's open-file dialog for one existing file. The filter is "what is shown|pattern". Returns the
// file's full path, or the empty text when the user cancels or the dialog fails.
[[nodiscard]] std::wstring openFileDialog(HWND owner, const std::wstring& filter);
// Tests: the hook answers in place of the dialog, given the filter; an empty hook restores the dialog.
void setOpenFileHook(std::function<std::wstring(const std::wstring& filter)> hook);

// The system's save-file dialog, opening in the folder of `proposed` with its name filled in; the ".txt" of
// the filter's first pattern is added to a name typed without one, and replacing an existing file is asked
// first. Returns the chosen file's full path, or the empty text when the user cancels or the dialog fails.
[[nodiscard]] std::wstring saveFileDialog(HWND owner, const std::wstring& filter, const std::wstring& proposed);
// Tests: the hook answers in place of the dialog, given the proposed path; an empty hook restores the dialog.
void setSaveFileHook(std::function<std::wstring(const std::wstring& proposed)> hook);

}  // namespace rt
