#pragma once
// What the files of Window and Control share, and no one else needs.
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace rt::windowInternal {

inline constexpr wchar_t kWindowClass[] = L"PenloomWindow";

// Windows of ours alive; the program ends when it drops to 0 (lastWindowGone).
inline int g_liveWindows = 0;
inline UINT g_taskbarCreated = 0;
inline unsigned g_changeNotices = 0;  // EN_CHANGE notifications seen, to tell whether WM_SETTEXT sent one

// Ends the program, or marks it to end once the last ProgramHold goes.
void lastWindowGone();

std::wstring wide(std::u8string_view utf8);
// Modifier sum of key events: 1 Ctrl, 2 Shift, 4 Alt.
int currentModifiers();
bool isEditClass(HWND h);
// The radio buttons of one container, in the order of their definitions.
std::vector<HWND> radioGroup(HWND member);

}  // namespace rt::windowInternal
