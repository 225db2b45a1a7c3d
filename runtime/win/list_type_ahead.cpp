#include "runtime/win/list_type_ahead.hpp"

#include <commctrl.h>

#include "runtime/type_ahead.hpp"

namespace rt {

namespace {

constexpr UINT_PTR kTypeAheadSubclass = 5;

struct TypingState {
    const std::vector<std::wstring>* texts = nullptr;
    TypeAhead typed;
    bool selecting = false;  // the selection being moved by typing, not by anything that ends it
};

bool selectsMany(HWND list) { return (GetWindowLongW(list, GWL_STYLE) & (LBS_EXTENDEDSEL | LBS_MULTIPLESEL)) != 0; }

// The item the keyboard is on: the selected one; in a list that selects many, its caret while any is selected.
int currentItem(HWND list) {
    if (!selectsMany(list)) return static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0));
    if (SendMessageW(list, LB_GETSELCOUNT, 0, 0) <= 0) return -1;
    return static_cast<int>(SendMessageW(list, LB_GETCARETINDEX, 0, 0));
}

// As an arrow key without Shift moves: this item alone selected, the caret (and the anchor) on it, in view.
void selectAlone(HWND list, int item) {
    if (!selectsMany(list)) {
        SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(item), 0);
        return;
    }
    SendMessageW(list, LB_SETSEL, FALSE, -1);
    SendMessageW(list, LB_SETSEL, TRUE, item);
    SendMessageW(list, LB_SETANCHORINDEX, static_cast<WPARAM>(item), 0);
    SendMessageW(list, LB_SETCARETINDEX, static_cast<WPARAM>(item), FALSE);
}

// An input method hands over a word as one character message after another: looked for at its last
// character, the list moves (and the writing window loads a chapter) once instead of at every character.
bool moreTypingQueued(HWND list) {
    MSG next{};
    for (UINT kind : {WM_CHAR, WM_IME_CHAR}) {
        if (PeekMessageW(&next, list, kind, kind, PM_NOREMOVE | PM_NOYIELD) && typesAhead(static_cast<wchar_t>(next.wParam))) {
            return true;
        }
    }
    return false;
}

void typed(HWND list, TypingState& s, wchar_t c) {
    // Looked at before anything of this character is kept: looking hands this thread the messages other
    // threads sent it meanwhile, which may move the selection (ending what was typed) or even end the list.
    const bool more = moreTypingQueued(list);
    if (!IsWindow(list)) return;
    // Four double-click times, 2 s by default: time enough to choose the next character among an input method's candidates.
    s.typed.type(c, GetTickCount64(), 4ull * GetDoubleClickTime());
    if (more) return;
    const int current = currentItem(list);
    const int found = findByBeginning(*s.texts, current, s.typed.beginning(), s.typed.continued());
    s.typed.lookedFor();
    if (found < 0 || found == current) return;
    s.selecting = true;
    selectAlone(list, found);
    s.selecting = false;
    if (GetWindowLongW(list, GWL_STYLE) & LBS_NOTIFY) {
        SendMessageW(GetParent(list), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    }
}

// Whatever moves the selection other than typing ends what was typed: the next character starts afresh
// from where the author has gone.
bool endsTyping(UINT msg, WPARAM wp) {
    switch (msg) {
        case WM_KEYDOWN:
            switch (wp) {
                case VK_UP:
                case VK_DOWN:
                case VK_LEFT:
                case VK_RIGHT:
                case VK_PRIOR:
                case VK_NEXT:
                case VK_HOME:
                case VK_END: return true;
                default: return false;
            }
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case LB_SETCURSEL:
        case LB_SETSEL:
        case LB_SETCARETINDEX:
        case LB_SETCOUNT: return true;
        default: return false;
    }
}

LRESULT CALLBACK typeAheadSubclass(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR ref) {
    auto* s = reinterpret_cast<TypingState*>(ref);
    if (msg == WM_CHAR) {
        const auto c = static_cast<wchar_t>(wp);
        if (typesAhead(c)) {
            typed(h, *s, c);
            return 0;
        }
        s->typed.reset();
    } else if (!s->selecting && endsTyping(msg, wp)) {
        s->typed.reset();
    } else if (msg == WM_NCDESTROY) {
        RemoveWindowSubclass(h, typeAheadSubclass, id);
        delete s;
    }
    return DefSubclassProc(h, msg, wp, lp);
}

}  // namespace

void typeAheadIn(HWND list, const std::vector<std::wstring>* texts) {
    if (!IsWindow(list) || !texts) return;
    auto* state = new TypingState;
    state->texts = texts;
    if (!SetWindowSubclass(list, typeAheadSubclass, kTypeAheadSubclass, reinterpret_cast<DWORD_PTR>(state))) delete state;
}

}  // namespace rt
