#include "runtime/win/webview.hpp"

#include <commctrl.h>
#include <shellapi.h>
#include <shlwapi.h>
#include <uxtheme.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "runtime/files.hpp"
#include "runtime/text.hpp"
#include "runtime/web_page.hpp"
#include "runtime/win/control_kit.hpp"
#include "runtime/win/handle.hpp"
#include "runtime/win/system.hpp"
#include "runtime/win/webview_host.hpp"

namespace rt {

namespace {

// viewOf reads class names into a 32-character buffer, so this name must stay shorter than that or
// the comparison there can never match.
constexpr wchar_t kClass[] = L"PenloomWebView";
// Control id of the explanation line in a notice; it is not among WebView's public ids, and
// WM_CTLCOLORSTATIC draws only this id in grey.
constexpr int kHintId = 6;
// Navigation asked for by the listing itself, carried out once the listing's own handler has returned.
constexpr UINT kNavigatePending = WM_APP + 1;

// Read only when a view first tries to make a browser, so it affects views that have not yet
// navigated to a non-blank address.
bool g_standInOnly = false;
// When set, shellOpenTarget hands each target to this function instead of the shell.
std::function<void(const std::wstring&)> g_shellHook;

enum class Shown { Blank, Folder, Page, Web, File, Missing, Browser };

// One row of the folder listing; size is shown for files only, and modified is the UTC time from
// the find data.
struct Entry {
    std::wstring name;
    bool folder = false;
    ULONGLONG size = 0;
    FILETIME modified{};
};

// Per-window state. clearParts resets parts, entries and title on every navigation, while browser,
// once made, serves every later address of the same view.
struct View {
    HWND hwnd = nullptr;
    HFONT font = nullptr;  // the window's, from WM_SETFONT
    UniqueFont heading;    // bold and larger, made from it
    std::wstring address;
    std::wstring title;
    bool addressIsFolder = false;
    Shown shown = Shown::Blank;
    std::unique_ptr<BrowserHost> browser;
    bool browserTried = false;
    std::vector<HWND> parts;
    // Row i of the list view shows entries[i], so the item index in LVN_ITEMACTIVATE indexes this
    // vector directly.
    std::vector<Entry> entries;  // listing order
    std::wstring pending;        // address for kNavigatePending
};

// The class name is checked before GWLP_USERDATA is trusted, so WebView methods given any other
// window simply do nothing.
View* viewOf(HWND h) {
    if (!h) return nullptr;
    wchar_t cls[32] = {};
    GetClassNameW(h, cls, 32);
    if (std::wstring_view(cls) != kClass) return nullptr;
    return reinterpret_cast<View*>(GetWindowLongPtrW(h, GWLP_USERDATA));
}

// Until WM_SETFONT arrives, the stock GUI font stands in for layout and measuring.
HFONT bodyFont(const View& v) { return v.font ? v.font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

// Copies the body font's LOGFONT, makes it bold and scales the height by 4/3; a height of -12
// becomes -16, the sign kept, so it still names a character height.
void makeHeadingFont(View& v) {
    LOGFONTW lf{};
    GetObjectW(bodyFont(v), sizeof lf, &lf);
    lf.lfWeight = FW_BOLD;
    lf.lfHeight = lf.lfHeight * 4 / 3;
    v.heading.reset(CreateFontIndirectW(&lf));
}

// Only the title part gets the heading font, and only once WM_SETFONT has made one; every other id
// uses the body font.
HFONT fontFor(const View& v, int id) { return (id == WebView::kTitleId && v.heading) ? v.heading.get() : bodyFont(v); }

// Width comes from the text's extent, but the height is replaced by the font's line height with
// external leading, so measuring one character gives a line's height.
SIZE textSize(HWND h, HFONT font, std::wstring_view text) {
    HDC dc = GetDC(h);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    size.cy = tm.tmHeight + tm.tmExternalLeading;
    SelectObject(dc, old);
    ReleaseDC(h, dc);
    return size;
}

// local picks the path form for files and folders, the address form for web addresses.
void shellOpenTarget(const std::wstring& target, bool local) {
    if (g_shellHook) {
        g_shellHook(target);
        return;
    }
    // No error dialog on failure (the shell service asks for none); the view has nothing more to say.
    if (local) (void)shellOpen(std::filesystem::path(target));
    else (void)shellOpenAddress(target);
}

// Parts are created at zero size and sized later by layout; the id travels in the HMENU argument
// and also chooses the font. A failed creation is left out of parts.
HWND addPart(View& v, const wchar_t* cls, const std::wstring& text, DWORD style, int id) {
    HWND h = CreateWindowExW(0, cls, text.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, v.hwnd,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    if (h) {
        SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(fontFor(v, id)), FALSE);
        v.parts.push_back(h);
    }
    return h;
}

// Also clears entries and title, so title() is empty until a page sets it and activateEntry cannot
// index rows of an earlier listing.
void clearParts(View& v) {
    for (HWND h : v.parts) DestroyWindow(h);
    v.parts.clear();
    v.entries.clear();
    v.title.clear();
}

// "C:\" and "a" give "C:\a"; "C:\x" and "a" give "C:\x\a"; an empty folder gives "\a".
std::wstring joinPath(const std::wstring& folder, const std::wstring& name) {
    if (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) return folder + name;
    return folder + L"\\" + name;
}

// Converts the UTC write time to local time and formats it in the user's short date and time
// without seconds; empty when either conversion fails.
std::wstring modifiedText(const FILETIME& ft) {
    SYSTEMTIME utc{}, local{};
    if (!FileTimeToSystemTime(&ft, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) return {};
    wchar_t date[64] = {}, time[64] = {};
    GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &local, nullptr, date, 64);
    GetTimeFormatW(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &local, nullptr, time, 64);
    return std::wstring(date) + L" " + time;
}

// FindExInfoBasic skips looking up short names; a folder that cannot be opened lists as empty.
std::vector<Entry> listFolder(const std::wstring& folder) {
    std::vector<Entry> entries;
    WIN32_FIND_DATAW fd{};
    HANDLE find = FindFirstFileExW(joinPath(folder, L"*").c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE) return entries;
    do {
        std::wstring_view name = fd.cFileName;
        if (name == L"." || name == L"..") continue;
        // As Explorer shows a folder by default: hidden and system files stay out of sight.
        if (fd.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) continue;
        Entry e;
        e.name = fd.cFileName;
        e.folder = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        // The find data splits the size into two 32-bit halves; the high half is shifted up and
        // joined to the low one.
        e.size = (static_cast<ULONGLONG>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
        e.modified = fd.ftLastWriteTime;
        entries.push_back(std::move(e));
    } while (FindNextFileW(find, &fd));
    FindClose(find);
    // Folders first, then names in Explorer's order (第2章 before 第10章).
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        // A folder sorts before a file whatever their names; only entries of the same kind compare
        // by name.
        if (a.folder != b.folder) return a.folder;
        return StrCmpLogicalW(a.name.c_str(), b.name.c_str()) < 0;
    });
    return entries;
}

// Builds a report-style list with three columns and system icons. LVS_SHAREIMAGELISTS keeps the
// list from destroying the system image list it is given.
void showFolder(View& v) {
    HWND list = addPart(v, WC_LISTVIEWW, L"",
                        WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SINGLESEL | LVS_SHAREIMAGELISTS, WebView::kListId);
    if (!list) return;
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER,
                 LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    (void)SetWindowTheme(list, L"Explorer", nullptr);
    SHFILEINFOW sfi{};
    // With SHGFI_USEFILEATTRIBUTES the name "x" need not exist; the call only returns the handle
    // of the system small-icon list.
    auto images = reinterpret_cast<HIMAGELIST>(SHGetFileInfoW(L"x", FILE_ATTRIBUTE_NORMAL, &sfi, sizeof sfi,
                                                               SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES));
    if (images) SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images));

    const wchar_t* headers[] = {L"名称", L"修改日期", L"大小"};
    for (int i = 0; i < 3; ++i) {
        LVCOLUMNW col{};
        col.mask = LVCF_TEXT | LVCF_FMT | LVCF_SUBITEM;
        col.fmt = i == 2 ? LVCFMT_RIGHT : LVCFMT_LEFT;
        col.pszText = const_cast<wchar_t*>(headers[i]);
        col.iSubItem = i;
        SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&col));
    }

    v.entries = listFolder(v.address);
    for (std::size_t i = 0; i < v.entries.size(); ++i) {
        const Entry& e = v.entries[i];
        // Icons are chosen from the name and the folder attribute alone, without reading the file,
        // so files show their type's icon.
        SHGetFileInfoW(e.name.c_str(), e.folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL, &sfi, sizeof sfi,
                       SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES);
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_IMAGE;
        item.iItem = static_cast<int>(i);
        item.pszText = const_cast<wchar_t*>(e.name.c_str());
        item.iImage = sfi.iIcon;
        // Each row's subitems are set on the index the insert returned, which here equals i
        // because rows are appended in order.
        int row = static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
        std::wstring when = modifiedText(e.modified);
        wchar_t size[32] = {};
        // Folders leave the size cell empty; files show their size formatted in KB.
        if (!e.folder) StrFormatKBSizeW(static_cast<LONGLONG>(e.size), size, 32);
        LVITEMW sub{};
        sub.iSubItem = 1;
        sub.pszText = when.data();
        SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&sub));
        sub.iSubItem = 2;
        sub.pszText = size;
        SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&sub));
    }
    v.shown = Shown::Folder;
}

// readPage supplies the page's title and body text; the title is kept in v.title for
// WebView::title.
void showPage(View& v) {
    PageText page = readPage(readFile(std::filesystem::path(v.address)));
    v.title = page.title;
    std::wstring text = page.text;
    // Edit controls break lines at CR LF only.
    for (std::size_t at = text.find(L'\n'); at != std::wstring::npos; at = text.find(L'\n', at + 2)) text.insert(at, 1, L'\r');
    addPart(v, WC_STATICW, page.title, SS_NOPREFIX | SS_ENDELLIPSIS, WebView::kTitleId);
    // An etched line with id 0 separates the title from the text; layout places it by that id.
    addPart(v, WC_STATICW, L"", SS_ETCHEDHORZ, 0);
    HWND body = addPart(v, WC_EDITW, L"", WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, WebView::kTextId);
    if (body) {
        // A limit of zero lifts the edit control's default text limit so long pages are not cut
        // short.
        SendMessageW(body, EM_LIMITTEXT, 0, 0);
        SetWindowTextW(body, text.c_str());
    }
    v.shown = Shown::Page;
}

// A page the stand-in cannot show: a heading, the address, a line of explanation, and the way out if there is one.
void showNotice(View& v, Shown kind, const std::wstring& heading, const std::wstring& hint, const wchar_t* button) {
    addPart(v, WC_STATICW, heading, SS_NOPREFIX | SS_ENDELLIPSIS, WebView::kTitleId);
    addPart(v, WC_STATICW, v.address, SS_NOPREFIX | SS_PATHELLIPSIS, WebView::kAddressId);
    addPart(v, WC_STATICW, hint, SS_NOPREFIX | SS_ENDELLIPSIS, kHintId);
    if (button) addPart(v, WC_BUTTONW, button, WS_TABSTOP | BS_PUSHBUTTON, WebView::kOpenId);
    v.shown = kind;
}

// A read-only page text shows its scroll bar only when the text is longer than the box.
void fitScrollBar(HWND edit) {
    if (!edit) return;
    // Hidden first so the client rectangle is measured at the box's full width.
    ShowScrollBar(edit, SB_VERT, FALSE);
    RECT rc;
    GetClientRect(edit, &rc);
    auto font = reinterpret_cast<HFONT>(SendMessageW(edit, WM_GETFONT, 0, 0));
    const int lineHeight = std::max<int>(textSize(edit, font, L"国").cy, 1);
    const auto lines = static_cast<int>(SendMessageW(edit, EM_GETLINECOUNT, 0, 0));
    // With 16-pixel lines, 20 lines need 320 pixels; in a box 300 high the bar is shown, in one
    // 400 high it stays hidden.
    if (lines * lineHeight > rc.bottom) ShowScrollBar(edit, SB_VERT, TRUE);
}

// "www.example.com" of "http://www.example.com/a?b"; the whole address when it has no host.
std::wstring hostOf(const std::wstring& address) {
    std::size_t start = address.find(L"://");
    if (start == std::wstring::npos) return address;
    start += 3;
    std::size_t end = address.find_first_of(L"/?#", start);
    std::wstring host = address.substr(start, end == std::wstring::npos ? end : end - start);
    return host.empty() ? address : host;
}

void layout(View& v) {
    RECT rc;
    GetClientRect(v.hwnd, &rc);
    const int w = rc.right, h = rc.bottom;
    if (v.browser) {
        v.browser->resize(rc);
        return;
    }
    const SIZE line = textSize(v.hwnd, bodyFont(v), L"国");
    const SIZE head = textSize(v.hwnd, fontFor(v, WebView::kTitleId), L"国");
    const int margin = line.cy;
    // Moves the first part with this id, clamping negative sizes to zero, and returns it, or null
    // when the current page has no such part.
    auto place = [&](int id, int x, int y, int cx, int cy) {
        for (HWND part : v.parts) {
            if (GetDlgCtrlID(part) == id) {
                MoveWindow(part, x, y, std::max(cx, 0), std::max(cy, 0), TRUE);
                return part;
            }
        }
        return HWND{};
    };
    switch (v.shown) {
        case Shown::Folder: {
            HWND list = place(WebView::kListId, 0, 0, w, h);
            if (!list) break;
            const int pad = line.cy;
            const int dateW = textSize(v.hwnd, bodyFont(v), L"0000/00/00 00:00").cx + 2 * pad;
            const int sizeW = textSize(v.hwnd, bodyFont(v), L"000,000 KB").cx + 2 * pad;
            // Date and size columns fit sample text plus padding; the name column takes what
            // remains after the scroll bar, but never less than eight wide characters.
            const int nameW = std::max(w - dateW - sizeW - GetSystemMetrics(SM_CXVSCROLL) - 4, static_cast<int>(line.cx) * 8);
            SendMessageW(list, LVM_SETCOLUMNWIDTH, 0, nameW);
            SendMessageW(list, LVM_SETCOLUMNWIDTH, 1, dateW);
            SendMessageW(list, LVM_SETCOLUMNWIDTH, 2, sizeW);
            break;
        }
        case Shown::Page: {
            int y = margin;
            place(WebView::kTitleId, margin, y, w - 2 * margin, head.cy);
            y += head.cy + margin / 2;
            place(0, margin, y, w - 2 * margin, 2);
            y += margin / 2 + 2;
            // The text box reaches half a margin into the right margin and ends half a margin
            // above the bottom.
            fitScrollBar(place(WebView::kTextId, margin, y, w - 2 * margin + margin / 2, h - y - margin / 2));
            break;
        }
        case Shown::Web:
        case Shown::File:
        case Shown::Missing: {
            int y = margin;
            place(WebView::kTitleId, margin, y, w - 2 * margin, head.cy);
            y += head.cy + margin / 2;
            place(WebView::kAddressId, margin, y, w - 2 * margin, line.cy);
            y += line.cy + margin / 2;
            place(kHintId, margin, y, w - 2 * margin, line.cy);
            y += line.cy + margin;
            int buttonW = 0;
            for (HWND part : v.parts) {
                if (GetDlgCtrlID(part) != WebView::kOpenId) continue;
                wchar_t caption[64] = {};
                GetWindowTextW(part, caption, 64);
                // The button's width is its caption's width plus one line height of padding on
                // each side, and its height is 7/4 of a line.
                buttonW = textSize(v.hwnd, bodyFont(v), caption).cx + 2 * line.cy;
            }
            place(WebView::kOpenId, margin, y, buttonW, line.cy * 7 / 4);
            break;
        }
        case Shown::Blank:
        case Shown::Browser: break;
    }
}

// The window text is set through DefWindowProcW directly: SetWindowText would send WM_SETTEXT back
// here and navigate again.
void navigateTo(View& v, std::wstring_view requested) {
    WebAddress a = classifyAddress(requested);
    v.pending.clear();
    clearParts(v);
    v.address = a.text;
    v.addressIsFolder = false;
    DefWindowProcW(v.hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(v.address.c_str()));

    // Only local addresses are looked up on disk; web and blank addresses leave attributes
    // invalid, so addressIsFolder stays false.
    DWORD attributes = a.kind == AddressKind::Local ? GetFileAttributesW(v.address.c_str()) : INVALID_FILE_ATTRIBUTES;
    v.addressIsFolder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);

    // A blank address makes no browser, so a view created blank still tries when it first gets a
    // real address.
    if (!v.browser && !v.browserTried && !g_standInOnly && a.kind != AddressKind::Blank) {
        v.browserTried = true;
        v.browser = BrowserHost::create(v.hwnd);
    }
    if (v.browser) {
        v.shown = Shown::Browser;
        layout(v);
        v.browser->navigate(v.address);
        return;
    }

    switch (a.kind) {
        case AddressKind::Blank: v.shown = Shown::Blank; break;
        case AddressKind::Web:
            showNotice(v, Shown::Web, hostOf(v.address), L"这里无法显示网页，可以在浏览器中打开它。", L"在浏览器中打开");
            break;
        case AddressKind::Local: {
            std::wstring name = std::filesystem::path(v.address).filename().wstring();
            if (attributes == INVALID_FILE_ATTRIBUTES) {
                showNotice(v, Shown::Missing, L"无法显示此页", L"找不到这个文件或文件夹，请检查地址是否正确。", nullptr);
            } else if (v.addressIsFolder) {
                showFolder(v);
            } else if (isPageName(name)) {
                showPage(v);
            } else {
                showNotice(v, Shown::File, name, L"这里无法显示这个文件，可以用它的默认程序打开。", L"打开文件");
            }
            break;
        }
    }
    layout(v);
    InvalidateRect(v.hwnd, nullptr, TRUE);
}

// The list must not be destroyed inside its own notification: it goes on using itself afterwards.
void navigateSoon(View& v, std::wstring address) {
    v.pending = std::move(address);
    PostMessageW(v.hwnd, kNavigatePending, 0, 0);
}

// Indexes from the list that are out of range, such as -1, are ignored.
void activateEntry(View& v, int index) {
    if (index < 0 || index >= static_cast<int>(v.entries.size())) return;
    const Entry& e = v.entries[static_cast<std::size_t>(index)];
    std::wstring path = joinPath(v.address, e.name);
    // Folders open in place, as in a browser's folder view; files with their own programs.
    if (e.folder) navigateSoon(v, path);
    else shellOpenTarget(path, true);
}

// "C:\a\b\" has no file name, so it first becomes "C:\a\b" and then goes up to "C:\a"; "C:\" has
// no relative path and stays.
void goUp(View& v) {
    std::filesystem::path here(v.address);
    if (!here.has_relative_path()) return;  // a drive or share root
    if (!here.has_filename()) here = here.parent_path();  // a trailing separator
    navigateSoon(v, here.parent_path().wstring());
}

// The view's state is made with its window: the factory creates a view as it does a system control, without one.
View* newView(HWND h, const CREATESTRUCTW&) {
    auto* v = new View;
    v->hwnd = h;
    return v;
}

// Handles the view's messages with its View already found; anything not taken here goes to
// DefWindowProcW.
LRESULT viewMessage(HWND h, UINT msg, WPARAM wp, LPARAM lp, View* v) {
    switch (msg) {
        case WM_CREATE: {
            auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
            // The creation text is the first address; an empty text leaves the view blank.
            if (cs->lpszName && *cs->lpszName) navigateTo(*v, cs->lpszName);
            return 0;
        }
        case WM_DESTROY:
            // The browser's window is one of ours; it goes before the children do.
            v->browser.reset();
            return 0;
        case WM_SETTEXT:
            // A null text navigates to an empty address. The window text ends up as the classified
            // address, not the raw one.
            navigateTo(*v, lp ? reinterpret_cast<const wchar_t*>(lp) : L"");
            return TRUE;
        case kNavigatePending:
            // The copy keeps the argument apart from pending, which navigateTo clears.
            if (!v->pending.empty()) navigateTo(*v, std::wstring(v->pending));
            return 0;
        case WM_SETFONT:
            // The font is stored, not copied; the heading is rebuilt from it, each part gets the
            // font its id calls for, and the parts are laid out again for the new line height.
            v->font = reinterpret_cast<HFONT>(wp);
            makeHeadingFont(*v);
            for (HWND part : v->parts) SendMessageW(part, WM_SETFONT, reinterpret_cast<WPARAM>(fontFor(*v, GetDlgCtrlID(part))), FALSE);
            layout(*v);
            if (LOWORD(lp)) InvalidateRect(h, nullptr, TRUE);
            return 0;
        // Null until a font has been set, though drawing meanwhile uses the stock GUI font.
        case WM_GETFONT: return reinterpret_cast<LRESULT>(v->font);
        case WM_SIZE: layout(*v); return 0;
        case WM_ERASEBKGND: {
            RECT rc;
            GetClientRect(h, &rc);
            FillRect(reinterpret_cast<HDC>(wp), &rc, GetSysColorBrush(COLOR_WINDOW));
            return 1;
        }
        case WM_CTLCOLORSTATIC: {
            auto dc = reinterpret_cast<HDC>(wp);
            SetBkColor(dc, GetSysColor(COLOR_WINDOW));
            // Only the notice's explanation line is grey; every other static text uses the window
            // text colour.
            SetTextColor(dc, GetSysColor(GetDlgCtrlID(reinterpret_cast<HWND>(lp)) == kHintId ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
        }
        case WM_COMMAND:
            if (LOWORD(wp) == WebView::kOpenId && HIWORD(wp) == BN_CLICKED) {
                // The button opens the address as a local path only in the File notice; in the Web
                // notice it goes to the shell as an address.
                shellOpenTarget(v->address, v->shown == Shown::File);
            }
            return 0;
        case WM_NOTIFY: {
            auto* nm = reinterpret_cast<NMHDR*>(lp);
            // Notifications from any control other than the list fall through to DefWindowProcW.
            if (nm->idFrom != WebView::kListId) break;
            if (nm->code == LVN_ITEMACTIVATE) {
                activateEntry(*v, reinterpret_cast<NMITEMACTIVATE*>(lp)->iItem);
            } else if (nm->code == LVN_KEYDOWN) {
                // Backspace and F5 as in Explorer: up one folder, and list again.
                WORD key = reinterpret_cast<NMLVKEYDOWN*>(lp)->wVKey;
                if (key == VK_BACK) goUp(*v);
                else if (key == VK_F5) navigateSoon(*v, v->address);
            }
            return 0;
        }
        default: break;
    }
    return DefWindowProcW(h, msg, wp, lp);
}

}  // namespace

// The static initialiser registers the class and initialises the list-view and standard control
// classes once, on the first call.
const wchar_t* WebView::windowClass() {
    static const bool registered = [] {
        INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&icc);
        registerOwnClass(GetModuleHandleW(nullptr), kClass, ownControlProc<View, viewMessage, newView>, 0);
        return true;
    }();
    (void)registered;
    return kClass;
}

// Converts the GBK address to wide text and takes the same path as the wide overload.
void WebView::navigate(std::string_view gbkAddress) const { navigate(toWide(gbkAddress)); }

// A string_view need not end in a null, so a terminated copy is sent; WM_SETTEXT makes this the
// same path as Control::setText.
void WebView::navigate(std::wstring_view address) const {
    if (!viewOf(hwnd_)) return;
    std::wstring text(address);
    SendMessageW(hwnd_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

std::string WebView::title() const {
    View* v = viewOf(hwnd_);
    if (!v) return {};
    if (v->browser) return v->addressIsFolder ? std::string() : fromWide(v->browser->title());
    return fromWide(v->title);
}

std::string WebView::address() const {
    View* v = viewOf(hwnd_);
    return v ? fromWide(v->address) : std::string();
}

// True also before the first real navigation, because the browser is made only then.
bool WebView::usesStandIn() const {
    View* v = viewOf(hwnd_);
    return v && !v->browser;
}

void WebView::setShellHook(std::function<void(const std::wstring&)> hook) { g_shellHook = std::move(hook); }

// Affects only views that have not yet tried to make a browser.
void WebView::setStandInOnly(bool standInOnly) { g_standInOnly = standInOnly; }

}  // namespace rt
