/*
 * Implements three window classes of its own (a splitter dragged sideways, a colour swatch that
 * opens the colour dialog, and a button drawn as an underlined link), creates them or an
 * owner-drawn list box from a ControlDef, and draws list rows. Each own control gets a MoreState
 * made in createMoreControl and passed as the creation parameter; each class is registered through
 * ownControlProc with its per-kind message function, and only the fields for its kind are used.
 * Results leave by message: a finished drag goes to the top-level window as kControlDragged, picks
 * and clicks go to the parent as WM_COMMAND. Group boxes get a subclass that passes some messages
 * on to the top-level window.
 */
#include "runtime/win/controls_more.hpp"

#include <commctrl.h>
#include <commdlg.h>
#include <windowsx.h>

#include <algorithm>
#include <string>

#include "runtime/text.hpp"
#include "runtime/win/control_kit.hpp"
#include "runtime/win/handle.hpp"
#include "runtime/win/pictures.hpp"
#include "runtime/win/palette.hpp"

namespace rt {

namespace {

constexpr wchar_t kSplitterClass[] = L"PenloomSplitter";
constexpr wchar_t kColourPickerClass[] = L"PenloomColourPicker";
constexpr wchar_t kLinkClass[] = L"PenloomLink";

using palette::kInk;
constexpr COLORREF kEdge = RGB(143, 169, 198);
constexpr COLORREF kSelected = palette::kLink;
constexpr COLORREF kSelectedIdle = RGB(215, 232, 250);

// One state per own control. def points into the caller's definition, so that definition must
// outlive the window.
struct MoreState {
    const ControlDef* def = nullptr;
    HWND topLevel = nullptr;
    // Splitter.
    bool dragging = false;
    // Cursor x within the splitter at the press, in client pixels; each move shifts the splitter
    // by how far the cursor has strayed from this point.
    int grabX = 0;
    // Left before the drag: put back when the drag is cancelled and reported as DragReport::from.
    int startLeft = 0;
    // Colour picker.
    COLORREF colour = RGB(255, 255, 255);
    // Held-down state kept by pushButtonMessage; painting moves the picker's swatch or recolours
    // the link's text while it is set.
    bool pressed = false;
    // Link.
    bool hover = false;
    // True while a TME_LEAVE request is active, so that WM_MOUSELEAVE arrives when the pointer
    // leaves.
    bool tracking = false;
    HFONT font = nullptr;  // the window's
    // Filled through ownTextMessage; while it is empty, painting uses the stock GUI font.
    UniqueFont underlined{};
};

// Top-left corner within the parent's client area.
POINT placeInParent(HWND h) {
    // GetWindowRect gives screen coordinates; mapping the top-left through the parent's client
    // area gives the frame SetWindowPos uses for a child.
    RECT r;
    GetWindowRect(h, &r);
    POINT p{r.left, r.top};
    ScreenToClient(GetParent(h), &p);
    return p;
}

int leftInParent(HWND h) { return placeInParent(h).x; }

// Only x changes: the top is read back from the current placement, and SWP_NOSIZE keeps the size.
void moveLeftTo(HWND h, int left) {
    // Above its neighbours while dragged, so the author sees where it will land.
    SetWindowPos(h, HWND_TOP, left, placeInParent(h).y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
}

// Makes a brush for each fill and deletes it at once, so no brush outlives the call.
void fillRect(HDC dc, const RECT& r, COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

// GetDpiForWindow returns 0 for an invalid window; falling back to 96 makes every MulDiv(x, dpi,
// 96) leave x as it is.
int dpiOf(HWND h) {
    UINT dpi = GetDpiForWindow(h);
    return dpi ? static_cast<int>(dpi) : 96;
}

LRESULT splitterMessage(HWND h, UINT msg, WPARAM wp, LPARAM lp, MoreState* s) {
    switch (msg) {
        case WM_ERASEBKGND: return 1;
        case WM_SETCURSOR:
            SetCursor(LoadCursorW(nullptr, IDC_SIZEWE));
            return TRUE;
        case WM_PAINT:
            paintBuffered(h, [&](HDC dc, const RECT& rc) {
                // Two hairlines and a grip in the middle; the rest shows the window behind.
                const int mid = rc.right / 2;
                // One unit per 96 DPI, rounded by MulDiv: 1 at 96 and 120, and 2 at 144 (1.5
                // rounds up).
                const int unit = MulDiv(1, dpiOf(h), 96);
                // Each hairline is one unit wide, one unit either side of the middle: with a width
                // of 8 at 96 DPI, mid is 4 and the lines cover x 2..3 and 5..6.
                fillRect(dc, RECT{mid - 2 * unit, rc.top + 2, mid - unit, rc.bottom - 2}, RGB(201, 221, 242));
                fillRect(dc, RECT{mid + unit, rc.top + 2, mid + 2 * unit, rc.bottom - 2}, RGB(201, 221, 242));
                const int cy = rc.bottom / 2;
                // Three grip squares, each two units across, spaced 5 units apart around the
                // vertical middle.
                for (int i = -1; i <= 1; ++i) {
                    int y = cy + i * 5 * unit;
                    fillRect(dc, RECT{mid - unit, y - unit, mid + unit, y + unit}, kEdge);
                }
            });
            return 0;
        case WM_LBUTTONDOWN:
            s->dragging = true;
            s->grabX = GET_X_LPARAM(lp);
            s->startLeft = leftInParent(h);
            // Capture keeps the moves and the release coming even when the cursor runs ahead of
            // the splitter.
            SetCapture(h);
            return 0;
        case WM_MOUSEMOVE:
            // The x in lp is relative to the splitter, which has already moved: grabbing at x=3
            // and reaching x=10 moves it 7 to the right, and the cursor is then at 3 again.
            if (s->dragging) moveLeftTo(h, leftInParent(h) + GET_X_LPARAM(lp) - s->grabX);
            return 0;
        case WM_LBUTTONUP: {
            if (!s->dragging) return 0;
            const int target = leftInParent(h) + GET_X_LPARAM(lp) - s->grabX;
            // Cleared before ReleaseCapture, because the WM_CAPTURECHANGED that follows would
            // otherwise treat the drop as a cancel and move the splitter back to startLeft.
            s->dragging = false;
            ReleaseCapture();
            moveLeftTo(h, target);
            DragReport report{s->startLeft, target};
            // Sent rather than posted: report lives on this stack frame, so the top-level window
            // must read it during the call.
            SendMessageW(s->topLevel, kControlDragged, reinterpret_cast<WPARAM>(h), reinterpret_cast<LPARAM>(&report));
            return 0;
        }
        case WM_CAPTURECHANGED:
            // Capture taken away mid-drag (another window, Escape): the drag is off.
            if (s->dragging) {
                s->dragging = false;
                moveLeftTo(h, s->startLeft);
            }
            return 0;
        case WM_KEYDOWN:
            // Escape only gives up the capture; the WM_CAPTURECHANGED that follows does the undo.
            if (wp == VK_ESCAPE && s->dragging) ReleaseCapture();
            return 0;
        default: break;
    }
    return DefWindowProcW(h, msg, wp, lp);
}

// Sixteen custom colours shared by every picker. The dialog reads and rewrites them through
// lpCustColors, so the author's additions last for the rest of the process.
COLORREF g_customColours[16] = {
    RGB(255, 255, 255), RGB(255, 249, 239), RGB(244, 249, 254), RGB(238, 245, 252), RGB(232, 240, 228), RGB(250, 240, 230),
    RGB(40, 40, 40),    RGB(31, 58, 95),    RGB(63, 124, 193),  RGB(90, 60, 40),    RGB(0, 0, 0),       RGB(255, 255, 255),
    RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255)};

void pickColour(HWND h, MoreState& s) {
    CHOOSECOLORW cc{};
    cc.lStructSize = sizeof cc;
    cc.hwndOwner = s.topLevel;
    cc.rgbResult = s.colour;
    cc.lpCustColors = g_customColours;
    cc.Flags = CC_RGBINIT | CC_FULLOPEN | CC_ANYCOLOR;
    // Nothing happens on cancel, when the picker was destroyed while the modal dialog ran, or when
    // the same colour comes back, so the parent hears only of real changes.
    if (!ChooseColorW(&cc) || !IsWindow(h) || cc.rgbResult == s.colour) return;
    s.colour = cc.rgbResult;
    InvalidateRect(h, nullptr, FALSE);
    // Notification code in the high word and control id in the low word, with the picker as
    // lParam, as a standard control sends WM_COMMAND.
    SendMessageW(GetParent(h), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), kColourChanged), reinterpret_cast<LPARAM>(h));
}

LRESULT colourPickerMessage(HWND h, UINT msg, WPARAM wp, LPARAM lp, MoreState* s) {
    // When pushButtonMessage takes the message, with pickColour as the picker's action, a mouse
    // press also moves the focus here so the focus frame shows.
    if (pushButtonMessage(h, msg, wp, lp, s->pressed, [h, s] { pickColour(h, *s); })) {
        if ((msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK) && GetFocus() != h) SetFocus(h);
        return 0;
    }
    switch (msg) {
        case WM_ERASEBKGND: return 1;
        case WM_PAINT:
            paintBuffered(h, [&](HDC dc, const RECT& rc) {
                const int unit = MulDiv(1, dpiOf(h), 96);
                const bool focused = GetFocus() == h;
                // The keyboard's focus shows as a frame twice as thick; the colour keeps its size.
                const int edge = focused && !(SendMessageW(h, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS) ? 2 : 1;
                RECT frame = rc;
                fillRect(dc, frame, focused ? kSelected : kEdge);
                // Edge plus white gap always take 3 units (2+1 focused, 1+2 otherwise): a 20×20
                // picker at 96 DPI keeps a 14×14 swatch either way.
                InflateRect(&frame, -edge * unit, -edge * unit);
                fillRect(dc, frame, RGB(255, 255, 255));
                InflateRect(&frame, -(3 - edge) * unit, -(3 - edge) * unit);
                // While pressed, the swatch moves one unit down and right, like a pushed button.
                if (s->pressed) OffsetRect(&frame, unit, unit);
                fillRect(dc, frame, s->colour);
            });
            return 0;
        case WM_GETDLGCODE: return DLGC_BUTTON;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            InvalidateRect(h, nullptr, FALSE);
            break;
        case kPickerGetColour: return static_cast<LRESULT>(s->colour);
        case kPickerSetColour:
            // A colour set by message sends no kColourChanged; only a pick in the dialog does.
            s->colour = static_cast<COLORREF>(wp);
            InvalidateRect(h, nullptr, FALSE);
            return 0;
        default: break;
    }
    return DefWindowProcW(h, msg, wp, lp);
}

void clickLink(HWND h) {
    // Sent as a standard button's BN_CLICKED, so the parent handles a link like any other button.
    SendMessageW(GetParent(h), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), BN_CLICKED), reinterpret_cast<LPARAM>(h));
}

// A button drawn as a link: underlined text on what lies behind it (or its own colour), the hand pointer.
LRESULT linkMessage(HWND h, UINT msg, WPARAM wp, LPARAM lp, MoreState* s) {
    if (pushButtonMessage(h, msg, wp, lp, s->pressed, [h] { clickLink(h); })) {
        if ((msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK) && GetFocus() != h) SetFocus(h);
        return 0;
    }
    switch (msg) {
        case WM_ERASEBKGND: return 1;
        case WM_SETCURSOR:
            SetCursor(LoadCursorW(nullptr, IDC_HAND));
            return TRUE;
        case WM_SETFONT:
        case WM_GETFONT:
        case WM_SETTEXT: {
            LRESULT r = 0;
            (void)ownTextMessage(h, msg, wp, lp, s->font, &s->underlined, r);
            return r;
        }
        case WM_MOUSEMOVE:
            if (!s->tracking) {
                // TME_LEAVE asks for a single WM_MOUSELEAVE. If the request fails, tracking stays
                // false and the next move tries again.
                TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, h, 0};
                s->tracking = TrackMouseEvent(&tme) != FALSE;
            }
            if (!s->hover) {
                // The window is repainted only when the hover state changes, not on every move.
                s->hover = true;
                InvalidateRect(h, nullptr, FALSE);
            }
            return 0;
        case WM_MOUSELEAVE:
            // Delivering the leave ends the tracking request, so the next move must renew it.
            s->tracking = false;
            s->hover = false;
            InvalidateRect(h, nullptr, FALSE);
            return 0;
        case WM_GETDLGCODE: return DLGC_BUTTON;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            InvalidateRect(h, nullptr, FALSE);
            break;
        case WM_PAINT:
            paintBuffered(h, [&](HDC dc, const RECT& rc) {
                // With no background of its own (CLR_INVALID), nothing is filled here.
                if (s->def->background != CLR_INVALID) fillRect(dc, rc, s->def->background);
                const int n = GetWindowTextLengthW(h);
                // One extra character for the NUL that GetWindowTextW writes, then trimmed back to
                // n.
                std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
                GetWindowTextW(h, text.data(), n + 1);
                text.resize(static_cast<std::size_t>(n));
                HGDIOBJ old = SelectObject(dc, s->underlined ? s->underlined.get() : GetStockObject(DEFAULT_GUI_FONT));
                SetBkMode(dc, TRANSPARENT);
                const COLORREF link = s->def->textColour != CLR_INVALID ? s->def->textColour : kSelected;
                // Hover or press shows the ink colour instead of the link colour.
                SetTextColor(dc, s->hover || s->pressed ? kInk : link);
                RECT r = rc;
                // DT_NOPREFIX shows '&' as it is instead of underlining the next letter.
                DrawTextW(dc, text.c_str(), n, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
                SelectObject(dc, old);
                if (GetFocus() == h && !(SendMessageW(h, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS)) DrawFocusRect(dc, &rc);
            });
            return 0;
        default: break;
    }
    return DefWindowProcW(h, msg, wp, lp);
}

LRESULT CALLBACK forwardSubclass(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR ref) {
    // ref is the top-level window given to forwardNotifications; the messages forwardsToTop
    // selects go there, so controls in the box notify it directly.
    if (forwardsToTop(msg)) return SendMessageW(reinterpret_cast<HWND>(ref), msg, wp, lp);
    if (msg == WM_ERASEBKGND) {
        // A group box paints only its frame (seen under Wine): what moved away from under it stayed drawn.
        auto brush = reinterpret_cast<HBRUSH>(SendMessageW(reinterpret_cast<HWND>(ref), WM_CTLCOLORSTATIC, wp,
                                                           reinterpret_cast<LPARAM>(h)));
        RECT rc;
        GetClientRect(h, &rc);
        FillRect(reinterpret_cast<HDC>(wp), &rc, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    return DefSubclassProc(h, msg, wp, lp);
}

}  // namespace

void registerMoreControlClasses(HINSTANCE instance) {
    // CS_DBLCLKS lets the picker and the link receive a quick second click as WM_LBUTTONDBLCLK,
    // which they also treat as a press; the splitter does not get it.
    registerOwnClass(instance, kSplitterClass, ownControlProc<MoreState, splitterMessage>, 0);
    registerOwnClass(instance, kColourPickerClass, ownControlProc<MoreState, colourPickerMessage>, CS_DBLCLKS);
    registerOwnClass(instance, kLinkClass, ownControlProc<MoreState, linkMessage>, CS_DBLCLKS);
}

HWND createMoreControl(const ControlDef& d, HWND parent, int id, HWND topLevel) {
    HINSTANCE inst = GetModuleHandleW(nullptr);
    DWORD style = WS_CHILD | (d.visible ? WS_VISIBLE : 0);
    DWORD ex = 0;
    const wchar_t* cls = nullptr;
    MoreState* state = nullptr;
    switch (d.kind) {
        case Kind::Splitter:
            cls = kSplitterClass;
            // Only def and topLevel are set; every other field keeps its default.
            state = new MoreState{&d, topLevel};
            break;
        case Kind::ColourPicker:
            cls = kColourPickerClass;
            style |= WS_TABSTOP;
            state = new MoreState{&d, topLevel};
            // The definition's background is the starting colour, or white when it gives none.
            state->colour = d.background != CLR_INVALID ? d.background : RGB(255, 255, 255);
            break;
        case Kind::Button:
            // A Button that reaches this function becomes a link.
            cls = kLinkClass;
            style |= WS_TABSTOP;
            state = new MoreState{&d, topLevel};
            break;
        case Kind::IconList:
            cls = WC_LISTBOXW;
            // LBS_NODATA, used with fixed owner drawing, stores no item data, so every row's text
            // and picture are supplied when it is drawn; LBS_NOINTEGRALHEIGHT lets the box take
            // any height.
            style |= WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | LBS_OWNERDRAWFIXED | LBS_NODATA | WS_VSCROLL;
            ex |= WS_EX_CLIENTEDGE;
            break;
        default:
            return nullptr;
    }
    // A picker draws no text, but screen readers announce its window text: its name where the definition gives none.
    const bool named = d.kind == Kind::ColourPicker && d.text.empty();
    std::wstring text = toWide(gbk(named ? d.name : d.text));
    HWND h = CreateWindowExW(ex, cls, text.c_str(), style, 0, 0, 0, 0, parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), inst, state);
    // The window was not made, so the state it would have received is freed here.
    if (!h) {
        delete state;
        return nullptr;
    }
    // Rows are 20 pixels at 96 DPI, scaled by the top-level window's DPI: 30 at 144.
    if (d.kind == Kind::IconList) SendMessageW(h, LB_SETITEMHEIGHT, 0, MulDiv(20, dpiOf(topLevel), 96));
    return h;
}

void forwardNotifications(HWND groupBox, HWND topLevel) {
    // Subclass id 2, with the top-level window as reference data; a null box is ignored.
    if (groupBox) SetWindowSubclass(groupBox, forwardSubclass, 2, reinterpret_cast<DWORD_PTR>(topLevel));
}

namespace {

// One row of our lists: the selection's colours, an optional icon column, the text on one line.
void drawListRow(const DRAWITEMSTRUCT& item, const std::wstring& text, bool iconColumn, const wchar_t* picture, UINT ellipsis,
                 int dpi, std::span<const int> columns = {}) {
    HDC dc = item.hDC;
    RECT rc = item.rcItem;
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    const bool focused = GetFocus() == item.hwndItem;
    // Selected rows take the strong colour only while the list has the focus and a pale one
    // otherwise; text is white only on the strong colour.
    COLORREF back = selected ? (focused ? kSelected : kSelectedIdle) : GetSysColor(COLOR_WINDOW);
    COLORREF ink = selected && focused ? RGB(255, 255, 255) : kInk;
    fillRect(dc, rc, back);
    // An itemID of -1 is drawn for an empty list: only the background and, when focused, the focus
    // rectangle.
    if (item.itemID != static_cast<UINT>(-1)) {
        const int margin = MulDiv(3, dpi, 96), icon = MulDiv(16, dpi, 96);
        if (picture) {
            // Centred vertically: a 20-pixel row and a 16-pixel icon give a top of rc.top + 2.
            int top = rc.top + ((rc.bottom - rc.top) - icon) / 2;
            drawPicture(dc, picture, RECT{rc.left + margin, top, rc.left + margin + icon, top + icon});
        }
        RECT tr = rc;
        // Every title starts after the icon column, whether its item has an image or not.
        tr.left += iconColumn ? 2 * margin + icon : margin;
        tr.right -= margin;
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, ink);
        if (columns.empty()) {
            DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &tr,
                      DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | ellipsis);
        } else {
            std::size_t from = 0;
            // Tabs split the text: piece i starts at columns[i], given in 96-DPI pixels. With
            // "a\tb" and columns {0, 100}, "a" fills 0..94 and "b" runs from 100 to the right
            // edge. Pieces beyond the last column are not drawn.
            for (std::size_t i = 0; i < columns.size() && from <= text.size(); ++i) {
                std::size_t to = text.find(L'\t', from);
                if (to == std::wstring::npos) to = text.size();
                RECT cell = tr;
                cell.left = tr.left + MulDiv(columns[i], dpi, 96);
                // A column's text stops short of the next one, so neighbours never touch.
                if (i + 1 < columns.size()) cell.right = std::min(tr.right, tr.left + MulDiv(columns[i + 1] - 6, dpi, 96));
                DrawTextW(dc, text.c_str() + from, static_cast<int>(to - from), &cell,
                          DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
                // After the last piece, to equals size, so from passes size and the loop stops
                // even if columns remain.
                from = to + 1;
            }
        }
    }
    if (item.itemState & ODS_FOCUS) DrawFocusRect(dc, &rc);
}

}  // namespace

void drawIconListItem(const DRAWITEMSTRUCT& item, const std::wstring& text, const wchar_t* picture, int dpi) {
    // The icon column is always reserved, and long titles lose their end.
    drawListRow(item, text, true, picture, DT_END_ELLIPSIS, dpi);
}

void drawTextListItem(const DRAWITEMSTRUCT& item, const std::wstring& text, int dpi, std::span<const int> columns) {
    // Paths lose their middle, so the file's name stays in sight.
    drawListRow(item, text, false, nullptr, DT_PATH_ELLIPSIS, dpi, columns);
}

}  // namespace rt
