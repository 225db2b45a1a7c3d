#include "runtime/win/window.hpp"

#include <commctrl.h>
#include <oleacc.h>
#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <map>
#include <vector>

#include "runtime/tab_order.hpp"
#include "runtime/text.hpp"
#include "runtime/win/accessible.hpp"
#include "runtime/win/controls.hpp"
#include "runtime/win/controls_more.hpp"
#include "runtime/win/list_type_ahead.hpp"
#include "runtime/win/media_player.hpp"
#include "runtime/win/pictures.hpp"
#include "runtime/win/services.hpp"

namespace rt {

namespace {

constexpr wchar_t kWindowClass[] = L"PenloomWindow";
constexpr UINT kTrayId = 1;
constexpr int kFirstControlId = 1000;
constexpr int kFirstMenuId = 3000;

int g_liveWindows = 0;
std::function<void()> g_lastWindowGone;
int g_holds = 0;
bool g_endPending = false;  // the last window went while a hold was taken
UINT g_taskbarCreated = 0;
unsigned g_changeNotices = 0;  // EN_CHANGE notifications seen, to tell whether WM_SETTEXT sent one

std::wstring wide(std::u8string_view utf8) { return toWide(gbk(utf8)); }

int currentModifiers() {
    int m = 0;
    if (GetKeyState(VK_CONTROL) & 0x8000) m += 1;
    if (GetKeyState(VK_SHIFT) & 0x8000) m += 2;
    if (GetKeyState(VK_MENU) & 0x8000) m += 4;
    return m;
}

bool isEditClass(HWND h) {
    wchar_t cls[8] = {};
    GetClassNameW(h, cls, 8);
    return _wcsicmp(cls, L"Edit") == 0;
}

// Key events of edit boxes and lists reach the window through this subclass.
// Keys that went down in each control and have not come up yet.
std::map<HWND, std::vector<WPARAM>>& keysDown() {
    static std::map<HWND, std::vector<WPARAM>> down;
    return down;
}

LRESULT CALLBACK keySubclass(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR ref) {
    if (msg == WM_KEYDOWN || msg == WM_KEYUP) {
        // A key that comes up here without having gone down here (Enter that answered a message box, the
        // focus given back on the way) is no key of this control's: the editor would break a line for it.
        auto& down = keysDown()[h];
        const auto seen = std::find(down.begin(), down.end(), wp);
        bool report = true;
        if (msg == WM_KEYDOWN && seen == down.end()) down.push_back(wp);
        if (msg == WM_KEYUP) {
            report = seen != down.end();
            if (report) down.erase(seen);
        }
        auto* target = reinterpret_cast<HWND>(ref);
        const LRESULT swallowed =
            report ? SendMessageW(target, msg == WM_KEYDOWN ? kControlKeyDown : kControlKeyUp, wp, reinterpret_cast<LPARAM>(h))
                   : 0;
        if (swallowed && msg == WM_KEYDOWN) return 0;
    }
    if (msg == WM_KILLFOCUS || msg == WM_NCDESTROY) keysDown().erase(h);
    if (msg == WM_CHAR && wp == VK_RETURN && !(GetWindowLongW(h, GWL_STYLE) & ES_MULTILINE) && isEditClass(h)) {
        // A single-line edit box does not take Enter (MSDN, "Edit Controls", Kyle Marsh) and answers it with
        // an error beep on Windows; the key's down and up events have been passed on all the same.
        return 0;
    }
    if (msg == WM_SETTEXT) {
        // A multi-line edit box sends no EN_CHANGE for WM_SETTEXT (documented for EN_CHANGE); send it,
        // so a Changed handler sees every change of the text.
        const unsigned before = g_changeNotices;
        LRESULT r = DefSubclassProc(h, msg, wp, lp);
        if (g_changeNotices == before && isEditClass(h)) {
            SendMessageW(GetParent(h), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), EN_CHANGE), reinterpret_cast<LPARAM>(h));
        }
        return r;
    }
    return DefSubclassProc(h, msg, wp, lp);
}

}  // namespace

bool isDestroyPending(HWND hwnd) {
    wchar_t cls[32] = {};
    GetClassNameW(hwnd, cls, 32);
    if (std::wstring(cls) != kWindowClass) return false;
    auto* w = reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    return w && w->destroyPending();
}

HWND stayingWindow(HWND except) {
    struct Search {
        HWND except;
        HWND found = nullptr;
    } search{except};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND h, LPARAM lp) -> BOOL {
            auto* s = reinterpret_cast<Search*>(lp);
            wchar_t cls[32] = {};
            GetClassNameW(h, cls, 32);
            if (h == s->except || std::wstring(cls) != kWindowClass || !IsWindowVisible(h) || !IsWindowEnabled(h) ||
                isDestroyPending(h)) {
                return TRUE;
            }
            s->found = h;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

void setLastWindowGoneHandler(std::function<void()> handler) { g_lastWindowGone = std::move(handler); }
int liveWindowCount() { return g_liveWindows; }

namespace {
void lastWindowGone() {
    if (g_holds > 0) {
        g_endPending = true;
        return;
    }
    if (g_lastWindowGone) g_lastWindowGone();
    else PostQuitMessage(0);
}
}  // namespace

ProgramHold::ProgramHold() { ++g_holds; }

ProgramHold::~ProgramHold() {
    if (--g_holds > 0 || !g_endPending) return;
    g_endPending = false;
    // A window opened meanwhile keeps the program going.
    if (g_liveWindows == 0) lastWindowGone();
}

int runMessageLoop() {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (translateDialogKey(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}

bool pumpMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) return false;
        if (translateDialogKey(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return true;
}

void registerClasses(HINSTANCE instance) {
    static bool done = false;
    if (done) return;
    done = true;
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES | ICC_TAB_CLASSES | ICC_PROGRESS_CLASS | ICC_BAR_CLASSES};
    InitCommonControlsEx(&icc);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &Window::windowProcEntry;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kWindowClass;
    RegisterClassExW(&wc);
    registerControlClasses(instance);
    g_taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
}

// ---- Control ----

std::string Control::text() const {
    if (!hwnd_) return {};
    int n = GetWindowTextLengthW(hwnd_);
    std::wstring w(static_cast<std::size_t>(n) + 1, L'\0');
    n = GetWindowTextW(hwnd_, w.data(), n + 1);
    w.resize(static_cast<std::size_t>(n > 0 ? n : 0));
    return fromWide(w);
}

void Control::setText(std::string_view gbkText) {
    if (hwnd_) SetWindowTextW(hwnd_, toWide(gbkText).c_str());
}

bool Control::visible() const { return hwnd_ && (GetWindowLongW(hwnd_, GWL_STYLE) & WS_VISIBLE); }

void Control::setVisible(bool v) {
    if (hwnd_) ShowWindow(hwnd_, v ? SW_SHOWNA : SW_HIDE);
}

bool Control::enabled() const { return hwnd_ && IsWindowEnabled(hwnd_); }

void Control::setEnabled(bool e) {
    if (hwnd_) EnableWindow(hwnd_, e);
}

int Control::position() const {
    if (!hwnd_) return 0;
    switch (def_->kind) {
        case Kind::ProgressBar: return static_cast<int>(SendMessageW(hwnd_, PBM_GETPOS, 0, 0));
        case Kind::ListBox:
        case Kind::IconList: return static_cast<int>(SendMessageW(hwnd_, LB_GETCURSEL, 0, 0));
        case Kind::PageControl: return currentPage();
        default: return 0;
    }
}

void Control::setPosition(int value) {
    if (!hwnd_) return;
    switch (def_->kind) {
        case Kind::ProgressBar: SendMessageW(hwnd_, PBM_SETPOS, static_cast<WPARAM>(value), 0); break;
        case Kind::ListBox:
        case Kind::IconList: SendMessageW(hwnd_, LB_SETCURSEL, static_cast<WPARAM>(value), 0); break;
        case Kind::PageControl: setCurrentPage(value); break;
        default: break;
    }
}

int Control::currentPage() const {
    return hwnd_ ? static_cast<int>(SendMessageW(hwnd_, TCM_GETCURSEL, 0, 0)) : -1;
}

void Control::setCurrentPage(int page) {
    if (!hwnd_ || page < 0 || page >= static_cast<int>(pages_.size())) return;
    SendMessageW(hwnd_, TCM_SETCURSEL, static_cast<WPARAM>(page), 0);
    // The keyboard leaves a page that goes: a box hidden with it would go on taking keys unseen (seen under
    // Wine), and its focus-lost handler would not run until much later.
    HWND focus = GetFocus();
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        if (static_cast<int>(i) != page && focus && IsChild(pages_[i], focus) && owner_ && owner_->hwnd()) {
            SetFocus(IsWindowVisible(hwnd_) && IsWindowEnabled(hwnd_) ? hwnd_ : owner_->hwnd());
        }
    }
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        ShowWindow(pages_[i], static_cast<int>(i) == page ? SW_SHOWNA : SW_HIDE);
    }
    // Transparent controls lying over the pages show the new page behind them.
    if (owner_ && owner_->hwnd()) RedrawWindow(owner_->hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void Control::setTimerPeriod(int ms) {
    if (!owner_ || !owner_->hwnd()) return;
    timerPeriod_ = ms > 0 ? ms : 0;
    if (timerPeriod_ == 0) KillTimer(owner_->hwnd(), static_cast<UINT_PTR>(timerId_));
    else SetTimer(owner_->hwnd(), static_cast<UINT_PTR>(timerId_), static_cast<UINT>(timerPeriod_), nullptr);
}

void Control::focus() {
    if (hwnd_) SetFocus(hwnd_);
}

void Control::setBounds(Bounds b) {
    bounds_ = b;
    if (!hwnd_ || !owner_) return;
    SetWindowPos(hwnd_, nullptr, owner_->scale(b.x), owner_->scale(b.y), std::max(0, owner_->scale(b.w)),
                 std::max(0, owner_->scale(b.h)), SWP_NOZORDER | SWP_NOACTIVATE);
}

COLORREF Control::colour() const {
    return hwnd_ ? static_cast<COLORREF>(SendMessageW(hwnd_, kPickerGetColour, 0, 0)) : CLR_INVALID;
}

void Control::setColour(COLORREF c) {
    if (hwnd_) SendMessageW(hwnd_, kPickerSetColour, c, 0);
}

bool Control::keepsItems() const { return def_->kind == Kind::ListBox || def_->kind == Kind::IconList; }

int Control::itemCount() const {
    if (!hwnd_) return 0;
    return keepsItems() ? static_cast<int>(items_.size()) : 0;
}

std::string Control::itemText(int index) const {
    if (!hwnd_ || !keepsItems() || index < 0 || index >= static_cast<int>(items_.size())) return {};
    return fromWide(items_[static_cast<std::size_t>(index)]);
}

int Control::itemImage(int index) const {
    if (!hwnd_ || def_->kind != Kind::IconList || index < 0 || index >= itemCount()) return -1;
    return images_[static_cast<std::size_t>(index)];
}

void Control::setItemCount(int keepSelection) {
    // A new count clears the selection and may scroll: both are put back as they were.
    const int top = static_cast<int>(SendMessageW(hwnd_, LB_GETTOPINDEX, 0, 0));
    SendMessageW(hwnd_, LB_SETCOUNT, items_.size(), 0);
    if (keepSelection >= 0 && keepSelection < static_cast<int>(items_.size())) {
        SendMessageW(hwnd_, LB_SETCURSEL, static_cast<WPARAM>(keepSelection), 0);
    }
    if (top > 0) SendMessageW(hwnd_, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
    InvalidateRect(hwnd_, nullptr, TRUE);
}

void Control::addItem(std::string_view gbkText, int image) {
    if (!hwnd_ || !keepsItems()) return;
    items_.push_back(toWide(gbkText));
    images_.push_back(image);
    setItemCount(position());
}

void Control::setItems(const std::vector<std::string>& gbkTexts) {
    if (!hwnd_ || !keepsItems()) return;
    items_.clear();
    items_.reserve(gbkTexts.size());
    for (const std::string& t : gbkTexts) items_.push_back(toWide(t));
    images_.assign(items_.size(), -1);
    SendMessageW(hwnd_, LB_SETCOUNT, items_.size(), 0);
    SendMessageW(hwnd_, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    InvalidateRect(hwnd_, nullptr, TRUE);
}

std::vector<int> Control::selectedItems() const {
    std::vector<int> out;
    if (!hwnd_ || (def_->kind != Kind::ListBox && def_->kind != Kind::IconList)) return out;
    if (!def_->multiSelect) {
        if (const int at = position(); at >= 0) out.push_back(at);
        return out;
    }
    const auto n = static_cast<int>(SendMessageW(hwnd_, LB_GETSELCOUNT, 0, 0));
    if (n <= 0) return out;
    out.resize(static_cast<std::size_t>(n));
    const auto got = static_cast<int>(SendMessageW(hwnd_, LB_GETSELITEMS, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(out.data())));
    out.resize(static_cast<std::size_t>(std::max(got, 0)));
    return out;
}

void Control::setItemSelected(int index, bool selected) {
    if (!hwnd_ || (def_->kind != Kind::ListBox && def_->kind != Kind::IconList)) return;
    if (def_->multiSelect) {
        SendMessageW(hwnd_, LB_SETSEL, selected, static_cast<LPARAM>(index));
    } else if (selected) {
        setPosition(index);
    } else if (index < 0 || index == position()) {
        setPosition(-1);
    }
}

namespace {

// The radio buttons of one container, in the order of their definitions.
std::vector<HWND> radioGroup(HWND member) {
    std::vector<HWND> group;
    for (HWND s = GetWindow(GetParent(member), GW_CHILD); s; s = GetWindow(s, GW_HWNDNEXT)) {
        wchar_t cls[16] = {};
        GetClassNameW(s, cls, 16);
        if (_wcsicmp(cls, WC_BUTTONW) == 0 && (GetWindowLongW(s, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON) group.push_back(s);
    }
    std::sort(group.begin(), group.end(), [](HWND a, HWND b) { return GetDlgCtrlID(a) < GetDlgCtrlID(b); });
    return group;
}

}  // namespace

bool Control::checked() const {
    return hwnd_ && def_->kind == Kind::RadioButton && SendMessageW(hwnd_, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Control::setChecked(bool on) {
    if (!hwnd_ || def_->kind != Kind::RadioButton) return;
    if (on) {
        for (HWND other : radioGroup(hwnd_)) {
            if (other != hwnd_) SendMessageW(other, BM_SETCHECK, BST_UNCHECKED, 0);
        }
    }
    SendMessageW(hwnd_, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

void Control::setItemText(int index, std::string_view gbkText) {
    if (!hwnd_ || !keepsItems() || index < 0 || index >= itemCount()) return;
    items_[static_cast<std::size_t>(index)] = toWide(gbkText);
    RECT rc{};
    if (SendMessageW(hwnd_, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rc)) != LB_ERR) {
        InvalidateRect(hwnd_, &rc, TRUE);
    }
}

void Control::removeItem(int index) {
    if (!hwnd_ || !keepsItems() || index < 0 || index >= static_cast<int>(items_.size())) return;
    const int selected = position();
    items_.erase(items_.begin() + index);
    images_.erase(images_.begin() + index);
    setItemCount(selected == index ? -1 : selected > index ? selected - 1 : selected);
}

void Control::select(int start, int end) {
    if (hwnd_) SendMessageW(hwnd_, EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
}

void Control::append(std::string_view gbkText) {
    if (!hwnd_) return;
    const int end = GetWindowTextLengthW(hwnd_);
    std::wstring w = toWide(gbkText);
    SendMessageW(hwnd_, EM_SETSEL, static_cast<WPARAM>(end), static_cast<LPARAM>(end));
    SendMessageW(hwnd_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(w.c_str()));
    SendMessageW(hwnd_, EM_SCROLLCARET, 0, 0);
}

// ---- Window ----

Window::Window(const WindowDef& def) : def_(def) {}

Window::~Window() {
    if (hwnd_) {
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        HWND h = std::exchange(hwnd_, nullptr);
        DestroyWindow(h);
        --g_liveWindows;
    }
}

void Window::on(std::u8string_view control, Event event, std::function<void()> handler) {
    handlers_[{std::u8string(control), event}] = std::move(handler);
}

void Window::onKey(std::u8string_view control, Event event, std::function<void(KeyInfo)> handler) {
    keyHandlers_[{std::u8string(control), event}] = std::move(handler);
}

void Window::onDrag(std::u8string_view control, std::function<void(int, int)> handler) {
    dragHandlers_[std::u8string(control)] = std::move(handler);
}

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

int Window::menuItemId(std::u8string_view item) const {
    const MenuItem* m = menuItem(item);
    return m ? m->id : 0;
}

const Window::MenuItem* Window::menuItem(std::u8string_view name) const {
    auto it = std::find_if(menuItems_.begin(), menuItems_.end(), [&](const MenuItem& i) { return i.name == name; });
    return it == menuItems_.end() ? nullptr : &*it;
}

std::string Window::menuItemText(std::u8string_view item) const {
    const MenuItem* m = menuItem(item);
    if (!m) return {};
    wchar_t buf[256] = {};
    int n = GetMenuStringW(m->menu, static_cast<UINT>(m->id), buf, 256, MF_BYCOMMAND);
    return fromWide(std::wstring_view(buf, static_cast<std::size_t>(n > 0 ? n : 0)));
}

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

void Window::fireMenu(int id) {
    for (const MenuItem& item : menuItems_) {
        if (item.id != id) continue;
        auto h = handlers_.find({item.name, Event::Clicked});
        if (h != handlers_.end() && h->second) h->second();
        return;
    }
}

Control& Window::control(std::u8string_view name) {
    auto it = controls_.find(name);
    if (it == controls_.end()) {
        // A name missing from the definition is a programming error; fail loudly in tests, safely in use.
        static Control none;
        return none;
    }
    return *it->second;
}

// ---- Keyboard ----

namespace {

bool isButtonLike(const ControlDef& d) {
    return d.kind == Kind::Button || d.kind == Kind::PictureButton || d.kind == Kind::ColourPicker ||
           (d.kind == Kind::TransparentLabel && d.handCursor);
}

bool isStopKind(const ControlDef& d, HWND h) {
    switch (d.kind) {
        case Kind::Button:
        case Kind::PictureButton:
        case Kind::Edit:
        case Kind::MultiLineEdit:
        case Kind::ListBox:
        case Kind::IconList:
        case Kind::ColourPicker:
        case Kind::MediaPlayer:
        case Kind::HtmlView: return true;
        case Kind::TransparentLabel: return d.handCursor;
        // A group of radio buttons is one stop: its checked button, or its first while none is checked.
        case Kind::RadioButton: {
            const std::vector<HWND> group = radioGroup(h);
            for (HWND b : group) {
                if (SendMessageW(b, BM_GETCHECK, 0, 0) == BST_CHECKED) return b == h;
            }
            return !group.empty() && group.front() == h;
        }
        // A single page needs no choosing.
        case Kind::PageControl: return SendMessageW(h, TCM_GETITEMCOUNT, 0, 0) > 1;
        default: return false;
    }
}

bool usable(HWND h) { return h && IsWindowVisible(h) && IsWindowEnabled(h); }

// A rectangle in the top-level window's client coordinates, in design pixels.
TabBox designBox(HWND top, HWND h, int dpi, const RECT* within = nullptr) {
    RECT r{};
    if (within) {
        r = *within;
        MapWindowPoints(h, top, reinterpret_cast<POINT*>(&r), 2);
    } else {
        GetWindowRect(h, &r);
        MapWindowPoints(HWND_DESKTOP, top, reinterpret_cast<POINT*>(&r), 2);
    }
    auto d = [dpi](LONG v) { return MulDiv(static_cast<int>(v), 96, dpi); };
    return {d(r.left), d(r.top), d(r.right - r.left), d(r.bottom - r.top)};
}

// The parts of a web view that take the focus, in their own order.
void webViewStops(HWND view, std::vector<HWND>& out) {
    for (HWND c = GetWindow(view, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (!usable(c)) continue;
        if (GetWindowLongW(c, GWL_STYLE) & WS_TABSTOP) out.push_back(c);
        else if (GetWindowLongW(c, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) webViewStops(c, out);
    }
}

}  // namespace

Control* Window::controlOwning(HWND h) {
    for (; h && h != hwnd_; h = GetParent(h)) {
        if (Control* c = controlByHwnd(h)) return c;
    }
    return nullptr;
}

std::vector<HWND> Window::keyboardStops() const {
    struct Item {
        const Control* control;  // a stop, or a group box standing for its members
        TabBox box;
    };
    std::vector<const Control*> groups;
    for (const Control* c : order_) {
        if (c->hwnd_ && c->def_->kind == Kind::GroupBox && IsWindowVisible(c->hwnd_)) groups.push_back(c);
    }
    auto groupOf = [&](const Control* c) -> const Control* {
        for (const Control* g : groups) {
            if (g != c && IsChild(g->hwnd_, c->hwnd_)) return g;
        }
        return nullptr;
    };
    auto boxOf = [&](const Control* c) {
        if (c->def_->kind == Kind::PageControl) {
            // Its tabs, not the pages they lie over.
            RECT first{}, last{};
            const auto n = static_cast<int>(SendMessageW(c->hwnd_, TCM_GETITEMCOUNT, 0, 0));
            SendMessageW(c->hwnd_, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
            SendMessageW(c->hwnd_, TCM_GETITEMRECT, static_cast<WPARAM>(n - 1), reinterpret_cast<LPARAM>(&last));
            RECT strip{first.left, std::min(first.top, last.top), last.right, std::max(first.bottom, last.bottom)};
            return designBox(hwnd_, c->hwnd_, dpi_, &strip);
        }
        return designBox(hwnd_, c->hwnd_, dpi_);
    };
    // Orders the stops of one scope (the window, or a group), expanding the groups found in it.
    std::function<void(const Control*, std::vector<const Control*>&)> scope = [&](const Control* group,
                                                                               std::vector<const Control*>& out) {
        std::vector<Item> items;
        for (const Control* c : order_) {
            if (!c->hwnd_ || !usable(c->hwnd_)) continue;
            const bool isGroup = c->def_->kind == Kind::GroupBox;
            if (!isGroup && !isStopKind(*c->def_, c->hwnd_)) continue;
            if (groupOf(c) != group) continue;
            items.push_back({c, boxOf(c)});
        }
        std::vector<TabBox> boxes;
        for (const Item& i : items) boxes.push_back(i.box);
        for (int at : readingOrder(boxes)) {
            const Control* c = items[static_cast<std::size_t>(at)].control;
            if (c->def_->kind == Kind::GroupBox) scope(c, out);
            else out.push_back(c);
        }
    };
    std::vector<const Control*> ordered;
    scope(nullptr, ordered);
    std::stable_partition(ordered.begin(), ordered.end(), [](const Control* c) { return !c->def_->tabLast; });
    std::vector<HWND> stops;
    for (const Control* c : ordered) {
        if (c->def_->kind == Kind::HtmlView) webViewStops(c->hwnd_, stops);
        else stops.push_back(c->hwnd_);
    }
    return stops;
}

void Window::focusStop(HWND stop) {
    if (!stop) return;
    SetFocus(stop);
    // As in any dialog, a one-line box is entered with its text selected, ready to be typed over.
    if (isEditClass(stop) && !(GetWindowLongW(stop, GWL_STYLE) & ES_MULTILINE)) SendMessageW(stop, EM_SETSEL, 0, -1);
    if (hwnd_) SendMessageW(hwnd_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
}

void Window::moveFocus(bool forward) {
    const std::vector<HWND> stops = keyboardStops();
    if (stops.empty()) return;
    const HWND focus = GetFocus();
    int at = -1;
    for (std::size_t i = 0; i < stops.size(); ++i) {
        if (stops[i] == focus || IsChild(stops[i], focus)) at = static_cast<int>(i);
    }
    const int n = static_cast<int>(stops.size());
    const int next = at < 0 ? (forward ? 0 : n - 1) : (at + (forward ? 1 : n - 1)) % n;
    focusStop(stops[static_cast<std::size_t>(next)]);
}

bool Window::focusFirstWithin(HWND container) {
    for (HWND stop : keyboardStops()) {
        if (stop == container || IsChild(container, stop)) {
            focusStop(stop);
            return true;
        }
    }
    return false;
}

bool Window::restoreFocus() {
    if (lastFocus_ && IsChild(hwnd_, lastFocus_) && usable(lastFocus_)) {
        // A box gets its caret back where it was: a box that selects all when it gains the focus would
        // otherwise hand the author's next key the whole text after a mere switch of windows.
        DWORD start = 0, end = 0;
        const bool box = isEditClass(lastFocus_);
        if (box) SendMessageW(lastFocus_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        SetFocus(lastFocus_);
        if (box) SendMessageW(lastFocus_, EM_SETSEL, start, end);
        return true;
    }
    const std::vector<HWND> stops = keyboardStops();
    if (stops.empty()) return false;
    SetFocus(stops.front());
    return true;
}

bool Window::dialogKey(const MSG& msg) {
    if (!hwnd_ || (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN)) return false;
    const int key = static_cast<int>(msg.wParam);
    const int mods = currentModifiers();
    HWND self = hwnd_;
    for (std::size_t i = 0; i < shortcuts_.size(); ++i) {
        if (shortcuts_[i] && shortcuts_[i](KeyInfo{key, mods, nullptr})) return true;
        if (!IsWindow(self) || hwnd_ != self) return true;  // the shortcut closed the window
    }
    Control* focused = controlOwning(GetFocus());
    const ControlDef* fd = focused ? focused->def_ : nullptr;
    switch (key) {
        case VK_TAB: {
            if (mods & 4) return false;
            const bool ctrl = mods & 1, shift = mods & 2;
            const bool takesTab = fd && fd->takesTab && !(GetWindowLongW(focused->hwnd_, GWL_STYLE) & ES_READONLY);
            if (takesTab && !ctrl && !shift) return false;  // a tab in the text
            if (ctrl && !takesTab) return false;            // the window's own (pages), if it has one
            moveFocus(!shift);
            return true;
        }
        case VK_RETURN: {
            if (mods & 4) return false;
            if (fd && isButtonLike(*fd)) {
                SendMessageW(focused->hwnd_, BM_CLICK, 0, 0);
                return true;
            }
            if (fd) {
                const bool readOnly = GetWindowLongW(focused->hwnd_, GWL_STYLE) & ES_READONLY;
                // Boxes that break lines, lists and players, and boxes whose own key handling wants Enter.
                if (fd->kind == Kind::MultiLineEdit && !readOnly) return false;
                if (fd->kind != Kind::Edit && fd->kind != Kind::MultiLineEdit && fd->kind != Kind::RadioButton) return false;
                if (keyHandlers_.count({std::u8string(fd->name), Event::KeyDown}) ||
                    keyHandlers_.count({std::u8string(fd->name), Event::KeyUp})) {
                    return false;
                }
            }
            for (Control* c : order_) {
                if (c->def_->defaultButton && usable(c->hwnd_)) {
                    SendMessageW(c->hwnd_, BM_CLICK, 0, 0);
                    return true;
                }
            }
            return false;
        }
        case VK_UP:
        case VK_DOWN:
        case VK_LEFT:
        case VK_RIGHT: {
            // Within a group of radio buttons, round and round as in the system's dialogs; the one reached is checked.
            if (!fd || fd->kind != Kind::RadioButton || mods != 0) return false;
            const std::vector<HWND> group = radioGroup(focused->hwnd_);
            const auto at = std::find(group.begin(), group.end(), focused->hwnd_);
            if (at == group.end()) return false;
            const auto n = static_cast<std::ptrdiff_t>(group.size());
            const std::ptrdiff_t step = key == VK_UP || key == VK_LEFT ? n - 1 : 1;
            HWND next = group[static_cast<std::size_t>(((at - group.begin()) + step) % n)];
            focusStop(next);
            SendMessageW(next, BM_CLICK, 0, 0);
            return true;
        }
        case VK_ESCAPE:
            if (!def_.escapeCloses || mods != 0) return false;
            PostMessageW(hwnd_, WM_CLOSE, 0, 0);
            return true;
        default: return false;
    }
}

bool translateDialogKey(const MSG& msg) {
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
    if (!msg.hwnd) return false;
    HWND root = GetAncestor(msg.hwnd, GA_ROOT);
    wchar_t cls[32] = {};
    GetClassNameW(root, cls, 32);
    if (std::wstring(cls) != kWindowClass) return false;
    auto* w = reinterpret_cast<Window*>(GetWindowLongPtrW(root, GWLP_USERDATA));
    return w && w->dialogKey(msg);
}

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
    int x = work.left + ((work.right - work.left) - w) / 2;
    int y = work.top + ((work.bottom - work.top) - h) / 2;
    std::wstring title = wide(def_.title);
    hwnd_ = CreateWindowExW(exStyle, kWindowClass, title.c_str(), style, x, y, w, h, owner, nullptr,
                            GetModuleHandleW(nullptr), this);
    if (!hwnd_) return;
    ++g_liveWindows;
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
            place.showCmd = SW_HIDE;
            SetWindowPlacement(hwnd_, &place);
        } else {
            SetWindowPos(hwnd_, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
        }
    }
    if (def_.icon) {
        bigIcon_.reset(loadIcon(def_.icon, GetSystemMetricsForDpi(SM_CXICON, static_cast<UINT>(dpi_))));
        smallIcon_.reset(loadIcon(def_.icon, GetSystemMetricsForDpi(SM_CXSMICON, static_cast<UINT>(dpi_))));
        SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_.get()));
        SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_.get()));
    }
    buildControls();
    applyFonts();
    buildMenus();
    HWND self = hwnd_;
    if (created_) created_();
    // The created handler may have destroyed the window or ended the program.
    if (!IsWindow(self) || hwnd_ != self) return;
    // The control the created handler chose keeps the focus when the window is shown; else the first stop.
    if (HWND f = GetFocus(); f && IsChild(hwnd_, f)) lastFocus_ = f;
    SendMessageW(hwnd_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_INITIALIZE, 0), 0);
    ShowWindow(hwnd_, def_.startMaximised ? SW_SHOWMAXIMIZED : SW_SHOW);
    EnableWindow(hwnd_, TRUE);
    // Shown while still disabled, the window could not hand its focus on when it became active.
    if (GetActiveWindow() == hwnd_ && (GetFocus() == hwnd_ || !GetFocus())) (void)restoreFocus();
    UpdateWindow(hwnd_);
}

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
            if (r == 0) PostQuitMessage(static_cast<int>(msg.wParam));  // let the outer loop see it
            break;
        }
        if (translateDialogKey(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    inModalLoop_ = false;
    if (modalOwner_ && IsWindow(modalOwner_)) EnableWindow(modalOwner_, TRUE);
    modalOwner_ = nullptr;
}

void Window::requestDestroy() {
    if (!hwnd_ || destroyRequested_) return;
    destroyRequested_ = true;
    PostMessageW(hwnd_, kDestroyMessage, 0, 0);
}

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

int Window::state() const {
    if (!hwnd_ || !IsWindowVisible(hwnd_)) return 0;
    if (IsIconic(hwnd_)) return 2;
    if (IsZoomed(hwnd_)) return 3;
    return 0;
}

void Window::setState(int s) {
    if (!hwnd_ || !IsWindowVisible(hwnd_)) return;
    ShowWindow(hwnd_, s == 2 ? SW_MINIMIZE : s == 3 ? SW_MAXIMIZE : SW_RESTORE);
    // A minimised window that was maximised restores to maximised; normal asks for one step more.
    if (s != 2 && s != 3 && IsZoomed(hwnd_)) ShowWindow(hwnd_, SW_RESTORE);
}

bool Window::visible() const { return hwnd_ && IsWindowVisible(hwnd_); }

void Window::setVisible(bool v) {
    if (!hwnd_) return;
    ShowWindow(hwnd_, v ? SW_SHOW : SW_HIDE);
    if (v) SetForegroundWindow(hwnd_);
}

bool Window::enabled() const { return hwnd_ && IsWindowEnabled(hwnd_); }

void Window::setEnabled(bool e) {
    if (hwnd_) EnableWindow(hwnd_, e);
}

void Window::bringToFront() {
    if (!hwnd_) return;
    if (!IsWindowVisible(hwnd_)) ShowWindow(hwnd_, SW_SHOW);
    if (IsIconic(hwnd_)) ShowWindow(hwnd_, SW_RESTORE);
    BringWindowToTop(hwnd_);
    // Waiting on a box, the window takes no keys: the box does. After the raise, which activates.
    SetForegroundWindow(windowTakingInput(hwnd_));
}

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

void Window::showTrayIcon(const wchar_t* iconResource) {
    if (!hwnd_) return;
    trayIcon_ = iconResource;
    trayHIcon_.reset(loadIcon(iconResource, GetSystemMetricsForDpi(SM_CXSMICON, static_cast<UINT>(dpi_))));
    addTrayIcon(trayAdded_);
    trayAdded_ = true;
}

HWND Window::containerFor(const ControlDef& d) {
    if (d.parent.empty()) return hwnd_;
    Control& parent = control(d.parent);
    if (parent.def_ && parent.def_->kind == Kind::PageControl) {
        if (d.page >= 0 && d.page < static_cast<int>(parent.pages_.size())) return parent.pages_[static_cast<std::size_t>(d.page)];
        return hwnd_;
    }
    return parent.hwnd_ ? parent.hwnd_ : hwnd_;
}

void Window::keep(std::unique_ptr<Control> c) {
    const std::u8string name(c->def_->name);
    // A second control of a name stays owned (order_ points at it) though lookups find the first.
    if (!controls_.try_emplace(name, std::move(c)).second) sameNamed_.push_back(std::move(c));
}

void Window::buildControls() {
    int nextId = kFirstControlId;
    for (const ControlDef& d : def_.controls) {
        auto c = std::make_unique<Control>();
        c->owner_ = this;
        c->def_ = &d;
        c->bounds_ = {d.x, d.y, d.w, d.h};
        int id = nextId++;
        if (d.kind == Kind::Timer) {
            c->timerId_ = id;
            Control* raw = c.get();
            order_.push_back(raw);
            keep(std::move(c));
            if (d.timerPeriod > 0) raw->setTimerPeriod(d.timerPeriod);
            continue;
        }
        HWND parent = containerFor(d);
        c->hwnd_ = createControl(d, parent, id, hwnd_);
        if (c->hwnd_ && (d.kind == Kind::Edit || d.kind == Kind::MultiLineEdit || d.kind == Kind::ListBox ||
                        d.kind == Kind::IconList)) {
            SetWindowSubclass(c->hwnd_, keySubclass, 1, reinterpret_cast<DWORD_PTR>(hwnd_));
        }
        if (c->hwnd_ && c->keepsItems()) typeAheadIn(c->hwnd_, &c->items_);
        if (d.kind == Kind::PageControl && c->hwnd_) {
            auto captions = split(gbk(d.text), "|");
            for (std::size_t i = 0; i < captions.size(); ++i) {
                std::wstring cap = toWide(captions[i]);
                TCITEMW item{};
                item.mask = TCIF_TEXT;
                item.pszText = cap.data();
                SendMessageW(c->hwnd_, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
                HWND page = createPage(parent, hwnd_, static_cast<int>(i));
                c->pages_.push_back(page);
            }
            c->setCurrentPage(0);
        }
        order_.push_back(c.get());
        keep(std::move(c));
    }
    // Later definitions lie above earlier ones, pages above their tab control.
    for (Control* c : order_) {
        if (!c->hwnd_) continue;
        SetWindowPos(c->hwnd_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        for (HWND page : c->pages_) SetWindowPos(page, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    layoutControls();
    nameControls();
}

std::wstring Window::labelFor(const Control& c) const {
    // The label a reader sees for a box: on its line to its left, else just above it, in the same container.
    const HWND container = GetParent(c.hwnd_);
    const Control::Bounds& b = c.bounds_;
    const Control* best = nullptr;
    int bestScore = 0;
    for (const Control* l : order_) {
        const ControlDef& d = *l->def_;
        if ((d.kind != Kind::Label && d.kind != Kind::TransparentLabel) || d.handCursor || d.text.empty()) continue;
        if (!l->hwnd_ || GetParent(l->hwnd_) != container) continue;
        const Control::Bounds& a = l->bounds_;
        const bool sameLine = a.y < b.y + b.h && a.y + a.h > b.y && a.x + a.w <= b.x + 4 && b.x - (a.x + a.w) < 40;
        const bool above = a.y + a.h <= b.y + 4 && b.y - (a.y + a.h) < 30 && a.x < b.x + b.w && a.x + a.w > b.x;
        // Nearer is better; a label on the line beats one above.
        const int score = sameLine ? 10000 - (b.x - (a.x + a.w)) : above ? 5000 - (b.y - (a.y + a.h)) : 0;
        if (score > bestScore) {
            best = l;
            bestScore = score;
        }
    }
    if (!best) return {};
    std::wstring name = toWide(gbk(best->def_->text));
    while (!name.empty() && (name.back() == L'\uFF1A' || name.back() == L':' || name.back() == L' ')) name.pop_back();
    return name;
}

void Window::nameControls() {
    for (Control* c : order_) {
        if (!c->hwnd_) continue;
        const ControlDef& d = *c->def_;
        // Pictures say nothing to a screen reader: their text names them, as buttons.
        if (d.kind == Kind::PictureButton || d.kind == Kind::ColourPicker) {
            std::wstring name = d.kind == Kind::ColourPicker ? labelFor(*c) : std::wstring();
            if (name.empty()) name = wide(d.text.empty() ? d.name : d.text);
            setAccessibleName(c->hwnd_, std::move(name), ROLE_SYSTEM_PUSHBUTTON);
            continue;
        }
        if (d.kind == Kind::Edit || d.kind == Kind::MultiLineEdit || d.kind == Kind::ListBox || d.kind == Kind::IconList) {
            // A box's text is its content; its name is the label beside it.
            if (std::wstring name = labelFor(*c); !name.empty()) setAccessibleName(c->hwnd_, std::move(name));
        }
        if (c->keepsItems()) answerListTexts(c->hwnd_, &c->items_);
    }
}

void Window::layoutControls() {
    for (Control* c : order_) {
        if (!c->hwnd_) continue;
        const ControlDef& d = *c->def_;
        const Control::Bounds& b = c->bounds_;
        SetWindowPos(c->hwnd_, nullptr, scale(b.x), scale(b.y), std::max(0, scale(b.w)), std::max(0, scale(b.h)),
                     SWP_NOZORDER | SWP_NOACTIVATE);
        if (d.kind == Kind::PageControl) {
            RECT rc{0, 0, scale(b.w), scale(b.h)};
            SendMessageW(c->hwnd_, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&rc));
            // Pages are siblings above the tab control, covering its display area.
            for (HWND page : c->pages_) {
                SetWindowPos(page, nullptr, scale(b.x) + rc.left, scale(b.y) + rc.top, rc.right - rc.left,
                             rc.bottom - rc.top, SWP_NOZORDER | SWP_NOACTIVATE);
            }
        }
    }
}

void Window::applyFonts() {
    font_.reset(createUiFont(9, false, dpi_));
    for (Control* c : order_) {
        if (!c->hwnd_) continue;
        HFONT f = font_.get();
        const ControlDef& d = *c->def_;
        if (d.fontFace || d.fontPixels > 0) {
            c->font_.reset(createFont(d.fontFace, d.fontPixels > 0 ? scale(d.fontPixels) : MulDiv(9, dpi_, 72), d.bold));
            f = c->font_.get();
        } else if (d.fontPoints > 0 || d.bold) {
            c->font_.reset(createUiFont(d.fontPoints > 0 ? d.fontPoints : 9, d.bold, dpi_));
            f = c->font_.get();
        }
        SendMessageW(c->hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(f), TRUE);
    }
}

Control* Window::controlByHwnd(HWND h) {
    for (Control* c : order_) {
        if (c->hwnd_ == h) return c;
    }
    return nullptr;
}

void Window::fire(HWND from, Event event) {
    Control* c = controlByHwnd(from);
    if (!c) return;
    auto it = handlers_.find({std::u8string(c->def_->name), event});
    if (it != handlers_.end() && it->second) it->second();
}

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
            if (def_.backgroundBand > 0) {
                paintBand(h, reinterpret_cast<HDC>(wp), def_.backgroundPicture, def_.background, scale(def_.backgroundBand));
            } else {
                paintBackground(h, reinterpret_cast<HDC>(wp), def_.backgroundPicture, def_.background);
            }
            return msg == WM_ERASEBKGND ? 1 : 0;
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN: {
            HWND from = reinterpret_cast<HWND>(lp);
            Control* c = controlByHwnd(from);
            return colourStatic(reinterpret_cast<HDC>(wp), from, c ? c->def_ : nullptr);
        }
        case WM_COMMAND: {
            HWND from = reinterpret_cast<HWND>(lp);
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
            if (!c->keepsItems()) break;
            const std::size_t at = item->itemID;
            const std::wstring& text = at < c->items_.size() ? c->items_[at] : std::wstring();
            if (c->def_->kind == Kind::IconList) {
                drawIconListItem(*item, text, at < c->images_.size() && c->images_[at] == 0 ? c->def_->picture : nullptr, dpi_);
                return TRUE;
            }
            drawTextListItem(*item, text, dpi_);
            return TRUE;
        }
        case kControlKeyDown:
        case kControlKeyUp: {
            Control* c = controlByHwnd(reinterpret_cast<HWND>(lp));
            if (!c) return 0;
            auto it = keyHandlers_.find({std::u8string(c->def_->name), msg == kControlKeyDown ? Event::KeyDown : Event::KeyUp});
            bool swallow = false;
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
                if (pt.y < scale(def_.dragBandHeight)) return HTCAPTION;
            }
            return hit;
        }
        case WM_DPICHANGED: {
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
            if (HIWORD(wp)) break;  // minimised
            if (restoreFocus()) return 0;
            break;
        }
        case WM_CLOSE:
            if (canClose_ && !canClose_()) return 0;
            requestDestroy();
            return 0;
        case kDestroyMessage:
            carryOutDestroy();
            return 0;
        case kTrayMessage: {
            int arg = 0;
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
