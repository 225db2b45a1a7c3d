/*
 * Shared drawing and message helpers for the program's own control classes: a per-colour brush
 * cache, buffered painting, font and text handling, class registration, and fills for containers
 * and window bands. paintBuffered paints into a memory bitmap. It first calls
 * paintParentBackground, which finds the panel lying under the control and has it erase into that
 * bitmap, shifted to the control's place. The brush cache is a function-local static shared by all
 * callers and never emptied.
 */
#include "runtime/win/control_kit.hpp"

#include <algorithm>
#include <map>
#include <string>

#include "runtime/win/pictures.hpp"

namespace rt {

namespace {

std::map<COLORREF, HBRUSH>& brushes() {
    static std::map<COLORREF, HBRUSH> cache;
    return cache;
}

// A temporary brush, deleted at once, so paintBand's colours never enter the shared cache.
void fillRect(HDC dc, const RECT& r, COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

}  // namespace

// One brush per colour, created on first request and handed out from then on. Callers must not
// delete it.
HBRUSH solidBrush(COLORREF c) {
    auto& cache = brushes();
    auto it = cache.find(c);
    if (it != cache.end()) return it->second;
    HBRUSH b = CreateSolidBrush(c);
    cache.emplace(c, b);
    return b;
}

bool ownTextMessage(HWND h, UINT msg, WPARAM wp, LPARAM lp, HFONT& font, UniqueFont* underline, LRESULT& result) {
    // result stays 0 for messages that are not handled.
    result = 0;
    switch (msg) {
        case WM_SETFONT:
            font = reinterpret_cast<HFONT>(wp);
            // The underlined copy is rebuilt from each new font, so links follow WM_SETFONT.
            if (underline) underline->reset(underlinedFont(font));
            // LOWORD(lp) is WM_SETFONT's redraw flag.
            if (LOWORD(lp)) InvalidateRect(h, nullptr, FALSE);
            return true;
        case WM_GETFONT: result = reinterpret_cast<LRESULT>(font); return true;
        case WM_SETTEXT:
            // DefWindowProcW stores the text. The repaint is needed because these controls draw
            // the text themselves.
            result = DefWindowProcW(h, msg, wp, lp);
            InvalidateRect(h, nullptr, FALSE);
            return true;
        default: return false;
    }
}

HFONT underlinedFont(HFONT base) {
    LOGFONTW lf{};
    // Falls back to DEFAULT_GUI_FONT when base is null or cannot be read.
    if (!base || !GetObjectW(base, sizeof lf, &lf)) GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
    lf.lfUnderline = TRUE;
    return CreateFontIndirectW(&lf);
}

void paintBuffered(HWND h, const std::function<void(HDC, const RECT&)>& draw) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(h, &ps);
    RECT rc;
    GetClientRect(h, &rc);
    HDC mem = CreateCompatibleDC(hdc);
    // The bitmap is at least 1×1 even when the client area is empty.
    HBITMAP bmp = CreateCompatibleBitmap(hdc, rc.right > 0 ? rc.right : 1, rc.bottom > 0 ? rc.bottom : 1);
    HGDIOBJ old = SelectObject(mem, bmp);
    paintParentBackground(h, mem);
    // The whole picture reaches the screen in one BitBlt, so partial drawing never shows.
    draw(mem, rc);
    BitBlt(hdc, 0, 0, rc.right, rc.bottom, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    EndPaint(h, &ps);
}

bool forwardsToTop(UINT msg) {
    switch (msg) {
        case WM_COMMAND:
        case WM_NOTIFY:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_DRAWITEM:
        case WM_MEASUREITEM:
        case kControlKeyDown:
        case kControlKeyUp:
            return true;
        default:
            return false;
    }
}

void registerOwnClass(HINSTANCE instance, const wchar_t* name, WNDPROC proc, UINT style) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // No background brush is set, so default erasing paints nothing.
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = name;
    RegisterClassExW(&wc);
}

void paintBackground(HWND container, HDC hdc, const wchar_t* picture, COLORREF colour) {
    RECT rc;
    GetClientRect(container, &rc);
    // CLR_INVALID means button face. The picture is drawn over the whole client area.
    FillRect(hdc, &rc, solidBrush(colour != CLR_INVALID ? colour : GetSysColor(COLOR_BTNFACE)));
    if (picture) drawPicture(hdc, picture, rc);
}

void paintParentBackground(HWND child, HDC hdc) {
    HWND container = GetParent(child);
    if (!container) return;
    RECT mine;
    GetWindowRect(child, &mine);
    // A control lying over a sibling container (a page, a canvas) shows that container, not its parent.
    HWND candidate = GetWindow(child, GW_HWNDNEXT);
    // Walks the siblings below the control in Z order and takes the first visible panel containing
    // the control's centre. It then looks again among that panel's children, so nested panels are
    // reached.
    while (candidate) {
        HWND next = nullptr;
        for (HWND s = candidate; s; s = GetWindow(s, GW_HWNDNEXT)) {
            if (!IsWindowVisible(s)) continue;
            wchar_t cls[32] = {};
            GetClassNameW(s, cls, 32);
            RECT r;
            GetWindowRect(s, &r);
            POINT centre{(mine.left + mine.right) / 2, (mine.top + mine.bottom) / 2};
            if (std::wstring(cls) == kPanelClass && PtInRect(&r, centre)) {
                next = s;
                break;
            }
        }
        if (!next) break;
        container = next;
        candidate = GetWindow(next, GW_CHILD);
    }
    POINT origin{mine.left, mine.top};
    ScreenToClient(container, &origin);
    POINT old;
    // The container erases in its own coordinates. Example: a control at (40,30) in the container
    // shifts the viewport by (-40,-30), so that point lands at (0,0) of the control's bitmap.
    OffsetViewportOrgEx(hdc, -origin.x, -origin.y, &old);
    SendMessageW(container, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0);
    SetViewportOrgEx(hdc, old.x, old.y, nullptr);
}

void paintBand(HWND window, HDC hdc, const wchar_t* picture, COLORREF colour, int bandHeight) {
    RECT rc;
    GetClientRect(window, &rc);
    fillRect(hdc, rc, colour != CLR_INVALID ? colour : GetSysColor(COLOR_BTNFACE));
    // The band is clamped to the client height.
    if (picture) drawPicture(hdc, picture, RECT{0, 0, rc.right, std::min<LONG>(bandHeight, rc.bottom)});
}

}  // namespace rt
