// Window: its controls made from the definition, laid out, given fonts and names for screen readers.
#include "runtime/win/window.hpp"

#include <commctrl.h>
#include <oleacc.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runtime/text.hpp"
#include "runtime/win/accessible.hpp"
#include "runtime/win/control_kit.hpp"
#include "runtime/win/controls.hpp"
#include "runtime/win/list_type_ahead.hpp"
#include "runtime/win/system.hpp"
#include "runtime/win/window_internal.hpp"

namespace rt {

using namespace windowInternal;

namespace {

constexpr int kFirstControlId = 1000;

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
                        d.kind == Kind::IconList || d.kind == Kind::RichText)) {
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
        if (d.kind == Kind::Edit || d.kind == Kind::MultiLineEdit || d.kind == Kind::ListBox || d.kind == Kind::IconList ||
            d.kind == Kind::RichText) {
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

}  // namespace rt
