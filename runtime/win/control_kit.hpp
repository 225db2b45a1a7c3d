#pragma once
// What our own control classes are made with: registration, procedure, painting, backgrounds, text, fonts.
#include <windows.h>

#include <functional>

#include "runtime/win/handle.hpp"

namespace rt {

// Key events of subclassed controls, forwarded to the top-level window (lParam: the control).
constexpr UINT kControlKeyDown = WM_APP + 10;
constexpr UINT kControlKeyUp = WM_APP + 11;

// Our containers (canvases, pages): what lies behind a control is found among them.
inline constexpr wchar_t kPanelClass[] = L"PenloomPanel";

void registerOwnClass(HINSTANCE instance, const wchar_t* name, WNDPROC proc, UINT style);

// The state a window of our own classes was given by its creator (CreateWindowEx's last argument).
template <class State>
State* stateGivenAtCreation(HWND, const CREATESTRUCTW& create) {
    return static_cast<State*>(create.lpCreateParams);
}

// Window procedure of our own control classes: the state object Make returns at creation (by default
// the one passed to CreateWindowEx) lives with the window and is deleted with it; Handle sees every
// message in between, with that state.
template <class State, LRESULT (*Handle)(HWND, UINT, WPARAM, LPARAM, State*),
          State* (*Make)(HWND, const CREATESTRUCTW&) = stateGivenAtCreation<State>>
LRESULT CALLBACK ownControlProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(Make(h, *reinterpret_cast<CREATESTRUCTW*>(lp))));
        // Stores the window text, which tools and screen readers read from outside the process.
        return DefWindowProcW(h, msg, wp, lp);
    }
    auto* s = reinterpret_cast<State*>(GetWindowLongPtrW(h, GWLP_USERDATA));
    if (msg == WM_NCDESTROY) {
        delete s;
        SetWindowLongPtrW(h, GWLP_USERDATA, 0);
        return DefWindowProcW(h, msg, wp, lp);
    }
    if (!s) return DefWindowProcW(h, msg, wp, lp);
    return Handle(h, msg, wp, lp, s);
}

// Messages a container passes on to its top-level window, so controls inside it act as if they sat on it.
[[nodiscard]] bool forwardsToTop(UINT msg);

// The push-button part of our clickable controls: the mouse presses it (captured) and it acts when
// released over it; BM_CLICK acts at once, Space when released. Returns whether msg was handled (result 0).
template <class Act>
bool pushButtonMessage(HWND h, UINT msg, WPARAM wp, LPARAM lp, bool& pressed, Act act) {
    switch (msg) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            pressed = true;
            SetCapture(h);
            InvalidateRect(h, nullptr, FALSE);
            return true;
        case WM_LBUTTONUP: {
            if (!pressed) return true;
            pressed = false;
            ReleaseCapture();
            InvalidateRect(h, nullptr, FALSE);
            POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
            RECT rc;
            GetClientRect(h, &rc);
            if (PtInRect(&rc, pt)) act();
            return true;
        }
        case WM_CAPTURECHANGED:
            if (pressed) {
                pressed = false;
                InvalidateRect(h, nullptr, FALSE);
            }
            return true;
        case BM_CLICK:
            if (IsWindowEnabled(h)) act();
            return true;
        // Space presses and releases as the left button does; Enter is the message loop's (BM_CLICK). A
        // release without its press (the key went down elsewhere) does nothing.
        case WM_KEYDOWN:
            if (wp != VK_SPACE) return false;
            if (!pressed) {
                pressed = true;
                InvalidateRect(h, nullptr, FALSE);
            }
            return true;
        case WM_KEYUP:
            if (wp != VK_SPACE) return false;
            if (!pressed || GetCapture() == h) return true;
            pressed = false;
            InvalidateRect(h, nullptr, FALSE);
            act();
            return true;
        case WM_KILLFOCUS:
            if (pressed && GetCapture() != h) {
                pressed = false;
                InvalidateRect(h, nullptr, FALSE);
            }
            return false;
        default:
            return false;
    }
}

// WM_PAINT of our own controls: what lies behind first, then the control's drawing, without flicker.
void paintBuffered(HWND h, const std::function<void(HDC, const RECT&)>& draw);

// A brush of this colour, kept for the program's life; the caller does not delete it.
[[nodiscard]] HBRUSH solidBrush(COLORREF colour);
// Fills a container's client area with its colour and picture.
void paintBackground(HWND container, HDC hdc, const wchar_t* picture, COLORREF colour);
// A window's colour with its picture as a top band of bandHeight device pixels, stretched across.
void paintBand(HWND window, HDC hdc, const wchar_t* picture, COLORREF colour, int bandHeight);
// Paints what lies behind a child control, so that it can draw over it.
void paintParentBackground(HWND child, HDC hdc);

// A new font like base, underlined; the caller owns it.
[[nodiscard]] HFONT underlinedFont(HFONT base);
// Font and text of our own controls that draw text: kept and repainted when they change; a given
// underline follows the font. Returns whether msg was one of these, with its result.
bool ownTextMessage(HWND h, UINT msg, WPARAM wp, LPARAM lp, HFONT& font, UniqueFont* underline, LRESULT& result);

}  // namespace rt
