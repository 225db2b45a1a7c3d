/*
 * Implements Window, a top-level window built from a WindowDef whose procedure reaches the Window
 * object through GWLP_USERDATA. create makes the window disabled and unshown, corrects its size
 * for the monitor's DPI, builds controls, fonts and menus, runs the created handler, and only then
 * shows and enables it. dispatch turns control notifications, menu commands, timer ticks, key and
 * drag reports into calls of the handlers registered with on, onKey and onDrag, keyed by control
 * name and event. Closing goes through a posted message from requestDestroy to carryOutDestroy,
 * and the live-window count reaching zero at WM_NCDESTROY calls lastWindowGone.
 */
#include "runtime/win/window.hpp"

#include <commctrl.h>
#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <map>
#include <vector>

#include "runtime/text.hpp"
#include "runtime/win/control_kit.hpp"
#include "runtime/win/controls.hpp"
#include "runtime/win/controls_more.hpp"
#include "runtime/win/media_player.hpp"
#include "runtime/win/pictures.hpp"
#include "runtime/win/system.hpp"
#include "runtime/win/window_internal.hpp"

namespace rt {

using namespace windowInternal;

namespace {

// Each window has one notification-area icon; add, modify and delete all use this id.
constexpr UINT kTrayId = 1;
// Menu command ids start here and run on across all menus in definition order.
constexpr int kFirstMenuId = 3000;

}  // namespace

// Definition text in UTF-8 passes through GBK on its way to wide text.
std::wstring windowInternal::wide(std::u8string_view utf8) { return toWide(gbk(utf8)); }

// Ctrl counts 1, Shift 2 and Alt 4, so Ctrl+Shift gives 3; the high bit of GetKeyState means the
// key was down when the current message was posted.
int windowInternal::currentModifiers() {
    int m = 0;
    if (GetKeyState(VK_CONTROL) & 0x8000) m += 1;
    if (GetKeyState(VK_SHIFT) & 0x8000) m += 2;
    if (GetKeyState(VK_MENU) & 0x8000) m += 4;
    return m;
}

// Compares case-insensitively; the 8-character buffer cuts longer class names to seven characters,
// which never equal "Edit".
bool windowInternal::isEditClass(HWND h) {
    wchar_t cls[8] = {};
    GetClassNameW(h, cls, 8);
    return _wcsicmp(cls, L"Edit") == 0;
}

// Only keeps the definition; no window exists until create.
Window::Window(const WindowDef& def) : def_(def) {}

// Clearing the user data first makes messages sent during DestroyWindow reach DefWindowProcW only,
// so WM_NCDESTROY's decrement does not run and the count is lowered here instead.
Window::~Window() {
    if (hwnd_) {
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        HWND h = std::exchange(hwnd_, nullptr);
        DestroyWindow(h);
        --g_liveWindows;
    }
}

// A later registration for the same control and event replaces the earlier one.
void Window::on(std::u8string_view control, Event event, std::function<void()> handler) {
    handlers_[{std::u8string(control), event}] = std::move(handler);
}

void Window::onKey(std::u8string_view control, Event event, std::function<void(KeyInfo)> handler) {
    keyHandlers_[{std::u8string(control), event}] = std::move(handler);
}

// The handler receives the old and new positions in 96-DPI units, converted in the kControlDragged
// case.
void Window::onDrag(std::u8string_view control, std::function<void(int, int)> handler) {
    dragHandlers_[std::u8string(control)] = std::move(handler);
}

// Two menus of 2 and 3 items get ids 3000 to 3001 and 3002 to 3004; menuItems_ records each item's
// menu, name and id.
void Window::buildMenus() {
    int nextId = kFirstMenuId;
    for (const MenuDef& m : def_.menus) {
        HMENU menu = CreatePopupMenu();
        for (const MenuItemDef& item : m.items) {
            const int id = nextId++;
            std::wstring text = wide(item.text);
            AppendMenuW(menu, MF_STRING | (item.checked ? MF_CHECKED : MF_UNCHECKED), static_cast<UINT_PTR>(id), text.c_str());
            menuItems_.push_back({menu, std::u8string(item.name), id});
        }
        menus_.emplace_back(menu);
    }
}

// def_.menus[i] and menus_[i] describe the same menu; an unknown name shows nothing. The menu
// opens at the cursor.
void Window::popupMenu(std::u8string_view menu) {
    if (!hwnd_) return;
    for (std::size_t i = 0; i < def_.menus.size() && i < menus_.size(); ++i) {
        if (def_.menus[i].name != menu) continue;
        POINT pt{};
        GetCursorPos(&pt);
        // The chosen item comes back as WM_COMMAND, like any menu of the window.
        TrackPopupMenuEx(menus_[i].get(), TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, pt.x, pt.y, hwnd_, nullptr);
        return;
    }
}

// Zero when no item has that name.
int Window::menuItemId(std::u8string_view item) const {
    const MenuItem* m = menuItem(item);
    return m ? m->id : 0;
}

// Returns the first item with the name, so of two items sharing a name only the first is reached
// by these accessors.
const Window::MenuItem* Window::menuItem(std::u8string_view name) const {
    auto it = std::find_if(menuItems_.begin(), menuItems_.end(), [&](const MenuItem& i) { return i.name == name; });
    return it == menuItems_.end() ? nullptr : &*it;
}

// GetMenuStringW returns the copied length; zero or failure gives an empty string, and text longer
// than 255 characters is cut.
std::string Window::menuItemText(std::u8string_view item) const {
    const MenuItem* m = menuItem(item);
    if (!m) return {};
    wchar_t buf[256] = {};
    int n = GetMenuStringW(m->menu, static_cast<UINT>(m->id), buf, 256, MF_BYCOMMAND);
    return fromWide(std::wstring_view(buf, static_cast<std::size_t>(n > 0 ? n : 0)));
}

// Only the item's text changes; an unknown name is ignored.
void Window::setMenuItemText(std::u8string_view item, std::string_view gbkText) {
    const MenuItem* m = menuItem(item);
    if (!m) return;
    std::wstring w = toWide(gbkText);
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING;
    info.dwTypeData = w.data();
    SetMenuItemInfoW(m->menu, static_cast<UINT>(m->id), FALSE, &info);
}

bool Window::menuItemChecked(std::u8string_view item) const {
    const MenuItem* m = menuItem(item);
    return m && (GetMenuState(m->menu, static_cast<UINT>(m->id), MF_BYCOMMAND) & MF_CHECKED) != 0;
}

void Window::setMenuItemChecked(std::u8string_view item, bool checked) {
    if (const MenuItem* m = menuItem(item))
        CheckMenuItem(m->menu, static_cast<UINT>(m->id), MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

// A menu item fires the Clicked handler registered under its name, so a control and a menu item
// with the same name share one handler.
void Window::fireMenu(int id) {
    for (const MenuItem& item : menuItems_) {
        if (item.id != id) continue;
        auto h = handlers_.find({item.name, Event::Clicked});
        if (h != handlers_.end() && h->second) h->second();
        return;
    }
}

// Every unknown name returns the same static Control, so anything set on it through one unknown
// name is seen through another.
Control& Window::control(std::u8string_view name) {
    auto it = controls_.find(name);
    if (it == controls_.end()) {
        // A name missing from the definition is a programming error; fail loudly in tests, safely in use.
        static Control none;
        return none;
    }
    return *it->second;
}

// Does nothing once the window exists. Without WS_VISIBLE, and with WS_DISABLED, the window stays
// hidden and takes no input while its contents are built.
void Window::create(HWND owner) {
    if (hwnd_) return;
    dpi_ = systemDpi();
    DWORD style = WS_CLIPCHILDREN | WS_DISABLED;
    DWORD exStyle = WS_EX_CONTROLPARENT;
    if (def_.captionBar) {
        style |= WS_CAPTION;
        if (def_.systemMenu) {
            style |= WS_SYSMENU;
            if (def_.minimizeBox) style |= WS_MINIMIZEBOX;
            if (def_.resizable) style |= WS_MAXIMIZEBOX;
        }
        if (def_.resizable) style |= WS_THICKFRAME;
    } else {
        // No system caption: the window draws its own; the system menu keeps the taskbar's minimise and close.
        style |= WS_POPUP | WS_SYSMENU;
        if (def_.minimizeBox) style |= WS_MINIMIZEBOX;
        if (def_.resizable) style |= WS_THICKFRAME;
    }
    // Definition sizes are in 96-DPI units: 400 by 300 at 144 DPI becomes 600 by 450, then grows
    // by the frame unless outerSize says the size already includes it.
    auto outer = [&](UINT dpi) {
        RECT rc{0, 0, MulDiv(def_.w, static_cast<int>(dpi), 96), MulDiv(def_.h, static_cast<int>(dpi), 96)};
        if (!def_.outerSize) AdjustWindowRectExForDpi(&rc, style, FALSE, exStyle, dpi);
        return SIZE{rc.right - rc.left, rc.bottom - rc.top};
    };
    auto [w, h] = outer(static_cast<UINT>(dpi_));
    // Created at its final size, the created handler lays out and fills the controls once; a long text
    // re-wrapped by a later maximise costs seconds (Wine's edit control).
    if (def_.startMaximised) style |= WS_MAXIMIZE;
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // The window is centred in the work area, the screen minus the taskbar.
    int x = work.left + ((work.right - work.left) - w) / 2;
    int y = work.top + ((work.bottom - work.top) - h) / 2;
    std::wstring title = wide(def_.title);
    // Passing this lets windowProcEntry bind the Window at WM_NCCREATE, before any later message
    // needs it.
    hwnd_ = CreateWindowExW(exStyle, kWindowClass, title.c_str(), style, x, y, w, h, owner, nullptr,
                            GetModuleHandleW(nullptr), this);
    if (!hwnd_) return;
    // Lowered again at WM_NCDESTROY, or in the destructor when it destroys the window.
    ++g_liveWindows;
    // The window may land on a monitor whose DPI differs from the system DPI used above; its size
    // is then worked out again for that monitor.
    int actual = static_cast<int>(GetDpiForWindow(hwnd_));
    if (actual > 0 && actual != dpi_) {
        dpi_ = actual;
        const SIZE size = outer(static_cast<UINT>(dpi_));
        WINDOWPLACEMENT place{};
        place.length = sizeof place;
        if (IsZoomed(hwnd_) && GetWindowPlacement(hwnd_, &place)) {
            // Maximised, the window already fills its monitor: only the size it restores to follows the dpi.
            place.rcNormalPosition.right = place.rcNormalPosition.left + size.cx;
            place.rcNormalPosition.bottom = place.rcNormalPosition.top + size.cy;
            // SW_HIDE keeps the window unshown while its normal rectangle is updated.
            place.showCmd = SW_HIDE;
            SetWindowPlacement(hwnd_, &place);
        } else {
            SetWindowPos(hwnd_, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
        }
    }
    if (def_.icon) {
        // Big and small icons are loaded at the sizes the window's DPI calls for.
        bigIcon_.reset(loadIcon(def_.icon, GetSystemMetricsForDpi(SM_CXICON, static_cast<UINT>(dpi_))));
        smallIcon_.reset(loadIcon(def_.icon, GetSystemMetricsForDpi(SM_CXSMICON, static_cast<UINT>(dpi_))));
        SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_.get()));
        SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_.get()));
    }
    // Controls, fonts and menus all exist before the created handler runs, so it can fill and
    // change any of them.
    buildControls();
    applyFonts();
    buildMenus();
    HWND self = hwnd_;
    if (created_) created_();
    // The created handler may have destroyed the window or ended the program.
    if (!IsWindow(self) || hwnd_ != self) return;
    // The control the created handler chose keeps the focus when the window is shown; else the first stop.
    if (HWND f = GetFocus(); f && IsChild(hwnd_, f)) lastFocus_ = f;
    // Initialises the keyboard focus and accelerator cues before the window is first shown.
    SendMessageW(hwnd_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_INITIALIZE, 0), 0);
    ShowWindow(hwnd_, def_.startMaximised ? SW_SHOWMAXIMIZED : SW_SHOW);
    // Enabled only after it is shown, so no input reaches it before then.
    EnableWindow(hwnd_, TRUE);
    // Shown while still disabled, the window could not hand its focus on when it became active.
    if (GetActiveWindow() == hwnd_ && (GetFocus() == hwnd_ || !GetFocus())) (void)restoreFocus();
    UpdateWindow(hwnd_);
}

// Disables the owner and runs a message loop until hwnd_ is cleared at WM_NCDESTROY; the owner is
// enabled again afterwards.
void Window::runModal(HWND owner) {
    create(owner);
    if (owner && hwnd_) {
        modalOwner_ = owner;
        EnableWindow(owner, FALSE);
    }
    inModalLoop_ = true;
    MSG msg;
    while (hwnd_) {
        int r = GetMessageW(&msg, nullptr, 0, 0);
        if (r <= 0) {
            // WM_QUIT is posted again so the outer message loop also ends; an error return only
            // leaves this loop.
            if (r == 0) PostQuitMessage(static_cast<int>(msg.wParam));  // let the outer loop see it
            break;
        }
        // Messages that translateDialogKey takes are neither translated nor dispatched.
        if (translateDialogKey(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    inModalLoop_ = false;
    if (modalOwner_ && IsWindow(modalOwner_)) EnableWindow(modalOwner_, TRUE);
    modalOwner_ = nullptr;
}

// Destruction is posted so it happens after the current handler has returned; further requests
// before then are ignored.
void Window::requestDestroy() {
    if (!hwnd_ || destroyRequested_) return;
    destroyRequested_ = true;
    PostMessageW(hwnd_, kDestroyMessage, 0, 0);
}

// destroying_ runs first and may itself destroy the window, which is checked before DestroyWindow.
void Window::carryOutDestroy() {
    if (!hwnd_ || destroyingNow_) return;
    destroyingNow_ = true;
    destroyRequested_ = true;
    HWND self = hwnd_;
    if (destroying_) destroying_();
    // Enabled first, the owner is the window the system activates when this one goes.
    if (modalOwner_ && IsWindow(modalOwner_)) EnableWindow(modalOwner_, TRUE);
    if (IsWindow(self) && hwnd_ == self) DestroyWindow(self);
}

// 0 for a hidden or normal window, 2 for minimised, 3 for maximised.
int Window::state() const {
    if (!hwnd_ || !IsWindowVisible(hwnd_)) return 0;
    if (IsIconic(hwnd_)) return 2;
    if (IsZoomed(hwnd_)) return 3;
    return 0;
}

// Any value other than 2 or 3 restores. A minimised window that had been maximised returns
// maximised after SW_RESTORE, so IsZoomed is true and a second SW_RESTORE makes it normal.
void Window::setState(int s) {
    if (!hwnd_ || !IsWindowVisible(hwnd_)) return;
    ShowWindow(hwnd_, s == 2 ? SW_MINIMIZE : s == 3 ? SW_MAXIMIZE : SW_RESTORE);
    // A minimised window that was maximised restores to maximised; normal asks for one step more.
    if (s != 2 && s != 3 && IsZoomed(hwnd_)) ShowWindow(hwnd_, SW_RESTORE);
}

bool Window::visible() const { return hwnd_ && IsWindowVisible(hwnd_); }

// Showing also brings the window to the foreground.
void Window::setVisible(bool v) {
    if (!hwnd_) return;
    ShowWindow(hwnd_, v ? SW_SHOW : SW_HIDE);
    if (v) SetForegroundWindow(hwnd_);
}

bool Window::enabled() const { return hwnd_ && IsWindowEnabled(hwnd_); }

void Window::setEnabled(bool e) {
    if (hwnd_) EnableWindow(hwnd_, e);
}

// A hidden or minimised window is shown and restored first, then raised.
void Window::bringToFront() {
    if (!hwnd_) return;
    if (!IsWindowVisible(hwnd_)) ShowWindow(hwnd_, SW_SHOW);
    if (IsIconic(hwnd_)) ShowWindow(hwnd_, SW_RESTORE);
    BringWindowToTop(hwnd_);
    // Waiting on a box, the window takes no keys: the box does. After the raise, which activates.
    SetForegroundWindow(windowTakingInput(hwnd_));
}

// With modify, NIM_MODIFY is tried first and NIM_ADD follows only if it fails. trayAdded_ becomes
// true on a successful add and keeps its earlier value when the add fails.
void Window::addTrayIcon(bool modify) {
    NOTIFYICONDATAW nid{};
    nid.cbSize = sizeof nid;
    nid.hWnd = hwnd_;
    nid.uID = kTrayId;
    nid.uFlags = NIF_MESSAGE | NIF_ICON;
    nid.uCallbackMessage = kTrayMessage;
    nid.hIcon = trayHIcon_.get();
    if (modify && Shell_NotifyIconW(NIM_MODIFY, &nid)) return;
    trayAdded_ = Shell_NotifyIconW(NIM_ADD, &nid) != FALSE || trayAdded_;
}

// The icon is loaded at the small-icon size of the window's DPI. trayAdded_ is set afterwards
// whatever the shell answered, so later calls, WM_DESTROY and the taskbar restart all act on the
// icon.
void Window::showTrayIcon(const wchar_t* iconResource) {
    if (!hwnd_) return;
    trayIcon_ = iconResource;
    trayHIcon_.reset(loadIcon(iconResource, GetSystemMetricsForDpi(SM_CXSMICON, static_cast<UINT>(dpi_))));
    addTrayIcon(trayAdded_);
    trayAdded_ = true;
}

// A linear search over order_; null for windows that are not among this window's controls.
Control* Window::controlByHwnd(HWND h) {
    for (Control* c : order_) {
        if (c->hwnd_ == h) return c;
    }
    return nullptr;
}

// Looks up the handler by the control's definition name and event; controls without one fire
// nothing.
void Window::fire(HWND from, Event event) {
    Control* c = controlByHwnd(from);
    if (!c) return;
    auto it = handlers_.find({std::u8string(c->def_->name), event});
    if (it != handlers_.end() && it->second) it->second();
}

// Messages before WM_NCCREATE find no Window in the user data and go to DefWindowProcW. Any
// exception from dispatch also falls back to DefWindowProcW.
LRESULT CALLBACK Window::windowProcEntry(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    Window* self = nullptr;
    if (msg == WM_NCCREATE) {
        self = static_cast<Window*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
        SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->hwnd_ = h;
    } else {
        self = reinterpret_cast<Window*>(GetWindowLongPtrW(h, GWLP_USERDATA));
    }
    if (!self) return DefWindowProcW(h, msg, wp, lp);
    // No exception may cross the window procedure.
    try {
        return self->dispatch(msg, wp, lp);
    } catch (...) {
        return DefWindowProcW(h, msg, wp, lp);
    }
}

// dispatch asks this first; this version claims no message, so dispatch's own cases handle
// everything.
LRESULT Window::handleMessage(UINT, WPARAM, LPARAM, bool& handled) {
    handled = false;
    return 0;
}

LRESULT Window::dispatch(UINT msg, WPARAM wp, LPARAM lp) {
    HWND h = hwnd_;
    bool handled = false;
    LRESULT r = handleMessage(msg, wp, lp, handled);
    if (handled) return r;
    switch (msg) {
        case WM_ERASEBKGND:
        case WM_PRINTCLIENT:
            // A positive band height, in 96-DPI units, is scaled and painted with paintBand;
            // otherwise the whole background is painted.
            if (def_.backgroundBand > 0) {
                paintBand(h, reinterpret_cast<HDC>(wp), def_.backgroundPicture, def_.background, scale(def_.backgroundBand));
            } else {
                paintBackground(h, reinterpret_cast<HDC>(wp), def_.backgroundPicture, def_.background);
            }
            // A non-zero answer to WM_ERASEBKGND tells the system the background has been erased.
            return msg == WM_ERASEBKGND ? 1 : 0;
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN: {
            HWND from = reinterpret_cast<HWND>(lp);
            Control* c = controlByHwnd(from);
            return colourStatic(reinterpret_cast<HDC>(wp), from, c ? c->def_ : nullptr);
        }
        case WM_COMMAND: {
            HWND from = reinterpret_cast<HWND>(lp);
            // A null lParam means a menu (HIWORD 0) or an accelerator (HIWORD 1); accelerators go
            // on to DefWindowProcW.
            if (!from) {
                if (HIWORD(wp) != 0) break;
                fireMenu(LOWORD(wp));
                return 0;
            }
            switch (HIWORD(wp)) {
                case BN_CLICKED: fire(from, Event::Clicked); break;
                case EN_CHANGE:
                    ++g_changeNotices;
                    fire(from, Event::Changed);
                    break;
                case kColourChanged: fire(from, Event::Changed); break;
                case kMediaStatusChange: fire(from, Event::Changed); break;
                case EN_SETFOCUS: fire(from, Event::FocusGained); break;
                case LBN_SETFOCUS: fire(from, Event::FocusGained); break;
                case EN_KILLFOCUS: fire(from, Event::FocusLost); break;
                case LBN_KILLFOCUS: fire(from, Event::FocusLost); break;
                case LBN_SELCHANGE: fire(from, Event::SelectionChanged); break;
                case LBN_DBLCLK: fire(from, Event::DoubleClicked); break;
                default: break;
            }
            return 0;
        }
        case WM_NOTIFY: {
            auto* nm = reinterpret_cast<NMHDR*>(lp);
            if (nm->code == TCN_SELCHANGE) {
                if (Control* c = controlByHwnd(nm->hwndFrom)) {
                    // Setting the current page again makes the tab's pages follow the new
                    // selection before the handler sees SelectionChanged.
                    c->setCurrentPage(c->currentPage());
                    fire(nm->hwndFrom, Event::SelectionChanged);
                }
            }
            return 0;
        }
        case kControlDragged: {
            Control* c = controlByHwnd(reinterpret_cast<HWND>(wp));
            const auto* report = reinterpret_cast<const DragReport*>(lp);
            if (!c || !report) return 0;
            // Positions arrive in pixels and are converted to 96-DPI units: 150 pixels at 144 DPI
            // becomes 100. bounds_.x keeps the new position in those units.
            const int from = MulDiv(report->from, 96, dpi_), to = MulDiv(report->to, 96, dpi_);
            c->bounds_.x = to;
            auto it = dragHandlers_.find(c->def_->name);
            if (it != dragHandlers_.end() && it->second) it->second(from, to);
            return 0;
        }
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            Control* c = item ? controlByHwnd(item->hwndItem) : nullptr;
            if (!c) break;
            // Only lists that keep their own items are drawn here; others go on to DefWindowProcW.
            if (!c->keepsItems()) break;
            const std::size_t at = item->itemID;
            // An item id past items_, such as -1 for an empty list, draws empty text.
            const std::wstring& text = at < c->items_.size() ? c->items_[at] : std::wstring();
            if (c->def_->kind == Kind::IconList) {
                // The definition's picture is drawn only for items whose image index is 0.
                drawIconListItem(*item, text, at < c->images_.size() && c->images_[at] == 0 ? c->def_->picture : nullptr, dpi_);
                return TRUE;
            }
            drawTextListItem(*item, text, dpi_, c->def_->columns);
            return TRUE;
        }
        case kControlKeyDown:
        case kControlKeyUp: {
            Control* c = controlByHwnd(reinterpret_cast<HWND>(lp));
            if (!c) return 0;
            auto it = keyHandlers_.find({std::u8string(c->def_->name), msg == kControlKeyDown ? Event::KeyDown : Event::KeyUp});
            bool swallow = false;
            // The handler may set swallow through the pointer in KeyInfo; the answer is then 1
            // instead of 0.
            if (it != keyHandlers_.end() && it->second) it->second(KeyInfo{static_cast<int>(wp), currentModifiers(), &swallow});
            return swallow ? 1 : 0;
        }
        case WM_TIMER: {
            for (Control* c : order_) {
                if (c->def_->kind == Kind::Timer && static_cast<WPARAM>(c->timerId_) == wp) {
                    // Before the handler: it may start the timer again, or open a box whose loop would tick it.
                    if (c->def_->oneShot) c->setTimerPeriod(0);
                    auto it = handlers_.find({std::u8string(c->def_->name), Event::Tick});
                    if (it != handlers_.end() && it->second) it->second();
                    return 0;
                }
            }
            break;
        }
        case WM_NCHITTEST: {
            LRESULT hit = DefWindowProcW(h, msg, wp, lp);
            if (hit == HTCLIENT && def_.dragBandHeight > 0) {
                POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
                ScreenToClient(h, &pt);
                // Clicks in the top dragBandHeight units of the client area count as caption, so
                // that band drags the window.
                if (pt.y < scale(def_.dragBandHeight)) return HTCAPTION;
            }
            return hit;
        }
        case WM_DPICHANGED: {
            // HIWORD of wParam carries the new DPI; the suggested rectangle is applied, then
            // controls and fonts are redone for it.
            dpi_ = HIWORD(wp);
            auto* suggested = reinterpret_cast<RECT*>(lp);
            SetWindowPos(h, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                         suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
            layoutControls();
            applyFonts();
            InvalidateRect(h, nullptr, TRUE);
            return 0;
        }
        case WM_ACTIVATE: {
            // A window that comes back (after a message box, another program) gives the focus back to the
            // control that had it, not to itself, where keys would go nowhere.
            if (LOWORD(wp) == WA_INACTIVE) {
                if (HWND f = GetFocus(); f && IsChild(h, f)) lastFocus_ = f;
                break;
            }
            // A non-zero HIWORD means the window is minimised; restoring focus then is skipped.
            if (HIWORD(wp)) break;  // minimised
            if (restoreFocus()) return 0;
            break;
        }
        case WM_CLOSE:
            // A canClose_ handler that answers false keeps the window open.
            if (canClose_ && !canClose_()) return 0;
            requestDestroy();
            return 0;
        case kDestroyMessage:
            carryOutDestroy();
            return 0;
        case kTrayMessage: {
            int arg = 0;
            // The handler gets 1 for a left click, 2 for a double click and 3 for a right click or
            // context menu; other mouse messages are ignored.
            switch (LOWORD(lp)) {
                case WM_LBUTTONUP: arg = 1; break;
                case WM_LBUTTONDBLCLK: arg = 2; break;
                case WM_RBUTTONUP:
                case WM_CONTEXTMENU: arg = 3; break;
                default: break;
            }
            if (arg && tray_) tray_(arg);
            return 0;
        }
        case WM_DESTROY: {
            // Timers are killed and the tray icon removed while the window handle is still valid.
            for (Control* c : order_) {
                if (c->def_->kind == Kind::Timer) KillTimer(h, static_cast<UINT_PTR>(c->timerId_));
            }
            if (trayAdded_) {
                NOTIFYICONDATAW nid{};
                nid.cbSize = sizeof nid;
                nid.hWnd = h;
                nid.uID = kTrayId;
                Shell_NotifyIconW(NIM_DELETE, &nid);
                trayAdded_ = false;
            }
            return 0;
        }
        // The last message: the Window and its controls drop their handles and pages, which also
        // ends runModal's loop, and the last window gone calls lastWindowGone.
        case WM_NCDESTROY: {
            SetWindowLongPtrW(h, GWLP_USERDATA, 0);
            hwnd_ = nullptr;
            for (Control* c : order_) {
                c->hwnd_ = nullptr;
                c->pages_.clear();
            }
            --g_liveWindows;
            if (g_liveWindows == 0) lastWindowGone();
            return DefWindowProcW(h, msg, wp, lp);
        }
        default:
            // The zero check keeps a message id of zero from matching when no id was registered.
            if (msg == g_taskbarCreated && g_taskbarCreated && trayAdded_) {
                // Explorer restarted: its notification area forgot our icon.
                addTrayIcon(false);
                return 0;
            }
            break;
    }
    return DefWindowProcW(h, msg, wp, lp);
}

}  // namespace rt
