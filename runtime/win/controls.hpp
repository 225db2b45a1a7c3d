#pragma once
// Controls made from their definitions: the factory of every kind, and the basic kinds' own classes.
#include <windows.h>

#include "runtime/win/window_def.hpp"

namespace rt {

// Background of pages of a page control.
constexpr COLORREF kPageColour = RGB(248, 251, 255);

// Every class of our own controls, of every kind.
void registerControlClasses(HINSTANCE instance);
HWND createControl(const ControlDef& def, HWND parent, int id, HWND topLevel);
HWND createPage(HWND parent, HWND topLevel, int index);

// WM_CTLCOLORSTATIC and WM_CTLCOLORBTN of a window for one of its controls (def null when not ours).
LRESULT colourStatic(HDC hdc, HWND control, const ControlDef* def);

}  // namespace rt
