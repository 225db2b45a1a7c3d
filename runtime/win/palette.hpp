#pragma once
// The house colours, shared by both programs' windows and our own controls.
#include <windows.h>

namespace rt::palette {

inline constexpr COLORREF kInk = RGB(31, 58, 95);      // text
inline constexpr COLORREF kLink = RGB(63, 124, 193);   // links, a selected row
inline constexpr COLORREF kMuted = RGB(96, 118, 145);  // notes beside the controls
inline constexpr COLORREF kPaper = RGB(255, 255, 255);

}  // namespace rt::palette
