/*
 * Creates the program's controls from their ControlDef and implements three own window classes:
 * panels (canvases and pages), pictures (plain or clickable), and labels that draw over what lies
 * behind them. Each own-class window gets a heap OwnControl through CreateWindowEx's last
 * argument. ownControlProc keeps it with the window and deletes it when the window goes. Panels
 * pass command, notify, colour and key messages to the top-level window, so controls inside them
 * act as if they sat on it. colourStatic picks text and background colours for statics and
 * read-only boxes, following the panel they sit on.
 */
#include "runtime/win/controls.hpp"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <string>

#include "runtime/text.hpp"
#include "runtime/win/control_kit.hpp"
#include "runtime/win/controls_more.hpp"
#include "runtime/win/handle.hpp"
#include "runtime/win/media_player.hpp"
#include "runtime/win/pictures.hpp"
#include "runtime/win/rich_text.hpp"
#include "runtime/win/webview.hpp"
#include "runtime/win/palette.hpp"

namespace rt {

namespace {

constexpr wchar_t kPictureClass[] = L"PenloomPicture";
constexpr wchar_t kLabelClass[] = L"PenloomLabel";

// Per-window state of our own control classes.
struct OwnControl {
    const ControlDef* def = nullptr;  // null for pages
    // The window that panels forward messages to.
    HWND topLevel = nullptr;
    HFONT font = nullptr;
    bool hover = false;
    // Set by a mouse press or Space, cleared by release, lost capture or focus.
    bool pressed = false;
    // True while a WM_MOUSELEAVE is armed.
    bool tracking = false;
    UniqueFont linkFont{};  // labels with the hand pointer: their font, underlined
};

// The pointer ownControlProc stored. It is null before WM_NCCREATE and after WM_NCDESTROY.
OwnControl* state(HWND h) { return reinterpret_cast<OwnControl*>(GetWindowLongPtrW(h, GWLP_USERDATA)); }

LRESULT panelMessage(HWND h, UINT msg, WPARAM wp, LPARAM lp, OwnControl* s) {
    if (forwardsToTop(msg)) return SendMessageW(s->topLevel, msg, wp, lp);
    switch (msg) {
        case WM_ERASEBKGND:
        case WM_PRINTCLIENT:
            // Pages have no def, so they get no picture and kPageColour. Returning 1 tells the
            // system the background is erased.
            paintBackground(h, reinterpret_cast<HDC>(wp), s->def ? s->def->picture : nullptr,
                            s->def ? s->def->background : kPageColour);
            return 1;
        default:
            return DefWindowProcW(h, msg, wp, lp);
    }
}

void clickPicture(HWND h) {
    // Reports BN_CLICKED with the control's own ID to its parent. When the parent is a panel, that
    // passes it on to the top level.
    SendMessageW(GetParent(h), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), BN_CLICKED), reinterpret_cast<LPARAM>(h));
}

LRESULT pictureMessage(HWND h, UINT msg, WPARAM wp, LPARAM lp, OwnControl* s) {
    const bool clickable = s->def->kind == Kind::PictureButton;
    if (clickable && pushButtonMessage(h, msg, wp, lp, s->pressed, [h] { clickPicture(h); })) {
        // Pressed shows the hover picture, offset. Only on a press: the action may have ended the window.
        if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK) s->hover = true;
        return 0;
    }
    switch (msg) {
        // Erasing happens inside WM_PAINT's buffer; erasing here too would flicker.
        case WM_ERASEBKGND: return 1;
        case WM_PAINT:
            paintBuffered(h, [&](HDC dc, const RECT& rc) {
                // The hover picture, when one exists, shows while hovering or pressed. It is
                // shifted 1 pixel only while pressed with the pointer still over it.
                const wchar_t* pic = (s->hover || s->pressed) && s->def->hoverPicture ? s->def->hoverPicture : s->def->picture;
                RECT where = rc;
                if (s->pressed && s->hover) OffsetRect(&where, 1, 1);
                if (pic) drawPicture(dc, pic, where);
                if (clickable && GetFocus() == h && !(SendMessageW(h, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS)) {
                    // As thick as a design pixel, so the dotted frame stays easy to see at 150 % and above.
                    const UINT dpi = GetDpiForWindow(h);
                    // Example: at 144 dpi MulDiv(1,144,96) rounds 1.5 to 2, giving two nested
                    // frames. At 120 dpi 1.25 rounds to 1.
                    const int lines = std::max(1, MulDiv(1, dpi ? static_cast<int>(dpi) : 96, 96));
                    RECT f = rc;
                    for (int i = 0; i < lines; ++i) {
                        InflateRect(&f, -1, -1);
                        DrawFocusRect(dc, &f);
                    }
                }
            });
            return 0;
        case WM_MOUSEMOVE:
            if (!clickable) break;
            // A leave notice is armed once and re-armed after each WM_MOUSELEAVE clears tracking.
            if (!s->tracking) {
                TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, h, 0};
                s->tracking = TrackMouseEvent(&tme) != FALSE;
            }
            // While hovering unpressed, no hit test is needed because leaving is reported. While
            // pressed and captured, a pointer outside the rectangle clears hover, so the unshifted
            // picture shows.
            if (!s->hover || s->pressed) {
                POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
                RECT rc;
                GetClientRect(h, &rc);
                bool inside = PtInRect(&rc, pt) != FALSE;
                if (inside != s->hover) {
                    s->hover = inside;
                    InvalidateRect(h, nullptr, FALSE);
                }
            }
            return 0;
        case WM_MOUSELEAVE:
            s->tracking = false;
            if (s->hover) {
                s->hover = false;
                InvalidateRect(h, nullptr, FALSE);
            }
            return 0;
        case WM_GETDLGCODE:
            // DLGC_BUTTON makes keyboard navigation treat clickable pictures as buttons.
            return clickable ? DLGC_BUTTON : 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            InvalidateRect(h, nullptr, FALSE);
            break;
        case WM_NCHITTEST:
            // A picture without action lets the mouse through to what lies beneath (a window's drag band).
            if (!clickable) return HTTRANSPARENT;
            break;
        default: break;
    }
    return DefWindowProcW(h, msg, wp, lp);
}

LRESULT labelMessage(HWND h, UINT msg, WPARAM wp, LPARAM lp, OwnControl* s) {
    switch (msg) {
        case WM_ERASEBKGND: return 1;
        case WM_SETFONT:
        case WM_GETFONT:
        case WM_SETTEXT: {
            LRESULT r = 0;
            (void)ownTextMessage(h, msg, wp, lp, s->font, s->def->handCursor ? &s->linkFont : nullptr, r);
            return r;
        }
        // Plain labels let the mouse through to what lies beneath.
        case WM_NCHITTEST: return s->def->handCursor ? HTCLIENT : HTTRANSPARENT;
        case WM_SETCURSOR:
            if (!s->def->handCursor) break;
            SetCursor(LoadCursorW(nullptr, IDC_HAND));
            return TRUE;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            // A label with the hand pointer acts on the press itself, not on a completed click.
            if (s->def->handCursor) clickPicture(h);
            return 0;
        // A link is a button to the keyboard: focused by Tab, pressed by Space (Enter: the message loop).
        case WM_GETDLGCODE: return s->def->handCursor ? DLGC_BUTTON : 0;
        case BM_CLICK:
            if (s->def->handCursor && IsWindowEnabled(h)) clickPicture(h);
            return 0;
        case WM_KEYDOWN:
            // Space down arms and Space up clicks. Focus changes disarm, so a release without its
            // press does nothing.
            if (s->def->handCursor && wp == VK_SPACE) s->pressed = true;
            return 0;
        case WM_KEYUP:
            if (s->def->handCursor && wp == VK_SPACE && s->pressed) {
                s->pressed = false;
                clickPicture(h);
            }
            return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            s->pressed = false;
            InvalidateRect(h, nullptr, FALSE);
            break;
        case WM_PAINT:
            paintBuffered(h, [&](HDC dc, const RECT& rc) {
                int n = GetWindowTextLengthW(h);
                std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
                GetWindowTextW(h, text.data(), n + 1);
                // The text is read afresh at each paint.
                text.resize(static_cast<std::size_t>(n));
                // A label lying over a text box takes the box's colour, not the page's behind both.
                if (s->def->background != CLR_INVALID) FillRect(dc, &rc, solidBrush(s->def->background));
                // Hand-pointer labels use the underlined font. Otherwise the label uses the
                // WM_SETFONT font, or DEFAULT_GUI_FONT without one.
                HFONT font = s->linkFont ? s->linkFont.get() : s->font;
                HGDIOBJ oldFont = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
                SetBkMode(dc, TRANSPARENT);
                SetTextColor(dc, s->def->textColour != CLR_INVALID ? s->def->textColour : palette::kInk);
                RECT r = rc;
                // DT_NOPREFIX shows & literally instead of as an underline marker.
                DrawTextW(dc, text.c_str(), n, &r, DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
                if (s->def->handCursor && GetFocus() == h && !(SendMessageW(h, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS)) {
                    // Around the text as drawn, not the whole label.
                    RECT used = rc;
                    DrawTextW(dc, text.c_str(), n, &used, DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
                    // The measured text rectangle is widened by 2 and 1 pixels but kept inside the
                    // label.
                    used.right = std::min(used.right + 2, rc.right);
                    used.bottom = std::min(used.bottom + 1, rc.bottom);
                    DrawFocusRect(dc, &used);
                }
                SelectObject(dc, oldFont);
            });
            return 0;
        default: break;
    }
    return DefWindowProcW(h, msg, wp, lp);
}

}  // namespace

void registerControlClasses(HINSTANCE instance) {
    // Must run before createControl makes any of these classes. It registers the remaining own
    // classes as well.
    registerOwnClass(instance, kPanelClass, ownControlProc<OwnControl, panelMessage>, 0);
    registerOwnClass(instance, kPictureClass, ownControlProc<OwnControl, pictureMessage>, CS_DBLCLKS);
    registerOwnClass(instance, kLabelClass, ownControlProc<OwnControl, labelMessage>, 0);
    registerMoreControlClasses(instance);
    registerMediaPlayerClass(instance);
}

// The brush comes from solidBrush's cache, so whoever returns it must not delete it. Example: a
// label on a page (panel without def) gets kPageColour. On a canvas without a colour, or on the
// top-level window, it gets button face.
LRESULT colourStatic(HDC hdc, HWND control, const ControlDef* def) {
    if (def && def->textColour != CLR_INVALID) SetTextColor(hdc, def->textColour);
    const bool readOnlyBox = def && def->readOnly && (def->kind == Kind::Edit || def->kind == Kind::MultiLineEdit);
    if (readOnlyBox || (def && def->kind == Kind::Label && def->background != CLR_INVALID)) {
        // Read-only boxes ask as statics do; they keep the look of a text box, not of the page. A label
        // with its own colour lies over such a box.
        const COLORREF paper = def->background != CLR_INVALID ? def->background : GetSysColor(COLOR_WINDOW);
        // Opaque paper: the box's own colour, otherwise the window colour of text boxes.
        SetBkColor(hdc, paper);
        return reinterpret_cast<LRESULT>(solidBrush(paper));
    }
    SetBkMode(hdc, TRANSPARENT);
    // Plain labels and group boxes take the colour of the container they sit on.
    HWND parent = GetParent(control);
    wchar_t cls[32] = {};
    GetClassNameW(parent, cls, 32);
    COLORREF c = GetSysColor(COLOR_BTNFACE);
    if (std::wstring(cls) == kPanelClass) {
        OwnControl* s = state(parent);
        c = s && s->def ? (s->def->background != CLR_INVALID ? s->def->background : c) : kPageColour;
    }
    SetBkColor(hdc, c);
    return reinterpret_cast<LRESULT>(solidBrush(c));
}

HWND createControl(const ControlDef& d, HWND parent, int id, HWND topLevel) {
    HINSTANCE inst = GetModuleHandleW(nullptr);
    DWORD style = WS_CHILD | (d.visible ? WS_VISIBLE : 0);
    DWORD ex = 0;
    const wchar_t* cls = nullptr;
    void* param = nullptr;
    // A page control's tabs do not come from its text, so it gets none.
    std::wstring text = d.kind == Kind::PageControl ? std::wstring() : toWide(gbk(d.text));
    switch (d.kind) {
        case Kind::PictureButton:
            cls = kPictureClass;
            style |= WS_TABSTOP;
            // OwnControl keeps a pointer to d, so d must outlive the window.
            param = new OwnControl{&d, topLevel};
            break;
        case Kind::Picture:
            cls = kPictureClass;
            param = new OwnControl{&d, topLevel};
            break;
        case Kind::Canvas:
            cls = kPanelClass;
            style |= WS_CLIPCHILDREN;
            ex |= WS_EX_CONTROLPARENT;
            param = new OwnControl{&d, topLevel};
            break;
        case Kind::TransparentLabel:
            cls = kLabelClass;
            // It paints what lies behind it: a control above it must not be painted over.
            style |= WS_CLIPSIBLINGS | (d.handCursor ? WS_TABSTOP : 0);
            param = new OwnControl{&d, topLevel};
            break;
        case Kind::PageControl:
            cls = WC_TABCONTROLW;
            style |= WS_CLIPSIBLINGS | WS_TABSTOP | (d.tabsBelow ? TCS_BOTTOM : 0);
            break;
        case Kind::Label:
            cls = WC_STATICW;
            style |= SS_NOPREFIX | (d.pathEllipsis ? SS_LEFTNOWORDWRAP | SS_PATHELLIPSIS : 0);
            break;
        case Kind::ProgressBar:
            cls = PROGRESS_CLASSW;
            break;
        case Kind::Button:
            // Hand-pointer buttons are made by createMoreControl instead.
            if (d.handCursor) return createMoreControl(d, parent, id, topLevel);
            cls = WC_BUTTONW;
            style |= WS_TABSTOP | (d.defaultButton ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
            break;
        case Kind::Edit:
            cls = WC_EDITW;
            style |= WS_TABSTOP | ES_AUTOHSCROLL | (d.readOnly ? ES_READONLY : 0);
            ex |= WS_EX_CLIENTEDGE;
            break;
        case Kind::MultiLineEdit:
            cls = WC_EDITW;
            style |= WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL;
            // Read-only, Enter is the window's; a link laid over the box is not scrolled away with its text.
            style |= d.readOnly ? ES_READONLY | WS_CLIPSIBLINGS : ES_WANTRETURN;
            ex |= WS_EX_CLIENTEDGE;
            break;
        case Kind::ListBox:
            cls = WC_LISTBOXW;
            // The texts stay with the Control; the list only counts and draws them.
            style |= WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | LBS_NODATA | LBS_OWNERDRAWFIXED;
            if (d.multiSelect) style |= LBS_EXTENDEDSEL;
            ex |= WS_EX_CLIENTEDGE;
            break;
        case Kind::RadioButton:
            // The system checks the one clicked and clears the others of its container (no WS_GROUP anywhere).
            cls = WC_BUTTONW;
            style |= BS_AUTORADIOBUTTON;
            break;
        case Kind::CheckBox:
            cls = WC_BUTTONW;
            style |= BS_AUTOCHECKBOX | WS_TABSTOP;
            break;
        case Kind::GroupBox:
            cls = WC_BUTTONW;
            style |= BS_GROUPBOX | WS_CLIPCHILDREN;
            break;
        case Kind::HtmlView:
            cls = WebView::windowClass();
            style |= WS_CLIPCHILDREN;
            ex |= WS_EX_CONTROLPARENT;
            break;
        case Kind::Splitter:
        case Kind::ColourPicker:
        case Kind::IconList:
            return createMoreControl(d, parent, id, topLevel);
        case Kind::MediaPlayer:
            return createMediaPlayer(d, parent, id);
        case Kind::RichText:
            return createRichText(d, parent, id);
        case Kind::Timer:
            // Timers have no window.
            return nullptr;
    }
    // Created at 0,0 with zero size.
    HWND h = CreateWindowExW(ex, cls, text.c_str(), style, 0, 0, 0, 0, parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), inst, param);
    if (!h) {
        delete static_cast<OwnControl*>(param);
        return nullptr;
    }
    // The bar's range runs from 0 to rangeMax.
    if (d.kind == Kind::ProgressBar) SendMessageW(h, PBM_SETRANGE32, 0, d.rangeMax);
    if (d.kind == Kind::GroupBox) forwardNotifications(h, topLevel);
    // A limit of 0 raises the text limit to the maximum instead of the default.
    if (d.kind == Kind::MultiLineEdit || d.kind == Kind::Edit) SendMessageW(h, EM_LIMITTEXT, 0, 0);
    // A row as high as a line of the window's 9-point type and a little air.
    if (d.kind == Kind::ListBox) {
        const UINT dpi = GetDpiForWindow(topLevel);
        // Example: 18 pixels at 96 dpi, 27 at 144 dpi.
        SendMessageW(h, LB_SETITEMHEIGHT, 0, MulDiv(18, dpi ? static_cast<int>(dpi) : 96, 96));
    }
    return h;
}

HWND createPage(HWND parent, HWND topLevel, int index) {
    // Pages have a null def and IDs from 900 + index. They start hidden until setCurrentPage shows
    // one.
    return CreateWindowExW(WS_EX_CONTROLPARENT, kPanelClass, L"", WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0, 0, 0,
                           parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(900 + index)), GetModuleHandleW(nullptr),
                           new OwnControl{nullptr, topLevel});
}

}  // namespace rt
