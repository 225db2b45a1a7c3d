// The web view control: address handling and the stand-in that replaces the browser where no HTML engine exists.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "runtime/files.hpp"
#include "runtime/text.hpp"
#include "runtime/win/handle.hpp"
#include "runtime/win/system.hpp"
#include "runtime/win/webview.hpp"
#include "runtime/win/webview_host.hpp"
#include "runtime/win/window.hpp"
#include "support.hpp"

using namespace testing_win;
using rt::WebView;

namespace {

// Two web views on one form: the visible one the fixture drives, and a hidden small one whose
// definition text is its first address, read by TheWindowTextIsTheAddressBothWays.
const rt::ControlDef kControls[] = {
    {.kind = rt::Kind::HtmlView, .name = u8"浏览器", .x = 8, .y = 8, .w = 560, .h = 300},
    {.kind = rt::Kind::HtmlView, .name = u8"测试", .x = 530, .y = 0, .w = 32, .h = 40, .text = u8"www.baidu.com",
     .visible = false},
};
const rt::WindowDef kForm{.name = u8"网页视图", .title = u8"网页视图", .w = 576, .h = 316, .captionBar = true,
                          .controls = kControls};

// Converts UTF-8 literals to the GBK bytes the program's own text uses, so expectations compare
// like with like.
std::string gbk(std::u8string_view s) { return rt::gbk(s); }

// ASSERT inside a void helper only leaves this helper, so a failed write is reported with the path
// but the calling test goes on.
void writeBytes(const fs::path& p, std::string_view bytes) { ASSERT_TRUE(rt::writeFile(p, bytes)) << p.string(); }

// Local time of day, as Explorer and the listing show it.
void setModified(const fs::path& p, WORD year, WORD month, WORD day, WORD hour, WORD minute) {
    // The third field is the day of the week, which SystemTimeToFileTime ignores; seconds and
    // milliseconds are zero, so 10:05 is exactly what the listing should print.
    SYSTEMTIME local{year, month, 0, day, hour, minute, 0, 0}, utc{};
    // A null zone means the current one, so the time read back as local matches what was set here.
    ASSERT_TRUE(TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc));
    FILETIME ft{};
    ASSERT_TRUE(SystemTimeToFileTime(&utc, &ft));
    // FILE_WRITE_ATTRIBUTES is enough for SetFileTime; FILE_FLAG_BACKUP_SEMANTICS lets the same
    // call open a folder too.
    HANDLE f = CreateFileW(p.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    // Only the last-write time is changed; creation and access times are left as they are.
    EXPECT_TRUE(SetFileTime(f, nullptr, nullptr, &ft));
    CloseHandle(f);
}

// Reads the first three columns of every row (name, modified, size) as the user sees them; text
// longer than 259 characters is cut to fit the buffer.
std::vector<std::vector<std::wstring>> rows(HWND list) {
    std::vector<std::vector<std::wstring>> out;
    int n = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        std::vector<std::wstring> row;
        for (int col = 0; col < 3; ++col) {
            wchar_t buf[260] = {};
            LVITEMW item{};
            item.iSubItem = col;
            item.pszText = buf;
            item.cchTextMax = 260;
            SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
            row.emplace_back(buf);
        }
        out.push_back(row);
    }
    return out;
}

std::vector<std::wstring> names(HWND list) {
    std::vector<std::wstring> out;
    for (auto& r : rows(list)) out.push_back(r[0]);
    return out;
}

// Gives -1 when the name is not listed, so callers that index with it must first know the row
// exists.
int rowOf(HWND list, const std::wstring& name) {
    auto n = names(list);
    auto it = std::find(n.begin(), n.end(), name);
    return it == n.end() ? -1 : static_cast<int>(it - n.begin());
}

// A double click where a user would make it: on the row's name.
void doubleClickRow(HWND list, int row) {
    RECT rc{};
    // LVM_GETITEMRECT takes the rectangle kind in rc.left on input, so LVIR_LABEL asks for the
    // name's box rather than the whole row.
    rc.left = LVIR_LABEL;
    ASSERT_TRUE(SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&rc)));
    // The centre of the label box, in the list's client coordinates, which is what mouse messages
    // carry.
    LPARAM at = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    SendMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    // The button-up closes the click as a real mouse would, so the list does not stay in a pressed
    // state for the next click.
    SendMessageW(list, WM_LBUTTONUP, 0, at);
}

// True once this process can open the file with no sharing at all.
bool closedByOthers(const fs::path& p) {
    // A share mode of 0 fails while any other handle is open, and it also fails when the file is
    // missing, so both give false.
    HANDLE f = CreateFileW(p.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    CloseHandle(f);
    return true;
}

int childCount(HWND h) {
    int n = 0;
    // Counts direct children only; the parts a page shows are children of the view.
    for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) ++n;
    return n;
}

class WebViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The stand-in is what these tests check; on Windows with its engine the browser would take over.
        WebView::setStandInOnly(true);
        // Shell launches are collected into opened instead of run, so tests can check the target
        // without starting a program.
        WebView::setShellHook([this](const std::wstring& target) { opened.push_back(target); });
        // A no-op handler is installed for the test's length and cleared in TearDown.
        rt::setLastWindowGoneHandler([] {});
        window.create();
        ASSERT_TRUE(window.alive());
        // The hwnd is looked up by the control's name; the hidden probe view is not this one.
        view = window.control(u8"浏览器").hwnd();
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override {
        // Every global hook set in SetUp is reset here, so later tests, including ones without
        // this fixture, start from defaults.
        WebView::setShellHook({});
        WebView::setStandInOnly(false);
        rt::setLastWindowGoneHandler({});
    }
    // A fresh WebView over the same window each call; since one call navigates and another reads
    // address or title, that state lives with the window and not with the wrapper.
    [[nodiscard]] WebView web() const { return WebView(view); }
    // GetDlgItem returns null when no child carries the id, which the tests use to prove a part is
    // absent.
    [[nodiscard]] HWND part(int id) const { return GetDlgItem(view, id); }

    // 资料/, 第1章.txt (2000 bytes), 第2章.txt, 第10章.txt, notes.htm, a hidden file.
    fs::path makeChapterFolder() {
        fs::path folder = dir.path() / L"小说文件";
        fs::create_directories(folder / L"资料");
        // 2000 bytes is what the listing must show as "2 KB".
        writeBytes(folder / L"第1章.txt", std::string(2000, 'x'));
        writeBytes(folder / L"第2章.txt", gbk(u8"第二章"));
        // With 第1章 and 第2章, this name shows the order is by number value: 1, 2, 10 rather than 1,
        // 10, 2.
        writeBytes(folder / L"第10章.txt", "");
        writeBytes(folder / L"notes.htm", "<title>n</title>");
        writeBytes(folder / L"hidden.txt", "h");
        // Marked hidden so the listing must leave it out, giving five visible entries.
        SetFileAttributesW((folder / L"hidden.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
        // A fixed modified time that the listing test looks for as "2021" and "10:05".
        setModified(folder / L"第1章.txt", 2021, 3, 4, 10, 5);
        return folder;
    }

    TempProgramDir dir{L"penloom-web"};
    rt::Window window{kForm};
    HWND view = nullptr;
    std::vector<std::wstring> opened;
};

TEST_F(WebViewTest, FolderShowsItsListingFoldersFirstInExplorerOrder) {
    fs::path folder = makeChapterFolder();
    web().navigate(folder.wstring());

    HWND list = part(WebView::kListId);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(IsWindowVisible(list));
    // The folder 资料 comes first; hidden.txt is absent.
    EXPECT_EQ(names(list), (std::vector<std::wstring>{L"资料", L"notes.htm", L"第1章.txt", L"第2章.txt", L"第10章.txt"}))
        << "hidden files stay out; numbers in names sort by value";
    auto r = rows(list);
    const auto& chapter1 = r[static_cast<std::size_t>(rowOf(list, L"第1章.txt"))];
    EXPECT_NE(chapter1[1].find(L"2021"), std::wstring::npos) << chapter1[1];
    EXPECT_NE(chapter1[1].find(L"10:05"), std::wstring::npos) << chapter1[1];
    EXPECT_EQ(chapter1[2], L"2 KB");
    // Row 0 is the folder 资料, since folders sort first.
    EXPECT_EQ(r[0][2], L"") << "a folder has no size";

    RECT viewRc{}, listRc{};
    GetClientRect(view, &viewRc);
    GetWindowRect(list, &listRc);
    // A client rect starts at 0,0, so its right and bottom are the view's inner width and height.
    EXPECT_EQ(listRc.right - listRc.left, viewRc.right) << "the listing fills the view";
    EXPECT_EQ(listRc.bottom - listRc.top, viewRc.bottom);

    EXPECT_EQ(web().title(), "") << "a folder has no page title";
    EXPECT_EQ(web().address(), rt::fromWide(folder.wstring()));
    // A folder navigation sets no page title, while the address and window text both hold the
    // folder path.
    EXPECT_EQ(windowText(view), folder.wstring()) << "the window text is the address, for outside tools";
    EXPECT_TRUE(web().usesStandIn());
}

TEST_F(WebViewTest, LocalPagesShowTheirTitleAndTextInTheirCharset) {
    struct Case {
        std::wstring file;
        std::string bytes;
        std::u8string_view title, text;
    };
    // Cases cover a shipped page, a page declaring gb2312, old uppercase tags with no charset, an
    // entity and a script, and a page with no title.
    const Case cases[] = {
        {L"index.htm", readBytes(sourceDir() / "installer" / "payload" / "index.htm"), u8"无标题文档",
         u8"没有连接互联网、无法获取更新程序"},
        {L"第一章.htm",
         gbk(u8"<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">"
             u8"<title>第一章 风起</title></head><body><p>风起于青萍之末。</p><p>浪成于微澜之间。</p></body></html>"),
         u8"第一章 风起", u8"风起于青萍之末。\r\n\r\n浪成于微澜之间。"},
        {L"旧页.HTML", gbk(u8"<TITLE>未声明编码</TITLE><BODY>正文&amp;附录<script>x()</script></BODY>"), u8"未声明编码",
         u8"正文&附录"},
        {L"无标题.html", "<p>no title</p>", u8"", u8"no title"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(rt::fromWide(c.file));
        fs::path page = dir.path() / c.file;
        writeBytes(page, c.bytes);
        // This overload takes the narrow address; other tests pass the wide one.
        web().navigate(rt::fromWide(page.wstring()));  // the GBK form, as the program's own code passes it

        // title() returns GBK bytes, hence the conversion of the expected text.
        EXPECT_EQ(web().title(), gbk(c.title));
        HWND title = part(WebView::kTitleId), text = part(WebView::kTextId);
        ASSERT_NE(title, nullptr);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(rt::fromWide(windowText(title)), gbk(c.title));
        EXPECT_EQ(rt::fromWide(windowText(text)), gbk(c.text));
        // Page text is shown read-only, and a page leaves no listing behind.
        EXPECT_TRUE(GetWindowLongW(text, GWL_STYLE) & ES_READONLY);
        EXPECT_EQ(part(WebView::kListId), nullptr);
    }
}

TEST_F(WebViewTest, PageTextScrollsOnlyWhenLongerThanTheView) {
    std::string longPage = gbk(u8"<title>长章</title>");
    // 200 paragraphs give text far taller than the view, so only this page needs a vertical scroll
    // bar.
    for (int i = 0; i < 200; ++i) longPage += gbk(u8"<p>第") + std::to_string(i) + gbk(u8"段</p>");
    struct Case {
        std::wstring file;
        std::string bytes;
        bool scrolls;
    };
    const Case cases[] = {
        {L"短.htm", readBytes(sourceDir() / "installer" / "payload" / "index.htm"), false},
        {L"长.htm", longPage, true},
        {L"短2.htm", "<p>short again</p>", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(rt::fromWide(c.file));
        writeBytes(dir.path() / c.file, c.bytes);
        web().navigate((dir.path() / c.file).wstring());
        // The WS_VSCROLL style bit shows whether the text part scrolls.
        EXPECT_EQ((GetWindowLongW(part(WebView::kTextId), GWL_STYLE) & WS_VSCROLL) != 0, c.scrolls);
    }
}

TEST_F(WebViewTest, PartsUseTheWindowsFontAndTheTitleABoldOne) {
    writeBytes(dir.path() / L"index.htm", readBytes(sourceDir() / "installer" / "payload" / "index.htm"));
    web().navigate((dir.path() / L"index.htm").wstring());
    // The view's WM_GETFONT answer is the font the parts are expected to use.
    auto windowFont = reinterpret_cast<HFONT>(SendMessageW(view, WM_GETFONT, 0, 0));
    ASSERT_NE(windowFont, nullptr) << "the window hands its font to the view";
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(part(WebView::kTextId), WM_GETFONT, 0, 0)), windowFont);
    LOGFONTW body{}, heading{};
    // Face and weight come from the LOGFONT of each font handle, so the title may be a different
    // handle with the same face.
    GetObjectW(windowFont, sizeof body, &body);
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(part(WebView::kTitleId), WM_GETFONT, 0, 0)), sizeof heading, &heading);
    EXPECT_STREQ(heading.lfFaceName, body.lfFaceName);
    EXPECT_GE(heading.lfWeight, FW_BOLD);

    // A later font (a DPI change) reaches the parts already shown.
    rt::UniqueFont bigger(rt::createUiFont(12, false, 96));
    // Setting a new font on the view must also reach the text part created earlier.
    SendMessageW(view, WM_SETFONT, reinterpret_cast<WPARAM>(bigger.get()), TRUE);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(part(WebView::kTextId), WM_GETFONT, 0, 0)), bigger.get());
    // The window's font is put back, with no redraw, before the test ends.
    SendMessageW(view, WM_SETFONT, reinterpret_cast<WPARAM>(windowFont), FALSE);
}

TEST_F(WebViewTest, WebAddressesShowTheAddressAndOpenInTheSystemBrowser) {
    struct Case {
        std::u8string_view typed;
        std::wstring address;
        std::wstring heading;
    };
    const Case cases[] = {
        {u8"www.example.com", L"http://www.example.com", L"www.example.com"},
        {u8"  www.qidian.com/book?id=1 ", L"http://www.qidian.com/book?id=1", L"www.qidian.com"},
        {u8"https://www.baidu.com/s?wd=小说", L"https://www.baidu.com/s?wd=小说", L"www.baidu.com"},
        {u8"localhost:8080", L"http://localhost:8080", L"localhost:8080"},
    };
    for (const auto& c : cases) {
        // The typed text is converted to GBK and back to UTF-8 so the trace is readable.
        SCOPED_TRACE(rt::toUtf8(gbk(c.typed)));
        opened.clear();
        web().navigate(gbk(c.typed));
        EXPECT_EQ(web().title(), "");
        EXPECT_EQ(web().address(), rt::fromWide(c.address));
        EXPECT_EQ(windowText(part(WebView::kAddressId)), c.address);
        EXPECT_EQ(windowText(part(WebView::kTitleId)), c.heading);
        HWND open = part(WebView::kOpenId);
        ASSERT_NE(open, nullptr);
        EXPECT_EQ(windowText(open), L"在浏览器中打开");
        EXPECT_TRUE(IsWindowVisible(open) && IsWindowEnabled(open));
        // BM_CLICK presses the button as a click would; exactly one launch with the full address
        // is expected.
        SendMessageW(open, BM_CLICK, 0, 0);
        EXPECT_EQ(opened, std::vector<std::wstring>{c.address});
    }
}

TEST_F(WebViewTest, EachNavigationReplacesWhatWasShown) {
    fs::path folder = makeChapterFolder();
    writeBytes(dir.path() / L"index.htm", readBytes(sourceDir() / "installer" / "payload" / "index.htm"));
    struct Step {
        std::wstring address;
        std::vector<int> present;
        std::string title;
    };
    // Every part id, so each step can check both which parts exist and which do not.
    const std::vector<int> all{WebView::kListId, WebView::kTitleId, WebView::kTextId, WebView::kAddressId, WebView::kOpenId};
    const Step steps[] = {
        {folder.wstring(), {WebView::kListId}, ""},
        {(dir.path() / L"index.htm").wstring(), {WebView::kTitleId, WebView::kTextId}, gbk(u8"无标题文档")},
        {L"www.example.com", {WebView::kTitleId, WebView::kAddressId, WebView::kOpenId}, ""},
        {folder.wstring(), {WebView::kListId}, ""},
        {L"", {}, ""},
        {(dir.path() / L"index.htm").wstring(), {WebView::kTitleId, WebView::kTextId}, gbk(u8"无标题文档")},
    };
    // The child count at the first folder visit; the second visit must match it, showing earlier
    // pages' parts were destroyed rather than hidden.
    int childrenOfFolder = -1;
    for (const auto& s : steps) {
        SCOPED_TRACE(rt::toUtf8(rt::fromWide(s.address)));
        web().navigate(s.address);
        for (int id : all) {
            bool expected = std::find(s.present.begin(), s.present.end(), id) != s.present.end();
            EXPECT_EQ(part(id) != nullptr, expected) << "part " << id;
        }
        EXPECT_EQ(web().title(), s.title);
        // Only steps whose first part is the listing are folder steps.
        if (!s.present.empty() && s.present[0] == WebView::kListId) {
            if (childrenOfFolder < 0) childrenOfFolder = childCount(view);
            EXPECT_EQ(childCount(view), childrenOfFolder) << "the parts of earlier pages are gone";
            EXPECT_EQ(names(part(WebView::kListId)).size(), 5u);
        }
    }
}

TEST_F(WebViewTest, MissingPathsShowAnErrorPageAndTheViewGoesOn) {
    // A missing file, a missing folder, and a path several levels under nothing.
    const fs::path missing[] = {dir.path() / L"不存在.htm", dir.path() / L"没有这个文件夹", dir.path() / L"a" / L"b" / L"c"};
    for (const auto& p : missing) {
        SCOPED_TRACE(rt::toUtf8(rt::fromWide(p.wstring())));
        web().navigate(p.wstring());
        EXPECT_EQ(web().title(), "");
        EXPECT_EQ(web().address(), rt::fromWide(p.wstring()));
        EXPECT_EQ(windowText(part(WebView::kTitleId)), L"无法显示此页");
        EXPECT_EQ(windowText(part(WebView::kAddressId)), p.wstring());
        // An error page has a title and address but no open button or listing.
        EXPECT_EQ(part(WebView::kOpenId), nullptr) << "nothing to open";
        EXPECT_EQ(part(WebView::kListId), nullptr);
    }
    // After three errors a real folder still lists its five entries, so errors leave the view
    // usable.
    fs::path folder = makeChapterFolder();
    web().navigate(folder.wstring());
    EXPECT_EQ(names(part(WebView::kListId)).size(), 5u);
}

TEST_F(WebViewTest, DoubleClickOpensFilesWithTheShellAndFoldersInPlace) {
    fs::path folder = makeChapterFolder();
    writeBytes(folder / L"资料" / L"人物.txt", "");
    web().navigate(folder.wstring());
    HWND list = part(WebView::kListId);
    ASSERT_NE(list, nullptr);

    doubleClickRow(list, rowOf(list, L"第2章.txt"));
    // A file goes to the shell hook with its full path.
    EXPECT_EQ(opened, std::vector<std::wstring>{(folder / L"第2章.txt").wstring()});

    doubleClickRow(list, rowOf(list, L"资料"));
    // Opening a folder is not done within the send, so messages are pumped until the window text
    // shows the new address.
    EXPECT_TRUE(pumpUntil([&] { return windowText(view) == (folder / L"资料").wstring(); }));
    EXPECT_EQ(opened.size(), 1u) << "a folder is not handed to the shell";
    list = part(WebView::kListId);
    ASSERT_NE(list, nullptr);
    // The subfolder's listing holds only its own file.
    EXPECT_EQ(names(list), std::vector<std::wstring>{L"人物.txt"});

    // Backspace goes back up and F5 lists again, as in Explorer.
    SendMessageW(list, WM_KEYDOWN, VK_BACK, 0);
    EXPECT_TRUE(pumpUntil([&] { return windowText(view) == folder.wstring(); }));
    EXPECT_EQ(names(part(WebView::kListId)).size(), 5u);
    // A file added after listing must not appear until F5.
    writeBytes(folder / L"第3章.txt", "");
    EXPECT_EQ(names(part(WebView::kListId)).size(), 5u) << "a listing is taken when the folder is opened";
    SendMessageW(part(WebView::kListId), WM_KEYDOWN, VK_F5, 0);
    // After F5 the order is 资料, notes.htm, 第1章, 第2章, 第3章, so the new file is at row 4.
    EXPECT_TRUE(pumpUntil([&] { return rowOf(part(WebView::kListId), L"第3章.txt") == 4; }));
}

TEST_F(WebViewTest, DoubleClickRunsTheFileThroughTheRealShell) {
    // The hook is cleared so the double click reaches the real shell.
    WebView::setShellHook({});
    fs::path folder = dir.path() / L"脚本";
    fs::create_directories(folder);
    // A batch file that leaves a mark beside itself shows that the shell ran it, Chinese name and all.
    writeBytes(folder / L"留下标记.bat", "@echo off\r\necho opened> \"%~dp0mark.txt\"\r\n");
    web().navigate(folder.wstring());
    HWND list = part(WebView::kListId);
    ASSERT_NE(list, nullptr);
    doubleClickRow(list, rowOf(list, L"留下标记.bat"));
    // A real launch runs in another process, so the test waits with a longer limit.
    EXPECT_TRUE(pumpUntil([&] { return fs::exists(folder / "mark.txt"); }, 30000));
    // The folder goes at the end of the test; under Wine, removing it while the batch still holds its
    // files open makes the removal spin. Wait until nothing else has them open.
    EXPECT_TRUE(pumpUntil([&] { return closedByOthers(folder / "mark.txt") && closedByOthers(folder / L"留下标记.bat"); }, 30000));
}

TEST_F(WebViewTest, TheWindowTextIsTheAddressBothWays) {
    rt::Control& c = window.control(u8"浏览器");
    // The text is given in GBK and read back with a scheme added.
    c.setText(gbk(u8"www.example.com"));
    EXPECT_EQ(c.text(), "http://www.example.com");
    EXPECT_EQ(windowText(part(WebView::kAddressId)), L"http://www.example.com");

    // A definition's text is the first address: the hidden probe view starts on the portal.
    WebView probe(window.control(u8"测试").hwnd());
    // The hidden probe got its address from its definition text when the window was created.
    EXPECT_EQ(probe.address(), "http://www.baidu.com");
    EXPECT_EQ(probe.title(), "") << "no page can load here";
    EXPECT_FALSE(IsWindowVisible(probe.hwnd()));
}

TEST(WebViewEngine, WithoutAnHtmlEngineTheStandInTakesOver) {
    if (rt::htmlEngineAvailable()) GTEST_SKIP() << "this machine has an HTML engine";
    rt::setLastWindowGoneHandler([] {});
    rt::Window window(kForm);
    window.create();
    WebView v(window.control(u8"浏览器").hwnd());
    v.navigate(std::string("www.example.com"));
    EXPECT_TRUE(v.usesStandIn());
    EXPECT_NE(GetDlgItem(v.hwnd(), WebView::kOpenId), nullptr);
    rt::setLastWindowGoneHandler({});
}

}  // namespace

// The OLE container around the browser object: Wine creates the object even without its HTML engine,
// so placing, sizing, events and teardown run here too; only pages do not load.
TEST(WebViewContainer, PlacesTheBrowserInTheViewAndTakesItDownCleanly) {
    // A single label so the browser's window is the only child of another class.
    const rt::ControlDef none[] = {{.kind = rt::Kind::Label, .name = u8"标签", .w = 10, .h = 10}};
    const rt::WindowDef form{.name = u8"容器", .title = u8"容器", .w = 400, .h = 300, .captionBar = true, .controls = none};
    rt::setLastWindowGoneHandler([] {});
    rt::Window window(form);
    window.create();
    // Three rounds show that creating and destroying the host can be repeated in one window.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        auto host = rt::BrowserHost::create(window.hwnd(), true);
        ASSERT_NE(host, nullptr) << "the browser object is created and placed in place";
        HWND browser = nullptr;
        for (HWND c = GetWindow(window.hwnd(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            wchar_t cls[64] = {};
            GetClassNameW(c, cls, 64);
            // Any child that is not the Static label is taken to be the browser's window.
            if (std::wstring_view(cls) != L"Static") browser = c;
        }
        ASSERT_NE(browser, nullptr) << "the browser's window is a child of the host window";
        RECT area{10, 20, 310, 220};
        host->resize(area);
        RECT placed{};
        GetWindowRect(browser, &placed);
        // The screen rectangle is mapped, as two points, into the host window's client
        // coordinates, so it can be compared with the area given.
        MapWindowPoints(nullptr, window.hwnd(), reinterpret_cast<POINT*>(&placed), 2);
        EXPECT_EQ(placed.left, area.left);
        EXPECT_EQ(placed.top, area.top);
        EXPECT_EQ(placed.right, area.right);
        EXPECT_EQ(placed.bottom, area.bottom);
        host->navigate(L"about:blank");
        // Messages are pumped so the navigation can run; no page loads, so the title stays empty.
        pumpFor(100);
        EXPECT_EQ(host->title(), L"");
        // Releasing the host is what must destroy the browser's window; the pump lets that
        // teardown finish.
        host.reset();
        pumpFor(50);
        EXPECT_FALSE(IsWindow(browser)) << "closing the object takes its window down";
    }
    rt::setLastWindowGoneHandler({});
}

// Not a check: keeps stand-in views on screen for tests/e2e/webview_shots.sh to photograph.
TEST(WebViewShowcase, DISABLED_HoldStandInsOnScreen) {
    // One view definition is shared by all three forms; only the titles differ.
    const rt::ControlDef view[] = {{.kind = rt::Kind::HtmlView, .name = u8"浏览器", .x = 0, .y = 0, .w = 520, .h = 260}};
    const rt::WindowDef folderForm{.name = u8"样例", .title = u8"网页视图-文件夹", .w = 520, .h = 260, .captionBar = true, .controls = view};
    const rt::WindowDef pageForm{.name = u8"样例", .title = u8"网页视图-离线页", .w = 520, .h = 260, .captionBar = true, .controls = view};
    const rt::WindowDef webForm{.name = u8"样例", .title = u8"网页视图-网址", .w = 520, .h = 260, .captionBar = true, .controls = view};
    TempProgramDir dir(L"penloom-shots");
    fs::path folder = dir.path() / L"小说文件";
    fs::create_directories(folder / L"资料");
    const wchar_t* chapters[] = {L"第1章 风起.txt", L"第2章 青萍.txt", L"第3章 微澜.txt", L"第10章 归来.txt", L"大纲.htm"};
    for (std::size_t i = 0; i < std::size(chapters); ++i) {
        // Sizes rise by 2700 bytes per file, from 1500 for the first to 12300 for the fifth,
        // giving varied size column entries.
        writeBytes(folder / chapters[i], std::string(1500 + 2700 * i, 'x'));
    }
    writeBytes(dir.path() / L"index.htm", readBytes(sourceDir() / "installer" / "payload" / "index.htm"));

    rt::setLastWindowGoneHandler([] {});
    rt::Window folderWindow(folderForm), pageWindow(pageForm), webWindow(webForm);
    for (rt::Window* w : {&folderWindow, &pageWindow, &webWindow}) w->create();
    WebView(folderWindow.control(u8"浏览器").hwnd()).navigate(folder.wstring());
    WebView(pageWindow.control(u8"浏览器").hwnd()).navigate((dir.path() / L"index.htm").wstring());
    WebView(webWindow.control(u8"浏览器").hwnd()).navigate(std::wstring(L"www.example.com"));
    // Side by side without overlap, whatever the DPI, so each can be photographed whole.
    RECT rc{};
    GetWindowRect(folderWindow.hwnd(), &rc);
    // The outer size plus a 20-pixel gap is the step between windows.
    const int w = rc.right - rc.left + 20, h = rc.bottom - rc.top + 20;
    SetWindowPos(folderWindow.hwnd(), nullptr, 10, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    SetWindowPos(pageWindow.hwnd(), nullptr, 10 + w, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    // The folder view goes top left, the page view to its right, and the web view below the first.
    SetWindowPos(webWindow.hwnd(), nullptr, 10, 10 + h, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    const char* hold = std::getenv("PENLOOM_SHOWCASE_MS");
    // PENLOOM_SHOWCASE_MS sets how long to hold the windows; unset, or not a number, gives zero.
    pumpFor(hold ? std::atoi(hold) : 0);
    EXPECT_TRUE(WebView(folderWindow.control(u8"浏览器").hwnd()).usesStandIn());
    rt::setLastWindowGoneHandler({});
}
