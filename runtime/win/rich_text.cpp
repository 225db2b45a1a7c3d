// Rich text: runs formatted one by one on a read-only RichEdit 2.0 (riched20.dll; Wine has its own).
#include "runtime/win/rich_text.hpp"

#include <richedit.h>

#include <string>


namespace rt {

namespace {

constexpr COLORREF kInsertedInk = RGB(0, 110, 40), kInsertedPaper = RGB(222, 244, 228);
constexpr COLORREF kDeletedInk = RGB(176, 30, 30), kDeletedPaper = RGB(252, 226, 226);

bool richEditLoaded() {
    // Loaded once for the program's life: its window class goes with the DLL.
    static const bool loaded = LoadLibraryW(L"riched20.dll") != nullptr;
    return loaded;
}

CHARFORMAT2W formatOf(RunLook look) {
    CHARFORMAT2W f{};
    f.cbSize = sizeof f;
    f.dwMask = CFM_UNDERLINE | CFM_STRIKEOUT | CFM_COLOR | CFM_BACKCOLOR;
    switch (look) {
        case RunLook::Plain: f.dwEffects = CFE_AUTOCOLOR | CFE_AUTOBACKCOLOR; break;
        case RunLook::Inserted:
            f.dwEffects = CFE_UNDERLINE;
            f.crTextColor = kInsertedInk;
            f.crBackColor = kInsertedPaper;
            break;
        case RunLook::Deleted:
            f.dwEffects = CFE_STRIKEOUT;
            f.crTextColor = kDeletedInk;
            f.crBackColor = kDeletedPaper;
            break;
    }
    return f;
}

void setSelection(HWND h, LONG start, LONG end) {
    CHARRANGE r{start, end};
    SendMessageW(h, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
}

}  // namespace

HWND createRichText(const ControlDef& d, HWND parent, int id) {
    if (!richEditLoaded()) return nullptr;
    const DWORD style = WS_CHILD | (d.visible ? WS_VISIBLE : 0) | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY |
                        ES_AUTOVSCROLL | ES_NOHIDESEL;
    HWND h = CreateWindowExW(WS_EX_CLIENTEDGE, RICHEDIT_CLASSW, L"", style, 0, 0, 0, 0, parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    // Its own limit is 32,767 characters (MSDN, EM_EXLIMITTEXT); a chapter may be far longer.
    if (h) SendMessageW(h, EM_EXLIMITTEXT, 0, 0x7FFFFFFF);
    return h;
}

void setRichRuns(HWND rich, std::u16string_view text, std::span<const TextRun> runs) {
    static_assert(sizeof(wchar_t) == sizeof(char16_t));
    const std::wstring wide(text.begin(), text.end());
    SendMessageW(rich, WM_SETREDRAW, FALSE, 0);
    // ST_DEFAULT discards the last text's formatting (MSDN, SETTEXTEX): no pass over all of it to undo
    // the runs, which Wine's RichEdit takes 40 ms over in a chapter of 3,000 characters.
    SETTEXTEX replace{ST_DEFAULT, 1200};
    SendMessageW(rich, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&replace), reinterpret_cast<LPARAM>(wide.c_str()));
    LONG at = 0;
    for (const TextRun& run : runs) {
        const auto end = static_cast<LONG>(at + static_cast<LONG>(run.length));
        if (run.look != RunLook::Plain && run.length > 0) {
            CHARFORMAT2W f = formatOf(run.look);
            setSelection(rich, at, end);
            SendMessageW(rich, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&f));
        }
        at = end;
    }
    setSelection(rich, 0, 0);
    SendMessageW(rich, WM_VSCROLL, SB_TOP, 0);
    SendMessageW(rich, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(rich, nullptr, TRUE);
}

void selectRichRange(HWND rich, int start, int end) {
    setSelection(rich, start, end);
    SendMessageW(rich, EM_SCROLLCARET, 0, 0);
}

}  // namespace rt
