#pragma once
// Control kinds of our own beyond the basic ones: the splitter, the colour picker and the list with
// small icons; and the forwarding that lets controls sit inside a group box.
#include <windows.h>

#include <span>
#include <string>

#include "runtime/win/window_def.hpp"

namespace rt {

// Splitter released after a drag: wParam the splitter, lParam a DragReport (device pixels).
constexpr UINT kControlDragged = WM_APP + 12;
struct DragReport {
    int from = 0;  // left within the parent's client area before the drag
    int to = 0;    // target left
};

// Colour picker: WM_COMMAND notification once the author has chosen another colour.
constexpr WORD kColourChanged = 0x7E01;
constexpr UINT kPickerGetColour = WM_APP + 13;
constexpr UINT kPickerSetColour = WM_APP + 14;  // wParam: the COLORREF

void registerMoreControlClasses(HINSTANCE instance);
// Splitter, colour picker, icon list and buttons with the hand pointer (links); nullptr for any other kind.
HWND createMoreControl(const ControlDef& def, HWND parent, int id, HWND topLevel);
// Notifications of controls inside a group box go on to the window, as if they sat on it.
void forwardNotifications(HWND groupBox, HWND topLevel);
// Owner drawing of an icon list's item: image (the definition's picture) when it has one, then the text.
void drawIconListItem(const DRAWITEMSTRUCT& item, const std::wstring& text, const wchar_t* picture, int dpi);
// A row of a list box whose texts its Control keeps, in the definition's columns when it has them.
void drawTextListItem(const DRAWITEMSTRUCT& item, const std::wstring& text, int dpi, std::span<const int> columns = {});

}  // namespace rt
