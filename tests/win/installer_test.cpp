// The installer's windows and its install run, on real windows driven by window messages, installing
// into drive D: of the test prefix.
#include <windows.h>

#include <aclapi.h>

#include <algorithm>
#include <cwctype>
#include <optional>
#include <random>

#include <gtest/gtest.h>

#include "app/context/web_settings.hpp"
#include "installer/forms.hpp"
#include "installer/install_folder.hpp"
#include "installer/install_run.hpp"
#include "installer/installer_window.hpp"
#include "installer/progress_window.hpp"
#include "installer/resources.hpp"
#include "runtime/files.hpp"
#include "runtime/text.hpp"
#include "runtime/win/dialogs.hpp"
#include "runtime/win/handle.hpp"
#include "runtime/win/services.hpp"
#include "runtime/win/shell_links.hpp"
#include "runtime/win/system.hpp"
#include "support.hpp"

using namespace testing_win;

namespace {

const std::wstring kInstallerTitle = L"PLMsetup1.0.1.4安装文件";
const std::wstring kBrowsePrompt = L"请选择‘Penloom’的安装目录：";
const std::wstring kExtracting = L"正在提取Penloom主程序……";

// Thin wrapper so the tests read a control's text through the shared `windowText` helper, which
// returns it as a wide string.
std::wstring text(HWND h) { return windowText(h); }

// The text is sent synchronously, so the box holds it when the call returns. Setting text moves no
// focus, so the normalisation that runs when focus leaves the box is not triggered by this alone.
void setText(HWND h, const std::wstring& t) { SendMessageW(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(t.c_str())); }

// The seed mixes the tick count with the process id shifted 20 bits, so two test processes started
// in the same millisecond still draw different names. The name is the tag, a dash and a number
// below 1 000 000 000, for example "twice-123456789" under D:\. Whether that folder already exists
// is not checked.
fs::path uniqueFolderOnD(const wchar_t* tag) {
    std::mt19937_64 rng(GetTickCount64() ^ (static_cast<unsigned long long>(GetCurrentProcessId()) << 20));
    return fs::path(L"D:\\") / (std::wstring(tag) + L"-" + std::to_wstring(rng() % 1000000000ull));
}

// Each entry is set to normal attributes before `remove_all`, because deleting a read-only file
// fails on Windows. All errors go into `ec` and are dropped. Iteration ends at the first error,
// and `remove_all` still runs.
void removeAll(const fs::path& p) {
    std::error_code ec;
    // Read-only files left by a test must go too.
    for (auto it = fs::recursive_directory_iterator(p, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    fs::remove_all(p, ec);
}

// The names are sorted so comparisons with expected vectors do not depend on enumeration order.
// Sorting is by UTF-16 code unit: upper-case ASCII comes before lower-case, and CJK comes after
// both. That gives "Inkhall.url", "Penloom.exe", "index.htm", "小说数据". A missing folder sets `ec`
// and yields an empty vector.
std::vector<std::wstring> namesIn(const fs::path& folder) {
    std::vector<std::wstring> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) names.push_back(e.path().filename().wstring());
    std::sort(names.begin(), names.end());
    return names;
}

// Fixture that routes the installer's desktop lookup, folder browsing, shell opening and
// last-window notice into test-controlled hooks. It builds the installer window on demand through
// `open`.
class InstallerTest : public ::testing::Test {
protected:
    // The last-window handler only counts calls, so a test can tell whether the installer ended
    // the program's window life, and how often.
    void SetUp() override {
        rt::setLastWindowGoneHandler([this] { ++lastWindowGone; });
        desktop = fs::temp_directory_path() / (L"plm-desktop-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                              std::to_wstring(GetTickCount64()));
        fs::create_directories(desktop);
        // The hook reads `desktopAnswer` on every call, not a copy taken now. A test may therefore
        // reset it, so the hook returns no folder, or point it elsewhere, at any time before the
        // install asks.
        rt::setDesktopFolderHook([this] { return desktopAnswer; });
        desktopAnswer = desktop;
    }
    // The window is destroyed first, while the hooks its handlers may call still exist. Then every
    // hook is cleared, because their lambdas capture this fixture or a test's locals, which are
    // gone once the test ends. Folders are removed last.
    void TearDown() override {
        window.reset();
        rt::setLastWindowGoneHandler({});
        rt::setDesktopFolderHook({});
        rt::setBrowseForFolderHook({});
        rt::setShellOpenHook({});
        std::error_code ec;
        fs::remove_all(desktop, ec);
        for (const fs::path& f : cleanUp) removeAll(f);
    }
    // Each call builds a fresh window; a window from an earlier call is destroyed when the pointer
    // is replaced. A failed `ASSERT_TRUE` only returns from this helper, so the calling test
    // carries on.
    void open() {
        window = std::make_unique<setup::InstallerWindow>(ui);
        window->create();
        ASSERT_TRUE(window->alive());
    }
    HWND box() { return window->control(u8"编辑框2").hwnd(); }
    // Focus into the box and out to the install button, as a user's click elsewhere does.
    void focusOut() {
        SetFocus(box());
        SetFocus(window->control(u8"安装").hwnd());
        pumpFor(20);
    }
    // `BM_CLICK` is sent, not posted, so the click handler has started before this returns. The
    // install it starts may still need the message pump to finish.
    void clickInstall() { SendMessageW(window->control(u8"安装").hwnd(), BM_CLICK, 0, 0); }
    // This waits until the installer window is gone, which a successful run brings about. The
    // wait's limit is whatever `pumpUntil` uses by default.
    void installInto(const fs::path& folder) {
        setText(box(), folder.wstring());
        clickInstall();
        pumpUntil([&] { return !window->alive(); });
    }
    fs::path link() const { return desktop / L"Penloom.lnk"; }

    rt::Win32Ui ui;
    std::unique_ptr<setup::InstallerWindow> window;
    fs::path desktop;
    // Set to `desktop` in `SetUp`. An empty optional tells the installer there is no desktop
    // folder.
    std::optional<fs::path> desktopAnswer;
    std::vector<fs::path> cleanUp;
    // Incremented by the last-window handler. A completed run is expected to leave it at 1 and a
    // refused or failed run at 0.
    int lastWindowGone = 0;
};

// ---------------------------------------------------------------- the folder box

TEST_F(InstallerTest, FocusLeavingTheBoxAppliesTheTable) {
    // Each row is typed into the box, then focus leaves it. For example, "C:\" becomes "C:\Program
    // Files\Penloom" and an empty box becomes "D:\Penloom". Rows outside the table must come back
    // exactly as typed.
    struct Case {
        std::wstring typed, after;
    } cases[] = {
        {L"D:\\", L"D:\\Penloom"},
        {L"E:\\", L"E:\\Penloom"},
        {L"F:\\", L"F:\\Penloom"},
        {L"C:\\", L"C:\\Program Files\\Penloom"},
        {L"", L"D:\\Penloom"},
        {L"\\Penloom", L"D:\\Penloom"},
        {L"D:\\\\Penloom", L"D:\\Penloom"},
        {L"E:\\\\Penloom", L"E:\\Penloom"},
        {L"F:\\\\Penloom", L"F:\\Penloom"},
        {L"C:\\\\Penloom", L"C:\\Program Files\\Penloom"},
        // Case matters and no trimming happens; other drives have no row.
        {L"d:\\", L"d:\\"},
        {L"G:\\", L"G:\\"},
        {L"G:\\\\Penloom", L"G:\\\\Penloom"},
        {L"D:\\ ", L"D:\\ "},
        {L" D:\\", L" D:\\"},
        {L"E:\\Work\\Penloom", L"E:\\Work\\Penloom"},
        // A name outside GBK passes through untouched.
        {L"D:\\Книги\\Penloom", L"D:\\Книги\\Penloom"},
    };
    // One window serves every row. Each row overwrites the box, so a row's result does not depend
    // on the row before it.
    open();
    for (const Case& c : cases) {
        setText(box(), c.typed);
        focusOut();
        EXPECT_EQ(text(box()), c.after) << "typed: " << rt::fromWide(c.typed);
    }
}

// Checks the window's texts as created, before any input, and its frame style and outer size.
TEST_F(InstallerTest, StartsWithItsControlsAndTexts) {
    open();
    EXPECT_EQ(text(window->hwnd()), kInstallerTitle);
    EXPECT_EQ(text(box()), L"D:\\Penloom");
    EXPECT_EQ(text(window->control(u8"安装").hwnd()), L"开始安装");
    EXPECT_EQ(text(window->control(u8"超级按钮1").hwnd()), L"自定义目录");
    EXPECT_EQ(text(window->control(u8"编辑框_版本号").hwnd()), L"您安装的程序为“PenloomV1.0.1.4”");
    // Only the first six characters are compared: four spaces of indent and the start of the text.
    EXPECT_EQ(text(window->control(u8"标签_说明").hwnd()).substr(0, 6), L"    本软");
    const std::wstring forum = rt::toWide(core::WebSettings().address(core::Site::Forum));
    const std::wstring link = text(window->control(u8"标签1").hwnd());
    // The label must begin with the forum address from `WebSettings` followed by two spaces.
    // Something after it must contain "---".
    EXPECT_EQ(link.substr(0, forum.size() + 2), forum + L"  ");
    EXPECT_NE(link.find(L"---"), std::wstring::npos);
    // Fixed border, close box, no minimise or maximise; 520×310 outside at 96 dpi.
    const LONG style = GetWindowLongW(window->hwnd(), GWL_STYLE);
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_FALSE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_TRUE(style & WS_SYSMENU);
    RECT rc;
    GetWindowRect(window->hwnd(), &rc);
    // `scale` converts the 96-dpi design size to the current dpi, so the check holds at any
    // display scaling.
    EXPECT_EQ(rc.right - rc.left, window->scale(520));
    EXPECT_EQ(rc.bottom - rc.top, window->scale(310));
}

// The browse hook stands in for the folder dialog. It returns `answer`, and an empty string means
// the user cancelled.
TEST_F(InstallerTest, BrowsingSetsTheChosenFolderAndNormalises) {
    struct Case {
        std::wstring before, chosen, after;
    } cases[] = {
        {L"D:\\Penloom", L"E:\\Books", L"E:\\Books\\Penloom"},
        {L"E:\\Work\\Penloom", L"", L"D:\\Penloom"},  // cancel
        {L"D:\\Penloom", L"D:\\", L"D:\\Penloom"},
        {L"D:\\Penloom", L"C:\\", L"C:\\Program Files\\Penloom"},
        {L"D:\\Penloom", L"G:\\", L"G:\\\\Penloom"},
        {L"D:\\Penloom", L"D:\\写作\\连载", L"D:\\写作\\连载\\Penloom"},
    };
    // Every prompt is recorded so the test can check the dialog opened once per click. Only the
    // first prompt's text is compared.
    std::vector<std::wstring> prompts;
    std::wstring answer;
    rt::setBrowseForFolderHook([&](const std::wstring& prompt) {
        prompts.push_back(prompt);
        return answer;
    });
    open();
    for (const Case& c : cases) {
        setText(box(), c.before);
        answer = c.chosen;
        SendMessageW(window->control(u8"超级按钮1").hwnd(), BM_CLICK, 0, 0);
        EXPECT_EQ(text(box()), c.after) << "chosen: " << rt::fromWide(c.chosen);
    }
    ASSERT_EQ(prompts.size(), std::size(cases));
    EXPECT_EQ(prompts.front(), kBrowsePrompt);
}

// Answering No must leave the window and its folder text untouched. Answering Yes, here reached
// through `SC_CLOSE` as the title bar's close box sends it, must end the window and fire the
// last-window handler once.
TEST_F(InstallerTest, CloseQuestionNoKeepsTheWindowAndYesEndsIt) {
    open();
    setText(box(), L"E:\\Work\\Penloom");
    MessageBoxResponder responder(IDNO);
    SendMessageW(window->hwnd(), WM_CLOSE, 0, 0);
    pumpFor(50);
    ASSERT_EQ(responder.boxes().size(), 1u);
    EXPECT_EQ(responder.boxes()[0].text, L"是否退出安装？\r\n点击‘是’退出，点击‘否’继续安装。");
    EXPECT_EQ(responder.boxes()[0].caption, L"是否退出安装");
    EXPECT_TRUE(window->alive());
    EXPECT_EQ(text(box()), L"E:\\Work\\Penloom");
    responder.setButton(IDYES);
    SendMessageW(window->hwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
    // The default handling of `SC_CLOSE` sends `WM_CLOSE`, so the same question appears. That
    // makes the second box counted below.
    EXPECT_TRUE(pumpUntil([&] { return !window->alive(); }, 3000));
    EXPECT_EQ(lastWindowGone, 1);
    EXPECT_EQ(responder.boxes().size(), 2u);
}

TEST_F(InstallerTest, ForumLabelHandsTheAddressToTheShell) {
    std::vector<std::wstring> opened;
    rt::setShellOpenHook([&](const std::wstring& what) { opened.push_back(what); });
    open();
    HWND label = window->control(u8"标签1").hwnd();
    // A press and release at the same client point makes up a click on the label. The shell-open
    // hook records the address instead of launching anything.
    SendMessageW(label, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageW(label, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    pumpFor(20);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], rt::toWide(core::WebSettings().address(core::Site::Forum)));
}

// ---------------------------------------------------------------- refusals before anything is written

TEST_F(InstallerTest, IncompleteFolderTextsAreRefusedBeforeAnythingIsWritten) {
    struct Case {
        std::wstring typed, says;
    } cases[] = {
        {L"", L"安装目录是空的"},
        {L"Penloom", L"不是完整的安装目录"},
        {L"\\Penloom", L"不是完整的安装目录"},
        {L"D:Penloom", L"不是完整的安装目录"},
        {L"D:\\", L"根目录"},
        {L"D:\\Pen?loom", L"不能使用的字符"},
        {L"D:\\Penloom.", L"句点结尾"},
    };
    MessageBoxResponder responder(IDOK);
    open();
    for (const Case& c : cases) {
        // One responder serves all rows, so its record is emptied before each row to count that
        // row's box alone.
        responder.clear();
        setText(box(), c.typed);
        SetFocus(box());
        // Enter in the box starts the run with the text as it is.
        SendMessageW(box(), WM_KEYDOWN, VK_RETURN, 1);
        SendMessageW(box(), WM_KEYUP, VK_RETURN, 0xC0000001);
        pumpFor(20);
        ASSERT_EQ(responder.boxes().size(), 1u) << rt::fromWide(c.typed);
        EXPECT_NE(responder.boxes()[0].text.find(c.says), std::wstring::npos) << rt::fromWide(responder.boxes()[0].text);
        EXPECT_EQ(responder.boxes()[0].caption, L"警告");
        EXPECT_TRUE(window->alive());
        EXPECT_TRUE(IsWindowVisible(window->hwnd()));
        EXPECT_TRUE(windowsTitled(L"PLMsetup").empty());
    }
    // Nothing went to the root of the current drive or to D:.
    wchar_t full[MAX_PATH];
    // A path starting with a backslash resolves against the root of the current drive. This checks
    // that a relative folder was not turned into a write there.
    GetFullPathNameW(L"\\Penloom.exe", MAX_PATH, full, nullptr);
    EXPECT_FALSE(fs::exists(full));
    EXPECT_FALSE(fs::exists(L"D:\\Penloom.exe"));
    EXPECT_FALSE(fs::exists(link()));
}

// ---------------------------------------------------------------- the install run

std::string payloadFile(const char* name) { return readBytes(sourceDir() / "installer" / "payload" / name); }
// Compared without printing megabytes of a program when they differ.
::testing::AssertionResult sameBytes(const fs::path& file, const std::string& want) {
    const std::string got = readBytes(file);
    if (got == want) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << rt::fromWide(file.wstring()) << ": " << got.size() << " bytes, want "
                                         << want.size();
}

// The default folder is wiped first. A reinstall keeps an existing store, so a store left by an
// earlier run would otherwise make the byte comparisons below fail.
TEST_F(InstallerTest, DefaultFolderGetsThePayloadAndTheDesktopAShortcut) {
    const fs::path folder = L"D:\\Penloom";
    removeAll(folder);
    cleanUp.push_back(folder);
    MessageBoxResponder responder(IDOK);
    open();
    clickInstall();
    ASSERT_TRUE(pumpUntil([&] { return !window->alive(); }, 20000));
    ASSERT_EQ(responder.boxes().size(), 1u);
    EXPECT_EQ(responder.boxes()[0].text, L"安装完成");
    EXPECT_EQ(responder.boxes()[0].caption, L"信息：");
    // The installed program must match the Penloom.exe built beside this test, byte for byte.
    EXPECT_TRUE(sameBytes(folder / L"Penloom.exe", readBytes(fs::path(PENLOOM_EXE_W))));
    EXPECT_TRUE(sameBytes(folder / L"小说数据" / L"DATA.EDB", payloadFile("DATA.EDB")));
    EXPECT_TRUE(sameBytes(folder / L"小说数据" / L"DATA.edt", payloadFile("DATA.edt")));
    EXPECT_TRUE(sameBytes(folder / L"Inkhall.url", payloadFile("Inkhall.url")));
    EXPECT_TRUE(sameBytes(folder / L"index.htm", payloadFile("index.htm")));
    EXPECT_EQ(fs::file_size(folder / L"小说数据" / L"DATA.EDB"), 780u);
    EXPECT_EQ(fs::file_size(folder / L"小说数据" / L"DATA.edt"), 512u);
    // Exactly these four entries, so the install leaves no stray or temporary files behind.
    EXPECT_EQ(namesIn(folder), (std::vector<std::wstring>{L"Inkhall.url", L"Penloom.exe", L"index.htm", L"小说数据"}));
    const auto shortcut = rt::readShortcut(link());
    ASSERT_TRUE(shortcut.has_value());
    EXPECT_EQ(shortcut->target.wstring(), L"D:\\Penloom\\Penloom.exe");
    // The show command as the file records it (the link header's ShowCommand field).
    const std::string raw = readBytes(link());
    // A shell link header is 0x4C bytes, and its ShowCommand is a 4-byte little-endian value at
    // offset 0x3C. At least 0x40 bytes must exist to read it. Its low byte must be `SW_SHOW` and
    // the other three zero.
    ASSERT_GE(raw.size(), 0x40u);
    EXPECT_EQ(static_cast<unsigned char>(raw[0x3C]), SW_SHOW);
    EXPECT_EQ(raw.substr(0x3D, 3), std::string(3, '\0'));
    EXPECT_TRUE(shortcut->arguments.empty());
    EXPECT_TRUE(shortcut->workingFolder.empty());
    EXPECT_TRUE(shortcut->description.empty());
    EXPECT_EQ(namesIn(desktop), std::vector<std::wstring>{L"Penloom.lnk"});
    EXPECT_EQ(lastWindowGone, 1);
}

// Installs twice into the same folder and expects the author's store to survive the second run
// unchanged, under its own names.
TEST_F(InstallerTest, SecondInstallLeavesOneOfEachAndKeepsTheStore) {
    const fs::path folder = uniqueFolderOnD(L"twice");
    cleanUp.push_back(folder);
    MessageBoxResponder responder(IDOK);
    open();
    installInto(folder);
    // The author writes: the store's bytes change, under the names Penloom itself uses.
    const fs::path data = folder / L"小说数据";
    const std::string chapters(4096, 'C');
    // The store is put back under lower-case names with new content. A reinstall that matched
    // names case-sensitively would add a second pair or overwrite these bytes, and the checks
    // below catch either.
    fs::remove(data / L"DATA.EDB");
    fs::remove(data / L"DATA.edt");
    ASSERT_TRUE(rt::writeFile(data / L"data.edb", chapters));
    ASSERT_TRUE(rt::writeFile(data / L"data.edt", chapters + "edt"));
    open();
    installInto(folder);
    EXPECT_EQ(responder.boxes().size(), 2u);
    EXPECT_TRUE(sameBytes(data / L"data.edb", chapters));
    EXPECT_TRUE(sameBytes(data / L"data.edt", chapters + "edt"));
    EXPECT_EQ(namesIn(data), (std::vector<std::wstring>{L"data.edb", L"data.edt"}));
    EXPECT_EQ(namesIn(folder), (std::vector<std::wstring>{L"Inkhall.url", L"Penloom.exe", L"index.htm", L"小说数据"}));
    EXPECT_EQ(namesIn(desktop), std::vector<std::wstring>{L"Penloom.lnk"});
}

// Each name is tried alone in its own folder, in mixed case. The second install must keep that one
// file and must not add its partner.
TEST_F(InstallerTest, EitherStoreFileAloneIsKept) {
    for (const wchar_t* name : {L"Data.Edb", L"DATA.EDT"}) {
        const fs::path folder = uniqueFolderOnD(L"half");
        cleanUp.push_back(folder);
        fs::create_directories(folder / L"小说数据");
        // Only the store folder and one store file exist beforehand, so the program and the other
        // payload files must be written around them.
        ASSERT_TRUE(rt::writeFile(folder / L"小说数据" / name, "chapters"));
        MessageBoxResponder responder(IDOK);
        open();
        installInto(folder);
        EXPECT_EQ(namesIn(folder / L"小说数据"), std::vector<std::wstring>{name});
        EXPECT_TRUE(sameBytes(folder / L"小说数据" / name, "chapters"));
        EXPECT_TRUE(fs::exists(folder / L"Penloom.exe"));
    }
}

// The target sits two levels below a folder that does not exist yet, so every missing level must
// be created before files are written.
TEST_F(InstallerTest, MissingParentFoldersAreCreated) {
    const fs::path top = uniqueFolderOnD(L"apps");
    cleanUp.push_back(top);
    const fs::path folder = top / L"写作" / L"Penloom";
    MessageBoxResponder responder(IDOK);
    open();
    installInto(folder);
    EXPECT_TRUE(sameBytes(folder / L"Penloom.exe", readBytes(fs::path(PENLOOM_EXE_W))));
    EXPECT_TRUE(sameBytes(folder / L"小说数据" / L"DATA.EDB", payloadFile("DATA.EDB")));
    EXPECT_EQ(rt::readShortcut(link())->target, folder / L"Penloom.exe");
}

// A failed step: one clear message naming the path, the window back with its text, no count, no shortcut.
struct FailureCase {
    const wchar_t* what;
    std::wstring says;
};

// Fixture for installs that must stop at a failed step. `expectFailure` runs one install and
// checks everything a failure has to leave behind.
class InstallFailureTest : public InstallerTest {
protected:
    // `says` and `path` must both appear in the single warning. The box keeps the folder as typed,
    // no shortcut is made, and the last-window handler is not called.
    void expectFailure(const fs::path& folder, const std::wstring& says, const std::wstring& path) {
        MessageBoxResponder responder(IDOK);
        bool progressSeen = false;
        open();
        setText(box(), folder.wstring());
        clickInstall();
        // The progress window is looked for once, after this pump. A failure is expected to be
        // reported before that window would be shown.
        pumpFor(50);
        progressSeen = !windowsTitled(L"PLMsetup").empty();
        ASSERT_EQ(responder.boxes().size(), 1u);
        const std::wstring& said = responder.boxes()[0].text;
        EXPECT_NE(said.find(says), std::wstring::npos) << rt::fromWide(said);
        EXPECT_NE(said.find(path), std::wstring::npos) << rt::fromWide(said);
        EXPECT_EQ(said.find(L"安装完成"), std::wstring::npos);
        EXPECT_EQ(responder.boxes()[0].caption, L"警告");
        EXPECT_FALSE(progressSeen);
        EXPECT_TRUE(window->alive());
        EXPECT_TRUE(IsWindowVisible(window->hwnd()));
        EXPECT_EQ(text(box()), folder.wstring());
        EXPECT_FALSE(fs::exists(link()));
        EXPECT_EQ(lastWindowGone, 0);
    }
};

// Q: is taken to be absent on the test machine, so the installer must report a missing drive.
TEST_F(InstallFailureTest, MissingDrive) {
    expectFailure(L"Q:\\Penloom", L"找不到这个驱动器", L"Q:\\Penloom");
}

// The old program is read-only. The install must name that file, leave its bytes as they were, and
// leave no file with the ".penloom-new" suffix beside it.
TEST_F(InstallFailureTest, ReadOnlyProgramFileIsReportedAndLeftAsItWas) {
    const fs::path folder = uniqueFolderOnD(L"ro");
    cleanUp.push_back(folder);
    fs::create_directories(folder);
    ASSERT_TRUE(rt::writeFile(folder / L"Penloom.exe", "old program"));
    ASSERT_TRUE(SetFileAttributesW((folder / L"Penloom.exe").c_str(), FILE_ATTRIBUTE_READONLY));
    expectFailure(folder, L"没有权限写入", (folder / L"Penloom.exe").wstring());
    EXPECT_TRUE(sameBytes(folder / L"Penloom.exe", "old program"));
    EXPECT_FALSE(fs::exists(folder / L"Penloom.exe.penloom-new"));
}

TEST_F(InstallFailureTest, RunningPenloomIsReportedAndNothingIsReplaced) {
    const fs::path folder = uniqueFolderOnD(L"running");
    cleanUp.push_back(folder);
    fs::create_directories(folder);
    ASSERT_TRUE(rt::writeFile(folder / L"Penloom.exe", "running program"));
    // The mark a running Penloom holds on its folder.
    ASSERT_TRUE(rt::claimProgramFolder(folder));
    expectFailure(folder, L"Penloom 正在从这个文件夹运行", folder.wstring());
    EXPECT_TRUE(sameBytes(folder / L"Penloom.exe", "running program"));
    EXPECT_FALSE(fs::exists(folder / L"小说数据"));
}

TEST_F(InstallFailureTest, FileWhereTheFolderShouldBe) {
    const fs::path folder = uniqueFolderOnD(L"file");
    cleanUp.push_back(folder);
    // A plain file stands at the folder's path. The run must report it and leave the file's
    // content alone.
    ASSERT_TRUE(rt::writeFile(folder, "not a folder"));
    expectFailure(folder, L"是一个文件", folder.wstring());
    EXPECT_TRUE(sameBytes(folder, "not a folder"));
}

// Penloom.exe travels gzipped inside the installer: it comes out whole or not at all.
TEST(Gunzip, GivesBackTheBytesOrNothingForAStreamThatIsNotWhole) {
    // The program must be large enough that the packing-ratio check below means something.
    const std::string exe = readBytes(fs::path(PENLOOM_EXE_W));
    ASSERT_GT(exe.size(), 100000u);
    const std::string_view packed = rt::resourceBytes(setup::res::kPayloadProgram);
    ASSERT_GT(packed.size(), 1000u);
    // The packed resource must be smaller than two thirds of the program, to show it is stored
    // compressed.
    EXPECT_LT(packed.size(), exe.size() * 2 / 3) << "stored packed";
    const auto whole = setup::gunzip(packed);
    ASSERT_TRUE(whole.has_value());
    EXPECT_TRUE(*whole == exe) << "the same bytes as the program built beside it";
    // `builtInPayload` must hand back the same unpacked bytes that `gunzip` produced from the
    // resource.
    EXPECT_TRUE(setup::builtInPayload(setup::Payload::Program) == exe);

    // A bit flip in the middle of the deflate data must be caught, by the stream's own structure
    // or by the trailer check.
    std::string flipped(packed);
    flipped[flipped.size() / 2] ^= 0x20;
    std::string trailerFlipped(packed);
    trailerFlipped[trailerFlipped.size() - 6] ^= 0x01;  // the CRC-32 of what it unpacks to
    const struct {
        const char* what;
        std::string bytes;
    } damaged[] = {
        {"empty", ""},
        {"cut in the header", std::string(packed.substr(0, 5))},
        {"cut in the middle", std::string(packed.substr(0, packed.size() / 2))},
        {"cut before its check", std::string(packed.substr(0, packed.size() - 4))},
        {"a byte changed inside", flipped},
        {"its check changed", trailerFlipped},
        {"something after it", std::string(packed) + "MZ"},
        {"not gzip at all", exe.substr(0, 4096)},
    };
    // Every damaged stream must give no value at all, never a partial string.
    for (const auto& d : damaged) EXPECT_FALSE(setup::gunzip(d.bytes).has_value()) << d.what;
}

// A damaged installer says so, and writes no half program.
TEST_F(InstallerTest, ADamagedProgramInsideTheInstallerIsReportedAndNothingHalfIsWritten) {
    // A program file already stands in the folder, so the test can show a damaged payload never
    // replaces it.
    const fs::path folder = uniqueFolderOnD(L"damaged");
    cleanUp.push_back(folder);
    fs::create_directories(folder);
    ASSERT_TRUE(rt::writeFile(folder / L"Penloom.exe", "the program already there"));
    MessageBoxResponder responder(IDOK);
    // Only the first 30000 packed bytes are kept, so `gunzip` of them must fail.
    std::string cut(rt::resourceBytes(setup::res::kPayloadProgram).substr(0, 30000));
    // The payload provider replaces the built-in program with the result of unpacking the cut
    // stream. Every other payload passes through unchanged.
    window = std::make_unique<setup::InstallerWindow>(ui, [cut](setup::Payload what) -> std::string_view {
        if (what != setup::Payload::Program) return setup::builtInPayload(what);
        // The returned `string_view` must outlive the lambda call, so the bytes live in a
        // function-local static. A failed unpack leaves an empty string there.
        static std::string unpacked;
        unpacked = setup::gunzip(cut).value_or(std::string());
        return unpacked;
    });
    window->create();
    setText(box(), folder.wstring());
    clickInstall();
    // Only the damage warning is expected: no completion box, the old program intact, no shortcut.
    pumpFor(50);
    ASSERT_EQ(responder.boxes().size(), 1u);
    EXPECT_NE(responder.boxes()[0].text.find(L"安装程序已损坏"), std::wstring::npos) << rt::fromWide(responder.boxes()[0].text);
    EXPECT_NE(responder.boxes()[0].text.find((folder / L"Penloom.exe").wstring()), std::wstring::npos);
    EXPECT_TRUE(sameBytes(folder / L"Penloom.exe", "the program already there"));
    EXPECT_FALSE(fs::exists(link()));
    EXPECT_TRUE(window->alive());
}

// The first try names an absent drive and is refused. The same window must then install into a
// real folder, giving exactly two boxes: the warning, then the completion message.
TEST_F(InstallerTest, AfterAFailureTheAuthorCanInstallElsewhere) {
    const fs::path folder = uniqueFolderOnD(L"retry");
    cleanUp.push_back(folder);
    MessageBoxResponder responder(IDOK);
    open();
    setText(box(), L"Q:\\Penloom");
    clickInstall();
    pumpFor(20);
    ASSERT_TRUE(window->alive());
    installInto(folder);
    ASSERT_EQ(responder.boxes().size(), 2u);
    EXPECT_EQ(responder.boxes()[1].text, L"安装完成");
    EXPECT_TRUE(fs::exists(folder / L"Penloom.exe"));
    EXPECT_EQ(rt::readShortcut(link())->target, folder / L"Penloom.exe");
}

TEST_F(InstallerTest, WithoutADesktopFolderNoShortcutAndTheMessageSaysSo) {
    const fs::path folder = uniqueFolderOnD(L"nodesk");
    cleanUp.push_back(folder);
    desktopAnswer.reset();
    MessageBoxResponder responder(IDOK);
    open();
    installInto(folder);
    ASSERT_EQ(responder.boxes().size(), 1u);
    EXPECT_EQ(responder.boxes()[0].text, L"安装完成\r\n没有找到桌面文件夹，所以没有在桌面创建快捷方式。");
    EXPECT_TRUE(namesIn(desktop).empty());
    EXPECT_TRUE(fs::exists(folder / L"Penloom.exe"));
}

TEST_F(InstallerTest, ShortcutThatCannotBeWrittenIsReported) {
    const fs::path folder = uniqueFolderOnD(L"badlink");
    cleanUp.push_back(folder);
    // The desktop points at an absent drive, so writing the link fails after the files are in
    // place. That gives the completion box first, then a warning naming the program path.
    desktopAnswer = fs::path(L"Q:\\NoDesktop");
    MessageBoxResponder responder(IDOK);
    open();
    installInto(folder);
    ASSERT_EQ(responder.boxes().size(), 2u);
    EXPECT_EQ(responder.boxes()[0].text, L"安装完成");
    EXPECT_NE(responder.boxes()[1].text.find(L"无法在桌面创建快捷方式"), std::wstring::npos);
    EXPECT_NE(responder.boxes()[1].text.find((folder / L"Penloom.exe").wstring()), std::wstring::npos);
}

// Wine keeps no access lists of its own on files, so the list is checked as the installer builds it.
TEST_F(InstallerTest, InstallFolderIsOpenedToTheComputersUsers) {
    // `grantUsersModify` is called again on the installed folder and must succeed.
    // `withUsersModify` is then applied to the folder's current access list and the result is
    // inspected directly.
    const fs::path folder = uniqueFolderOnD(L"acl");
    cleanUp.push_back(folder);
    MessageBoxResponder responder(IDOK);
    open();
    installInto(folder);
    EXPECT_TRUE(setup::grantUsersModify(folder));
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    ASSERT_EQ(GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                                    nullptr, &sd),
              static_cast<DWORD>(ERROR_SUCCESS));
    PACL updated = setup::withUsersModify(dacl);
    ASSERT_NE(updated, nullptr);
    BYTE users[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof users;
    ASSERT_TRUE(CreateWellKnownSid(WinBuiltinUsersSid, nullptr, users, &size));
    int granted = 0;
    int others = 0;
    // Walks every entry of the new list. Entries that are not allowances for Users count as
    // others. A Users allowance counts as granted only if it covers read, write, execute and
    // delete and is inherited by both files and subfolders.
    for (DWORD i = 0; i < updated->AceCount; ++i) {
        ACCESS_ALLOWED_ACE* ace = nullptr;
        ASSERT_TRUE(GetAce(updated, i, reinterpret_cast<void**>(&ace)));
        if (ace->Header.AceType != ACCESS_ALLOWED_ACE_TYPE || !EqualSid(&ace->SidStart, users)) {
            ++others;
            continue;
        }
        const DWORD want = FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE | DELETE;
        if ((ace->Mask & want) == want && (ace->Header.AceFlags & OBJECT_INHERIT_ACE) &&
            (ace->Header.AceFlags & CONTAINER_INHERIT_ACE))
            ++granted;
    }
    // Exactly one full Users grant, so applying the change to a list that already has it must not
    // add a second.
    EXPECT_EQ(granted, 1);
    // What the folder allowed before stays allowed.
    EXPECT_EQ(others, dacl ? static_cast<int>(dacl->AceCount) : 0);
    // `updated` is released with `LocalFree`. `sd` comes from `GetNamedSecurityInfoW` and is
    // released with `LocalFree`; `dacl` points inside it and is not used after this.
    LocalFree(updated);
    LocalFree(sd);
}

// ---------------------------------------------------------------- the progress window

TEST_F(InstallerTest, CountRunsOneToHundredStatusFromThirtyThenFinishes) {
    // Drives the progress window directly with a stopped timer, so each tick's counter and status
    // text can be checked in turn.
    const fs::path folder = uniqueFolderOnD(L"count");
    cleanUp.push_back(folder);
    open();
    setText(box(), folder.wstring());
    // The installer window is hidden and the progress window's finish callback destroys it.
    window->setVisible(false);
    MessageBoxResponder responder(IDOK);
    setup::ProgressWindow progress(window->ui(), folder, [this] { window->requestDestroy(); });
    progress.create();
    // A period of 0 stops the timer, so `ProgressStep` runs only when the test calls it.
    progress.control(u8"时钟1").setTimerPeriod(0);  // the test makes the ticks
    HWND counter = progress.control(u8"透明标签1").hwnd();
    HWND status = progress.control(u8"透明标签3").hwnd();
    EXPECT_EQ(text(counter), L"0");
    EXPECT_EQ(text(progress.control(u8"透明标签2").hwnd()), L"%");
    // The progress window has neither caption nor sizing border.
    EXPECT_EQ(GetWindowLongW(progress.hwnd(), GWL_STYLE) & (WS_CAPTION | WS_THICKFRAME), 0);
    for (int tick = 1; tick <= 100; ++tick) {
        progress.ProgressStep();
        ASSERT_EQ(text(counter), std::to_wstring(tick));
        // The status line stays empty for ticks 1 to 29 and shows the extracting text from tick 30
        // on. For example, tick 29 reads "" and tick 30 reads the text.
        ASSERT_EQ(text(status), tick < 30 ? L"" : kExtracting) << "tick " << tick;
        if (tick < 100) {
            // The completion box must not appear before the hundredth tick.
            ASSERT_TRUE(responder.boxes().empty()) << "tick " << tick;
        }
    }
    ASSERT_EQ(responder.boxes().size(), 1u);
    EXPECT_EQ(responder.boxes()[0].text, L"安装完成");
    // After the hundredth tick the timer is left stopped.
    EXPECT_EQ(progress.control(u8"时钟1").timerPeriod(), 0);
    // A tick already on its way changes nothing.
    progress.ProgressStep();
    EXPECT_EQ(text(counter), L"100");
    EXPECT_TRUE(pumpUntil([&] { return !progress.alive() && !window->alive(); }, 5000));
    EXPECT_EQ(rt::readShortcut(link())->target, folder / L"Penloom.exe");
    // A single box in total shows the installer window was removed through the callback, with no
    // close question.
    EXPECT_EQ(responder.boxes().size(), 1u);  // the installer window went without its close question
}

// Every text the progress window's counter is given, watched from outside its handlers.
struct CountWatch {
    // Hook procedures receive no user data, so the active watcher is reached through this static.
    // Only one may exist at a time.
    static inline CountWatch* current = nullptr;
    HHOOK hook = nullptr;
    std::vector<std::wstring> counts;
    std::wstring countAtMessage = L"none";
    bool closeSent = false;
    CountWatch() {
        current = this;
        // A `WH_CALLWNDPROC` hook on this thread sees each message sent to a window procedure
        // here, including `WM_SETTEXT` to child labels and `WM_SHOWWINDOW` to message boxes.
        hook = SetWindowsHookExW(WH_CALLWNDPROC, proc, nullptr, GetCurrentThreadId());
    }
    ~CountWatch() {
        UnhookWindowsHookEx(hook);
        current = nullptr;
    }
    static LRESULT CALLBACK proc(int code, WPARAM wp, LPARAM lp) {
        auto* m = reinterpret_cast<CWPSTRUCT*>(lp);
        if (code == HC_ACTION && current) {
            wchar_t title[64] = {};
            HWND top = GetAncestor(m->hwnd, GA_ROOT);
            // `InternalGetWindowText` reads the title without sending `WM_GETTEXT`, so the hook
            // does not re-enter itself while inspecting a window.
            InternalGetWindowText(top, title, 64);
            // Only texts set on child windows of the "PLMsetup" top-level window are considered.
            if (m->message == WM_SETTEXT && std::wstring(title) == L"PLMsetup" && top != m->hwnd) {
                std::wstring t = reinterpret_cast<const wchar_t*>(m->lParam);
                // Keeping all-digit, non-empty texts isolates the counter; the "%" label and the
                // status line are skipped.
                if (!t.empty() && std::all_of(t.begin(), t.end(), iswdigit)) {
                    current->counts.push_back(t);
                    // Alt+F4 while counting, as a user might press it.
                    if (!current->closeSent) {
                        current->closeSent = true;
                        PostMessageW(top, WM_SYSCOMMAND, SC_CLOSE, 0);
                    }
                }
            }
            // When the completion box (its own root) is shown, the last recorded count is stored.
            // An empty string means no count had been set yet.
            if (m->message == WM_SHOWWINDOW && m->wParam && std::wstring(title) == L"信息：" && top == m->hwnd) {
                current->countAtMessage = current->counts.empty() ? L"" : current->counts.back();
            }
        }
        return CallNextHookEx(nullptr, code, wp, lp);
    }
};

// Runs the real install with its own timer. The counter must take every value from 1 to 100
// exactly once, and the completion box must appear at 100, despite the Alt+F4 sent mid-count.
TEST_F(InstallerTest, RealTimerCountsEveryValueOnceAndAltF4DoesNotStopIt) {
    const fs::path folder = uniqueFolderOnD(L"timer");
    cleanUp.push_back(folder);
    MessageBoxResponder responder(IDOK);
    CountWatch watch;
    open();
    setText(box(), folder.wstring());
    clickInstall();
    ASSERT_TRUE(pumpUntil([&] { return !window->alive(); }, 20000));
    std::vector<std::wstring> want;
    for (int i = 1; i <= 100; ++i) want.push_back(std::to_wstring(i));
    EXPECT_TRUE(watch.closeSent);
    EXPECT_EQ(watch.counts, want);
    EXPECT_EQ(watch.countAtMessage, L"100");
    ASSERT_EQ(responder.boxes().size(), 1u);
    EXPECT_EQ(responder.boxes()[0].text, L"安装完成");
    EXPECT_TRUE(fs::exists(link()));
}

// The pixels of a window's client area as it has painted them or, from the screen, as the display shows them.
std::vector<DWORD> pixelsOf(HWND h, bool fromScreen = false) {
    RECT rc{};
    GetClientRect(h, &rc);
    POINT origin{0, 0};
    if (fromScreen) ClientToScreen(h, &origin);
    BITMAPINFO info{};
    // A negative height asks for a top-down DIB, so row 0 is the top of the client area. Each
    // pixel is one 32-bit DWORD.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), rc.right, -rc.bottom, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    // A null window gives the screen DC, read at the client origin in screen coordinates.
    // Otherwise the window's own DC is read at 0,0.
    HDC dc = GetDC(fromScreen ? nullptr : h);
    HDC mem = CreateCompatibleDC(dc);
    void* bits = nullptr;
    rt::UniqueBitmap dib(CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    std::vector<DWORD> out;
    if (dib && bits) {
        HGDIOBJ old = SelectObject(mem, dib.get());
        BitBlt(mem, 0, 0, rc.right, rc.bottom, dc, origin.x, origin.y, SRCCOPY);
        // `GdiFlush` makes sure the blit has finished before the DIB's bits are read.
        GdiFlush();
        // The client rectangle starts at 0,0, so right times bottom is the pixel count. For
        // example, a 40×20 label gives 800 values.
        out.assign(static_cast<const DWORD*>(bits), static_cast<const DWORD*>(bits) + rc.right * rc.bottom);
        // The top byte is masked off, so only colour is compared.
        for (DWORD& p : out) p &= 0xFFFFFF;
        SelectObject(mem, old);
    }
    DeleteDC(mem);
    ReleaseDC(fromScreen ? nullptr : h, dc);
    return out;
}

// The progress window at the moment the completion box is shown: its counter's and status line's texts,
// and their pixels as the display showed them and as painted then, beside the same labels painted afresh.
struct CompletionMoment {
    // `onScreen` is read from the display, `painted` from the window's DC as drawn at that moment,
    // and `fresh` from the window's DC after a forced full repaint.
    struct Label {
        std::wstring text;
        std::vector<DWORD> onScreen, painted, fresh;
    };
    static inline CompletionMoment* current = nullptr;
    HHOOK hook = nullptr;
    int boxes = 0;
    Label counter, status;
    fs::path picture;
    explicit CompletionMoment(fs::path png) : picture(std::move(png)) {
        current = this;
        hook = SetWindowsHookExW(WH_CALLWNDPROC, proc, nullptr, GetCurrentThreadId());
    }
    ~CompletionMoment() {
        UnhookWindowsHookEx(hook);
        current = nullptr;
    }
    // A label is located by taking its control ID to be 1000 plus its index in `kProgressWindow`'s
    // control list. An unknown name yields null.
    static HWND label(HWND progress, std::u8string_view name) {
        const auto& controls = setup::forms::kProgressWindow.controls;
        for (std::size_t i = 0; i < controls.size(); ++i) {
            if (controls[i].name == name) return GetDlgItem(progress, 1000 + static_cast<int>(i));
        }
        return nullptr;
    }
    static LRESULT CALLBACK proc(int code, WPARAM wp, LPARAM lp) {
        const auto* m = reinterpret_cast<CWPSTRUCT*>(lp);
        // Looks only at the completion box being shown. It acts on the first such box, and only
        // when exactly one progress window exists.
        if (code == HC_ACTION && current && m->message == WM_SHOWWINDOW && m->wParam && windowText(m->hwnd) == L"信息：") {
            const std::vector<HWND> progress = windowsTitled(L"PLMsetup");
            if (++current->boxes == 1 && progress.size() == 1) current->look(progress.front());
        }
        return CallNextHookEx(nullptr, code, wp, lp);
    }
    void look(HWND progress) {
        HWND counterLabel = label(progress, u8"透明标签1"), statusLabel = label(progress, u8"透明标签3");
        counter.text = windowText(counterLabel);
        status.text = windowText(statusLabel);
        counter.onScreen = pixelsOf(counterLabel, true);
        status.onScreen = pixelsOf(statusLabel, true);
        counter.painted = pixelsOf(counterLabel);
        status.painted = pixelsOf(statusLabel);
        // For people to look at: the window as it was when the box came.
        RECT rc{};
        GetClientRect(progress, &rc);
        HDC dc = GetDC(progress);
        HDC mem = CreateCompatibleDC(dc);
        rt::UniqueBitmap shot(CreateCompatibleBitmap(dc, rc.right, rc.bottom));
        HGDIOBJ old = SelectObject(mem, shot.get());
        BitBlt(mem, 0, 0, rc.right, rc.bottom, dc, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteDC(mem);
        ReleaseDC(progress, dc);
        (void)savePng(shot.get(), rc.right, rc.bottom, picture);
        // `RDW_UPDATENOW` with `RDW_ALLCHILDREN` repaints the window and its labels before
        // returning, so `fresh` shows the labels fully drawn.
        RedrawWindow(progress, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        counter.fresh = pixelsOf(counterLabel);
        status.fresh = pixelsOf(statusLabel);
    }
};

// Completion must come only after the counter shows 100 and the status line shows its text. This
// holds both in the labels' painted pixels and on the display.
TEST_F(InstallerTest, TheCompletionBoxComesOnlyOnceTheWindowShowsAHundredAndTheStatusLine) {
    const fs::path folder = uniqueFolderOnD(L"shown");
    cleanUp.push_back(folder);
    MessageBoxResponder responder(IDOK);
    CompletionMoment moment(fs::path(PENLOOM_SCREENSHOTS_W) / L"installer-progress-at-completion.png");
    open();
    setText(box(), folder.wstring());
    // The real count: the progress window's own 1 ms timer, ticking as fast as the system lets it.
    clickInstall();
    ASSERT_TRUE(pumpUntil([&] { return !window->alive(); }, 20000));
    ASSERT_EQ(responder.boxes().size(), 1u);
    EXPECT_EQ(responder.boxes()[0].text, L"安装完成");
    ASSERT_EQ(moment.boxes, 1);
    EXPECT_EQ(moment.counter.text, L"100");
    EXPECT_EQ(moment.status.text, kExtracting);
    // What the labels showed then, in the window and on the display, is what they show painted in full:
    // nothing was still waiting to be drawn or to reach the screen.
    ASSERT_FALSE(moment.counter.fresh.empty());
    // Equal pixel lists mean nothing drawn after the moment of the box differed from what was
    // already there.
    EXPECT_TRUE(moment.counter.painted == moment.counter.fresh) << "the counter was not yet drawn as 100";
    EXPECT_TRUE(moment.status.painted == moment.status.fresh) << "the status line was not yet drawn";
    EXPECT_TRUE(moment.counter.onScreen == moment.counter.fresh) << "the screen did not yet show 100";
    EXPECT_TRUE(moment.status.onScreen == moment.status.fresh) << "the screen did not yet show the status line";
    // And the status line holds its white text on the blue picture.
    const auto white = std::count(moment.status.fresh.begin(), moment.status.fresh.end(), DWORD{0xFFFFFF});
    EXPECT_GT(white, 20);
}

}  // namespace

// ---------------------------------------------------------------- the keyboard

TEST_F(InstallerTest, TheKeyboardReachesEveryControlAndEnterAndEscDoWhatTheirButtonsDo) {
    // Browsing always returns cancel here and only counts calls. The shell hook records what would
    // have been opened.
    int browsed = 0;
    rt::setBrowseForFolderHook([&](const std::wstring&) {
        ++browsed;
        return std::wstring();
    });
    std::vector<std::wstring> opened;
    rt::setShellOpenHook([&](const std::wstring& what) { opened.push_back(what); });
    MessageBoxResponder responder(IDNO);
    open();
    SetForegroundWindow(window->hwnd());
    pumpFor(50);
    using Names = std::vector<std::u8string>;
    // Initial focus sits on the version box. Five Tab presses visit every control and wrap back to
    // it.
    EXPECT_EQ(focusedName(*window), u8"编辑框_版本号");
    EXPECT_EQ(tabWalk(*window, 5), (Names{u8"编辑框2", u8"超级按钮1", u8"安装", u8"标签1", u8"编辑框_版本号"}));
    // Shift+Tab from the version box reaches the forum link, then the install button.
    EXPECT_EQ(tabWalk(*window, 2, true), (Names{u8"标签1", u8"安装"}));

    // Enter on the browse button and Space on the forum link must act as clicks on them, without
    // any message box.
    SetFocus(window->control(u8"超级按钮1").hwnd());
    pressKey(VK_RETURN);
    EXPECT_EQ(browsed, 1) << "Enter on 自定义目录 browses";
    SetFocus(window->control(u8"标签1").hwnd());
    pressKey(VK_SPACE);
    EXPECT_EQ(opened.size(), 1u) << "Space on the forum link opens it";
    EXPECT_TRUE(responder.boxes().empty());

    // Esc asks as the close box does; No keeps the window and the folder text.
    setText(box(), L"E:\\Work\\Penloom");
    // Escape raises the same close question as the close box. The responder answers No, so the
    // window and the typed text stay.
    pressKey(VK_ESCAPE);
    pumpFor(50);
    ASSERT_EQ(responder.boxes().size(), 1u);
    EXPECT_EQ(responder.boxes()[0].caption, L"是否退出安装");
    EXPECT_TRUE(window->alive());
    EXPECT_EQ(text(box()), L"E:\\Work\\Penloom");

    // Enter where no button has the focus is 开始安装's: here refused for its relative folder, nothing written.
    responder.clear();
    responder.setButton(IDOK);
    setText(box(), L"Penloom");
    // With focus on a control that is not a button, Enter triggers the install button. The
    // relative folder "Penloom" is then refused with one warning.
    SetFocus(window->control(u8"编辑框_版本号").hwnd());
    pressKey(VK_RETURN);
    pumpFor(50);
    ASSERT_EQ(responder.boxes().size(), 1u);
    EXPECT_NE(responder.boxes()[0].text.find(L"不是完整的安装目录"), std::wstring::npos);
    EXPECT_TRUE(window->alive());
}
