// Window and the keyboard: Tab stops in reading order, the focus, Enter, Esc and the arrows in a group.
#include "runtime/win/window.hpp"

#include <commctrl.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "runtime/tab_order.hpp"
#include "runtime/win/window_internal.hpp"

namespace rt {

using namespace windowInternal;

namespace {

bool isButtonLike(const ControlDef& d) {
    return d.kind == Kind::Button || d.kind == Kind::PictureButton || d.kind == Kind::ColourPicker ||
           (d.kind == Kind::TransparentLabel && d.handCursor);
}

bool isStopKind(const ControlDef& d, HWND h) {
    switch (d.kind) {
        case Kind::Button:
        case Kind::PictureButton:
        case Kind::CheckBox:
        case Kind::Edit:
        case Kind::MultiLineEdit:
        case Kind::ListBox:
        case Kind::IconList:
        case Kind::ColourPicker:
        case Kind::MediaPlayer:
        case Kind::RichText:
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
                if (fd->kind != Kind::Edit && fd->kind != Kind::MultiLineEdit && fd->kind != Kind::RadioButton &&
                    fd->kind != Kind::CheckBox)
                    return false;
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

}  // namespace rt
