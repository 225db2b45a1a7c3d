// Control: a control's properties, read and written through its window.
#include "runtime/win/window.hpp"

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/text.hpp"
#include "runtime/win/controls_more.hpp"
#include "runtime/win/rich_text.hpp"
#include "runtime/win/window_internal.hpp"

namespace rt {

using namespace windowInternal;

// Reads the text as UTF-16 and converts it with fromWide. With no window the result is empty. The
// reported length is only an upper bound, so the buffer gets one extra slot for the terminator. It
// is then cut to the count GetWindowTextW actually copied, or to zero when that call fails.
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

// Only this control's own WS_VISIBLE bit is read, so a control whose container is hidden can still
// report true.
bool Control::visible() const { return hwnd_ && (GetWindowLongW(hwnd_, GWL_STYLE) & WS_VISIBLE); }

// SW_SHOWNA shows the control without activating it, so showing one does not take activation from
// its window.
void Control::setVisible(bool v) {
    if (hwnd_) ShowWindow(hwnd_, v ? SW_SHOWNA : SW_HIDE);
}

bool Control::enabled() const { return hwnd_ && IsWindowEnabled(hwnd_); }

void Control::setEnabled(bool e) {
    if (hwnd_) EnableWindow(hwnd_, e);
}

// The meaning depends on the kind: the bar's value, the selected row (LB_ERR, -1, when none), or
// the selected tab. Every other kind reports 0, as does a control without a window.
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

// Mirrors position(). Kinds without a position ignore the value.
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
    // Gives -1 without a window, and TCM_GETCURSEL gives -1 itself when no tab is selected.
    return hwnd_ ? static_cast<int>(SendMessageW(hwnd_, TCM_GETCURSEL, 0, 0)) : -1;
}

void Control::setCurrentPage(int page) {
    // Indices outside pages_ are ignored, so the selected tab and the shown page cannot disagree.
    if (!hwnd_ || page < 0 || page >= static_cast<int>(pages_.size())) return;
    SendMessageW(hwnd_, TCM_SETCURSEL, static_cast<WPARAM>(page), 0);
    // The keyboard leaves a page that goes: a box hidden with it would go on taking keys unseen (seen under
    // Wine), and its focus-lost handler would not run until much later.
    HWND focus = GetFocus();
    // Focus leaves before the old page is hidden. It goes to the tab control if that can take it,
    // otherwise to the owner window.
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        if (static_cast<int>(i) != page && focus && IsChild(pages_[i], focus) && owner_ && owner_->hwnd()) {
            SetFocus(IsWindowVisible(hwnd_) && IsWindowEnabled(hwnd_) ? hwnd_ : owner_->hwnd());
        }
    }
    // Exactly one page is shown. SW_SHOWNA keeps activation where it is.
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        ShowWindow(pages_[i], static_cast<int>(i) == page ? SW_SHOWNA : SW_HIDE);
    }
    // Transparent controls lying over the pages show the new page behind them.
    if (owner_ && owner_->hwnd()) RedrawWindow(owner_->hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void Control::setTimerPeriod(int ms) {
    // Without an owner window nothing changes, not even timerPeriod_.
    if (!owner_ || !owner_->hwnd()) return;
    // Zero or a negative period stops the timer. The timer belongs to the owner window under
    // timerId_, so its WM_TIMER arrives there.
    timerPeriod_ = ms > 0 ? ms : 0;
    if (timerPeriod_ == 0) KillTimer(owner_->hwnd(), static_cast<UINT_PTR>(timerId_));
    else SetTimer(owner_->hwnd(), static_cast<UINT_PTR>(timerId_), static_cast<UINT>(timerPeriod_), nullptr);
}

void Control::focus() {
    if (hwnd_) SetFocus(hwnd_);
}

void Control::setBounds(Bounds b) {
    // bounds_ is kept even when there is no window or owner. The window itself gets them through
    // the owner's scale, with width and height clamped at 0.
    bounds_ = b;
    if (!hwnd_ || !owner_) return;
    SetWindowPos(hwnd_, nullptr, owner_->scale(b.x), owner_->scale(b.y), std::max(0, owner_->scale(b.w)),
                 std::max(0, owner_->scale(b.h)), SWP_NOZORDER | SWP_NOACTIVATE);
}

COLORREF Control::colour() const {
    // The colour travels through the picker's own messages. Without a window the result is
    // CLR_INVALID.
    return hwnd_ ? static_cast<COLORREF>(SendMessageW(hwnd_, kPickerGetColour, 0, 0)) : CLR_INVALID;
}

void Control::setColour(COLORREF c) {
    if (hwnd_) SendMessageW(hwnd_, kPickerSetColour, c, 0);
}

// Only these kinds keep their texts in items_. Their lists are created LBS_NODATA and only count
// and draw rows.
bool Control::keepsItems() const { return def_->kind == Kind::ListBox || def_->kind == Kind::IconList; }

int Control::itemCount() const {
    if (!hwnd_) return 0;
    return keepsItems() ? static_cast<int>(items_.size()) : 0;
}

std::string Control::itemText(int index) const {
    if (!hwnd_ || !keepsItems() || index < 0 || index >= static_cast<int>(items_.size())) return {};
    return fromWide(items_[static_cast<std::size_t>(index)]);
}

// images_ runs parallel to items_. The result is -1 for an index out of range or for a kind other
// than IconList.
int Control::itemImage(int index) const {
    if (!hwnd_ || def_->kind != Kind::IconList || index < 0 || index >= itemCount()) return -1;
    return images_[static_cast<std::size_t>(index)];
}

// Expects hwnd_ to be set and items_ already changed; callers check the window. A keepSelection of
// -1 or one beyond the new count leaves no row selected. Example: with top row 5, LB_SETCOUNT
// scrolls back to 0 and the top row is then put back to 5.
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
    // position() is read before the count changes. The new row goes at the end, so the selected
    // index stays valid.
    setItemCount(position());
}

// Unlike setItemCount, this clears the selection and does not restore scrolling. Every image
// becomes -1.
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
    // A single-selection list gives one index, or none when nothing is selected.
    if (!def_->multiSelect) {
        if (const int at = position(); at >= 0) out.push_back(at);
        return out;
    }
    const auto n = static_cast<int>(SendMessageW(hwnd_, LB_GETSELCOUNT, 0, 0));
    if (n <= 0) return out;
    out.resize(static_cast<std::size_t>(n));
    const auto got = static_cast<int>(SendMessageW(hwnd_, LB_GETSELITEMS, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(out.data())));
    // LB_GETSELITEMS may fill fewer than n entries. The vector is cut to its return value, and an
    // LB_ERR of -1 becomes empty.
    out.resize(static_cast<std::size_t>(std::max(got, 0)));
    return out;
}

void Control::setItemSelected(int index, bool selected) {
    if (!hwnd_ || (def_->kind != Kind::ListBox && def_->kind != Kind::IconList)) return;
    if (def_->multiSelect) {
        // With index -1, LB_SETSEL applies to every row.
        SendMessageW(hwnd_, LB_SETSEL, selected, static_cast<LPARAM>(index));
    } else if (selected) {
        setPosition(index);
    } else if (index < 0 || index == position()) {
        setPosition(-1);
    }
}

// Collects every auto radio button under the same parent, this one included, ordered by control
// ID. The class name is compared case-insensitively against the button class.
std::vector<HWND> windowInternal::radioGroup(HWND member) {
    std::vector<HWND> group;
    for (HWND s = GetWindow(GetParent(member), GW_CHILD); s; s = GetWindow(s, GW_HWNDNEXT)) {
        wchar_t cls[16] = {};
        GetClassNameW(s, cls, 16);
        if (_wcsicmp(cls, WC_BUTTONW) == 0 && (GetWindowLongW(s, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON) group.push_back(s);
    }
    std::sort(group.begin(), group.end(), [](HWND a, HWND b) { return GetDlgCtrlID(a) < GetDlgCtrlID(b); });
    return group;
}

bool Control::checked() const {
    return hwnd_ && (def_->kind == Kind::RadioButton || def_->kind == Kind::CheckBox) && SendMessageW(hwnd_, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Control::setChecked(bool on) {
    if (!hwnd_ || (def_->kind != Kind::RadioButton && def_->kind != Kind::CheckBox)) return;
    // BM_SETCHECK does not clear siblings; only a click makes the system do that. So checking a
    // radio button clears the others of its group here. Unchecking touches only this one.
    if (on && def_->kind == Kind::RadioButton) {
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
    // Only the changed row is repainted. If LB_GETITEMRECT fails, nothing is invalidated.
    if (SendMessageW(hwnd_, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rc)) != LB_ERR) {
        InvalidateRect(hwnd_, &rc, TRUE);
    }
}

void Control::removeItem(int index) {
    if (!hwnd_ || !keepsItems() || index < 0 || index >= static_cast<int>(items_.size())) return;
    const int selected = position();
    items_.erase(items_.begin() + index);
    images_.erase(images_.begin() + index);
    // The selection follows its item. Example: selected 4, remove 2 gives 3; remove 4 gives -1
    // (none); remove 6 leaves 4.
    setItemCount(selected == index ? -1 : selected > index ? selected - 1 : selected);
}

void Control::select(int start, int end) {
    // For edit boxes, start 0 and end -1 select all text.
    if (hwnd_) SendMessageW(hwnd_, EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
}

void Control::append(std::string_view gbkText) {
    if (!hwnd_) return;
    const int end = GetWindowTextLengthW(hwnd_);
    std::wstring w = toWide(gbkText);
    // Collapsing the selection at the end makes EM_REPLACESEL append; any selection the user had
    // is lost. FALSE makes the insertion impossible to undo, and EM_SCROLLCARET brings the new end
    // into view.
    SendMessageW(hwnd_, EM_SETSEL, static_cast<WPARAM>(end), static_cast<LPARAM>(end));
    SendMessageW(hwnd_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(w.c_str()));
    SendMessageW(hwnd_, EM_SCROLLCARET, 0, 0);
}

void Control::setRuns(std::u16string_view text, std::span<const TextRun> runs) {
    if (hwnd_ && def_->kind == Kind::RichText) setRichRuns(hwnd_, text, runs);
}

void Control::selectAndShow(int start, int end) {
    if (hwnd_ && def_->kind == Kind::RichText) selectRichRange(hwnd_, start, end);
}

}  // namespace rt
