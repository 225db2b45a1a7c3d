// The main window's novel-settings page (1) and research browser (3), on the real main window driven by
// window messages; the files it writes are read back from the temporary program folder.
#include <windows.h>

#include <fstream>
#include <functional>
#include <set>

#include <gtest/gtest.h>

#include "app/shell/penloom.hpp"
#include "app/shell/main_window.hpp"
#include "app/forms/forms.hpp"
#include "runtime/text.hpp"
#include "runtime/win/services.hpp"
#include "runtime/win/webview.hpp"
#include "support.hpp"

using namespace testing_win;

namespace {

std::string gbk(std::u8string_view s) { return rt::gbk(s); }
std::wstring wide(std::u8string_view s) { return rt::toWide(rt::gbk(s)); }

const std::u8string_view kSettingsBoxes[] = {u8"小说名称", u8"小说类型", u8"小说风格", u8"所在年代", u8"地理环境",
                                             u8"小说简介", u8"起因",     u8"经过",     u8"结果"};
const std::wstring kExported = L"小说设定.txt已生成在“小说大纲”目录下！";
const std::u8string_view kPlaceholder = u8"输入网址或者指定关键词";

// Keys as a keyboard gives them to the focused box; '\n' is the Enter key: down, its character, up.
void type(HWND box, std::wstring_view keys) {
    for (wchar_t ch : keys) {
        if (ch == L'\n') {
            // Enter goes as the full down, character, up sequence, so code that acts on the key-up
            // and an edit control that inserts the carriage return from WM_CHAR each see what a
            // real keyboard sends; the key-up lParam also sets the two top bits (previous state
            // down, key being released).
            SendMessageW(box, WM_KEYDOWN, VK_RETURN, 0x001C0001);
            SendMessageW(box, WM_CHAR, L'\r', 0x001C0001);
            SendMessageW(box, WM_KEYUP, VK_RETURN, static_cast<LPARAM>(0xC01C0001u));
        } else {
            // Any other character goes as a lone WM_CHAR with a repeat count of 1, and no key
            // messages. A character outside the BMP, such as the one in the GB18030 case, arrives
            // as two WM_CHAR messages, one for each UTF-16 surrogate.
            SendMessageW(box, WM_CHAR, ch, 1);
        }
    }
}

// A left click as the mouse gives it, at the control's top-left corner.
void mouseClick(HWND h) {
    // (2, 2) is in client coordinates, inside any button. Sending both button messages runs the
    // control's own click handling, including taking the focus, which BM_CLICK is not relied on to
    // do; the search tests check GetFocus afterwards.
    SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    SendMessageW(h, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
}

// Records every message box of the thread (text, caption, whether it shows an icon) and answers OK.
class BoxRecorder {
public:
    // One recorded box: caption is the box window's own text, text is its longest Static text, and
    // icon is whether a visible icon Static holds an icon handle.
    struct Box {
        std::wstring text, caption;
        bool icon = false;
    };
    BoxRecorder() : driver_([this](HWND box) { record(box); }) {}
    [[nodiscard]] const std::vector<Box>& boxes() const { return boxes_; }
    // Called after each start and before each action under test, so boxes() counts only the boxes
    // that action showed.
    void clear() { boxes_.clear(); }
    // Runs inside the next box's own loop, before it is answered.
    std::function<void()> whileOpen;

private:
    void record(HWND box) {
        // Caption comes from the box window itself; text and icon are filled from its children
        // below.
        Box b{{}, windowText(box), false};
        // Only direct children are walked; the message and the icon of a standard message box are
        // Static children, and its buttons are skipped by the class check.
        for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            wchar_t cls[16] = {};
            GetClassNameW(c, cls, 16);
            if (_wcsicmp(cls, L"Static") != 0) continue;
            // An icon Static counts only if it is visible and has an icon set, so a hidden or
            // empty icon slot does not count as an exclamation.
            if ((GetWindowLongW(c, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
                b.icon = b.icon || (IsWindowVisible(c) && SendMessageW(c, STM_GETICON, 0, 0) != 0);
            } else if (windowText(c).size() > b.text.size()) {
                b.text = windowText(c);
            }
        }
        boxes_.push_back(b);
        // std::exchange empties whileOpen before the action runs, so it acts in one box only; a
        // box the action itself opens re-enters record() and finds nothing to run.
        if (auto act = std::exchange(whileOpen, nullptr)) act();
        // Answering OK ends the box's modal loop, so the code that showed it continues once
        // record() returns.
        pressButton(box, IDOK);
    }
    std::vector<Box> boxes_;
    DialogDriver driver_;  // last: it may act as soon as it exists
};

class PagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Replaced by do-nothing handlers for the length of a test, so resetting the app between
        // cases ends no loop and no process; TearDown clears them only after the app is gone.
        rt::setLastWindowGoneHandler([] {});
        rt::Win32Ui::setEndHook([](int) {});
    }
    void TearDown() override {
        // The app goes first, while the do-nothing handlers are still in place for anything its
        // destruction sets off.
        app.reset();
        rt::setLastWindowGoneHandler({});
        rt::Win32Ui::setEndHook({});
    }
    // Penloom.ini, when given, is laid into the program folder before the start, as a user would.
    void start(const TempProgramDir& folder, std::string_view ini = {}) {
        // Every start gets a blank store, so a folder made fresh for one case starts like the
        // fixture's own.
        folder.installBlankStore();
        // Written only when given, and before Penloom is built, so the app finds it as a user's
        // file at start; an empty ini means no file at all.
        if (!ini.empty()) std::ofstream(folder.path() / "Penloom.ini", std::ios::binary) << ini;
        app = std::make_unique<app::Penloom>(folder.path(), ui);
        app->start();
        // Boxes shown while starting are dropped, so every test counts from zero.
        boxes.clear();
    }
    // The default uses the fixture's own folder, the one exportFile() points into.
    void start(std::string_view ini = {}) { start(dir, ini); }
    rt::Window& main() { return *app->mainWindow(); }
    HWND hwnd(std::u8string_view name) { return main().control(name).hwnd(); }
    void click(std::u8string_view name) { SendMessageW(hwnd(name), BM_CLICK, 0, 0); }
    // Returns the control's text as GBK bytes; the expectations compare it with gbk(...) for that
    // reason.
    std::string text(std::u8string_view name) { return main().control(name).text(); }
    [[nodiscard]] fs::path exportFile() const { return dir.path() / L"小说大纲" / L"小说设定.txt"; }
    // The wrapper is built on the browser control's handle each time, so it always reads the
    // address currently shown.
    std::string browserAddress() { return rt::WebView(main().control(u8"浏览器").hwnd()).address(); }

    // Declared first so it is destroyed last, after the app that writes into it. boxes is built
    // before ui and app, so it already watches any box shown during start.
    TempProgramDir dir;
    BoxRecorder boxes;
    rt::Win32Ui ui;
    std::unique_ptr<app::Penloom> app;
};

// ---- The definitions ----

TEST(MainWindowDefinition, EveryControlHasItsOwnName) {
    // insert().second is false on a repeated name, which fails with that name in UTF-8.
    std::set<std::u8string_view> names;
    for (const rt::ControlDef& c : forms::k软件主界面.controls) {
        EXPECT_TRUE(names.insert(c.name).second) << rt::toUtf8(rt::gbk(c.name)) << " is defined twice";
    }
}

// Every control of the two pages lies wholly inside its page and its group box: nothing is cut off.
TEST_F(PagesTest, NothingOnThePagesIsCutOff) {
    start();
    for (const rt::ControlDef& d : forms::k软件主界面.controls) {
        // Page 1 and page 3 of 选择夹1 are checked, plus everything inside 分组框3; all other controls
        // are skipped.
        const bool onPage = d.parent == u8"选择夹1" && (d.page == 1 || d.page == 3);
        if (!onPage && d.parent != u8"分组框3") continue;
        // The container is the real parent window, so a control inside a group box is measured
        // against the group box and not the page.
        HWND h = hwnd(d.name), container = GetParent(h);
        RECT inside, r;
        GetClientRect(container, &inside);
        GetWindowRect(h, &r);
        // The screen rectangle is turned into the container's client coordinates; the RECT is
        // passed as its two corner POINTs.
        MapWindowPoints(nullptr, container, reinterpret_cast<POINT*>(&r), 2);
        const std::string name = rt::toUtf8(rt::gbk(d.name));
        EXPECT_GE(r.left, inside.left) << name;
        EXPECT_GE(r.top, inside.top) << name;
        EXPECT_LE(r.right, inside.right) << name << " in " << inside.right << "x" << inside.bottom;
        EXPECT_LE(r.bottom, inside.bottom) << name << " in " << inside.right << "x" << inside.bottom;
    }
}

// ---- Page 1: novel settings ----

TEST_F(PagesTest, ExportWritesTheNineBoxesByteForByte) {
    start();
    // The export button and the nine boxes are on page 1, which this button shows.
    click(u8"按钮_大纲");
    struct Case {
        const char* what;
        std::vector<std::pair<std::u8string_view, std::wstring_view>> typed;  // box, keys
        std::u8string_view file;  // GBK on the disk
    };
    const Case cases[] = {
        {"all empty", {},
         u8"小说名称:\r\n小说类型：\r\n小说风格：\r\n所在年代：\r\n地理环境：\r\n小说简介：\r\n\r\n"
         u8"小说起因、经过和结果设定：\r\n起因：\r\n经过：\r\n结果："},
        {"title only", {{u8"小说名称", L"abc"}},
         u8"小说名称:abc\r\n小说类型：\r\n小说风格：\r\n所在年代：\r\n地理环境：\r\n小说简介：\r\n\r\n"
         u8"小说起因、经过和结果设定：\r\n起因：\r\n经过：\r\n结果："},
        {"a two-line synopsis typed with Enter", {{u8"小说简介", L"a\nb"}},
         u8"小说名称:\r\n小说类型：\r\n小说风格：\r\n所在年代：\r\n地理环境：\r\n小说简介：a\r\nb\r\n\r\n"
         u8"小说起因、经过和结果设定：\r\n起因：\r\n经过：\r\n结果："},
        {"every box, blanks kept",
         {{u8"小说名称", L"长夜 "}, {u8"小说类型", L"玄幻"}, {u8"小说风格", L" 冷峻"}, {u8"所在年代", L"架空"},
          {u8"地理环境", L"江南\n水乡"}, {u8"小说简介", L"一句话"}, {u8"起因", L"一封信"}, {u8"经过", L"\n"},
          {u8"结果", L"归来\n"}},
         u8"小说名称:长夜 \r\n小说类型：玄幻\r\n小说风格： 冷峻\r\n所在年代：架空\r\n地理环境：江南\r\n水乡\r\n"
         u8"小说简介：一句话\r\n\r\n小说起因、经过和结果设定：\r\n起因：一封信\r\n经过：\r\n\r\n结果：归来\r\n"},
        {"characters GBK lacks, kept in GB18030's four bytes", {{u8"小说名称", L"\U00020BB7\uD55C"}, {u8"结果", L"\U0001F600"}},
         u8"小说名称:𠮷한\r\n小说类型：\r\n小说风格：\r\n所在年代：\r\n地理环境：\r\n小说简介：\r\n\r\n"
         u8"小说起因、经过和结果设定：\r\n起因：\r\n经过：\r\n结果：😀"},
    };
    for (const auto& c : cases) {
        // Every box is emptied before each case, so nothing typed in one case reaches the next
        // case's file.
        for (auto box : kSettingsBoxes) main().control(box).setText("");
        for (const auto& [box, keys] : c.typed) {
            SetFocus(hwnd(box));
            type(hwnd(box), keys);
        }
        boxes.clear();
        click(u8"按钮_导出");
        // The file's shape, traced through the cases: the title line has an ASCII colon and the
        // others a full-width one, the synopsis is followed by one empty line and a heading line,
        // the last line has no line break, and Enter typed in a box becomes CRLF, so "a\nb" in
        // 小说简介 is written "a\r\nb".
        EXPECT_EQ(readBytes(exportFile()), gbk(c.file)) << c.what;
        // No '?' anywhere: characters GBK lacks must not be replaced by a question mark; the
        // GB18030 case expects their four-byte forms instead.
        EXPECT_EQ(readBytes(exportFile()).find('?'), std::string::npos) << c.what;
        ASSERT_EQ(boxes.boxes().size(), 1u) << c.what;
        EXPECT_EQ(boxes.boxes()[0].text, kExported) << c.what;
        // The box is expected to carry the caption 信息： and, as checked next, no icon.
        EXPECT_EQ(boxes.boxes()[0].caption, L"信息：") << c.what << ": the default caption";
        EXPECT_FALSE(boxes.boxes()[0].icon) << c.what;
        // Nothing beside it: the temporary file of the write is gone.
        std::vector<std::wstring> files;
        // The folder must hold only the export file, so whatever was written on the way to it is
        // gone.
        for (const auto& e : fs::directory_iterator(dir.path() / L"小说大纲")) files.push_back(e.path().filename().wstring());
        EXPECT_EQ(files, std::vector<std::wstring>{L"小说设定.txt"}) << c.what;
    }
}

TEST_F(PagesTest, ExportingAgainReplacesTheWholeFile) {
    start();
    click(u8"按钮_大纲");
    // The first text is longer and has two lines, so any bytes left over from the first export
    // would show after the short second one.
    main().control(u8"小说简介").setText(gbk(u8"第一次写的简介，比第二次长得多。\r\n还有第二行。"));
    click(u8"按钮_导出");
    main().control(u8"小说简介").setText(gbk(u8"短"));
    click(u8"按钮_导出");
    EXPECT_EQ(readBytes(exportFile()),
              gbk(u8"小说名称:\r\n小说类型：\r\n小说风格：\r\n所在年代：\r\n地理环境：\r\n小说简介：短\r\n\r\n"
                  u8"小说起因、经过和结果设定：\r\n起因：\r\n经过：\r\n结果："));
    // Two exports, two success boxes.
    EXPECT_EQ(boxes.boxes().size(), 2u);
}

TEST_F(PagesTest, AFailedExportWarnsWhatToDoAndNeverClaimsSuccess) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& folder, const fs::path& file)> spoil;
        std::u8string_view says;  // part of the warning
        std::string fileAfter;    // "" when there is none
    };
    // Shared with the third case's spoiler, which opens it, and closed right after that case's
    // export.
    HANDLE held = INVALID_HANDLE_VALUE;
    // A read-only file is not among them: Wine replaces it where Windows refuses.
    const Case cases[] = {
        {"the folder 小说大纲 was deleted", [](const fs::path& folder, const fs::path&) { fs::remove_all(folder); },
         u8"“小说大纲”文件夹不见了", ""},
        {"a folder stands where the file goes", [](const fs::path&, const fs::path& file) { fs::create_directory(file); },
         u8"无法写入小说设定.txt", ""},
        {"another program holds the file without sharing",
         [&held](const fs::path&, const fs::path& file) {
             // The file is created with "old" first, then opened with share mode 0, so while this
             // handle lives, any other open of it fails.
             std::ofstream(file, std::ios::binary) << "old";
             held = CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
         },
         u8"正被别的程序打开", "old"},
    };
    for (const auto& c : cases) {
        // A fresh folder for each case, since each spoiler breaks the outline folder or its file.
        TempProgramDir folder(L"penloom-export");
        start(folder);
        click(u8"按钮_大纲");
        main().control(u8"小说名称").setText("abc");
        const fs::path outline = folder.path() / L"小说大纲", file = outline / L"小说设定.txt";
        c.spoil(outline, file);
        click(u8"按钮_导出");
        // Released right after the export, so the file can be read and the folder removed at the
        // end of the iteration.
        if (held != INVALID_HANDLE_VALUE) CloseHandle(std::exchange(held, INVALID_HANDLE_VALUE));
        ASSERT_EQ(boxes.boxes().size(), 1u) << c.what;
        const auto& box = boxes.boxes()[0];
        EXPECT_EQ(box.caption, L"警告") << c.what;
        EXPECT_TRUE(box.icon) << c.what << ": an exclamation";
        EXPECT_NE(box.text, kExported) << c.what;
        // The warning must name the cause, the full path of the file, and carry both 再导出一次 and
        // 仍然保留.
        for (const std::wstring& part : {wide(c.says), file.wstring(), std::wstring(L"再导出一次"), std::wstring(L"仍然保留")}) {
            EXPECT_NE(box.text.find(part), std::wstring::npos) << c.what << ": says " << rt::toUtf8(rt::fromWide(part));
        }
        // The first two cases leave no regular file at the path; the held file keeps its "old"
        // bytes.
        if (c.fileAfter.empty()) EXPECT_FALSE(fs::is_regular_file(file)) << c.what;
        else EXPECT_EQ(readBytes(file), c.fileAfter) << c.what << ": what stood there is left alone";
        EXPECT_EQ(text(u8"小说名称"), "abc") << c.what << ": the form keeps what was typed";
        // The app is released inside the loop, before its folder is deleted at the end of the
        // iteration.
        app.reset();
    }
}

TEST_F(PagesTest, AFolderMadeAgainAfterAFailureTakesTheNextExport) {
    start();
    click(u8"按钮_大纲");
    main().control(u8"小说名称").setText("abc");
    // The outline folder is removed so the first export fails with a warning.
    fs::remove_all(dir.path() / L"小说大纲");
    click(u8"按钮_导出");
    // Made again before the second export, which must then succeed: the earlier failure is not
    // remembered.
    fs::create_directory(dir.path() / L"小说大纲");
    click(u8"按钮_导出");
    ASSERT_EQ(boxes.boxes().size(), 2u);
    EXPECT_EQ(boxes.boxes()[0].caption, L"警告");
    EXPECT_EQ(boxes.boxes()[1].text, kExported);
    // 12 bytes: four GBK characters of two bytes each, the colon, and "abc".
    EXPECT_EQ(readBytes(exportFile()).substr(0, 12), gbk(u8"小说名称:abc"));
}

TEST_F(PagesTest, TypedValuesStayWhenLeavingThePageMidTypingAndComingBack) {
    start();
    click(u8"按钮_大纲");
    SetFocus(hwnd(u8"小说简介"));
    type(hwnd(u8"小说简介"), L"上半句");
    // Every other page is visited, then page 1 again, with the typing left half done.
    for (auto button : {u8"按钮_码字", u8"按钮_音乐", u8"按钮_搜索", u8"按钮_帮助", u8"按钮_大纲"}) click(button);
    EXPECT_EQ(main().control(u8"选择夹1").currentPage(), 1);
    SetFocus(hwnd(u8"小说简介"));
    // Removes any selection, so the second half is added to the text and replaces none of it.
    SendMessageW(hwnd(u8"小说简介"), EM_SETSEL, static_cast<WPARAM>(-1), -1);
    type(hwnd(u8"小说简介"), L"，下半句");
    SetFocus(hwnd(u8"小说名称"));
    type(hwnd(u8"小说名称"), L"长夜");
    EXPECT_EQ(text(u8"小说简介"), gbk(u8"上半句，下半句"));
    EXPECT_EQ(text(u8"小说名称"), gbk(u8"长夜"));
    click(u8"按钮_导出");
    const std::string file = readBytes(exportFile());
    // 13 bytes: four two-byte characters, the colon, and 长夜 in four bytes.
    EXPECT_EQ(file.substr(0, 13), gbk(u8"小说名称:长夜"));
    EXPECT_NE(file.find(gbk(u8"小说简介：上半句，下半句\r\n")), std::string::npos);
}

TEST_F(PagesTest, AVeryLongSynopsisIsExportedWhole) {
    start();
    click(u8"按钮_大纲");
    std::string synopsis;
    while (synopsis.size() < 400000) synopsis += gbk(u8"她推开门，外面是一整片没有尽头的雪原。\r\n");
    main().control(u8"小说简介").setText(synopsis);
    click(u8"按钮_导出");
    const std::string file = readBytes(exportFile());
    const std::string before = gbk(u8"\r\n小说简介："), after = gbk(u8"\r\n\r\n小说起因、经过和结果设定：");
    const std::size_t at = file.find(before);
    ASSERT_NE(at, std::string::npos);
    // The synopsis must come out whole and be followed at once by the heading lines, so nothing is
    // cut or added at either end.
    EXPECT_EQ(file.substr(at + before.size(), synopsis.size()), synopsis);
    EXPECT_EQ(file.substr(at + before.size() + synopsis.size(), after.size()), after);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, kExported);
}

TEST_F(PagesTest, WhatIsTypedWhileTheConfirmationIsOpenGoesIntoTheNextExport) {
    start();
    click(u8"按钮_大纲");
    main().control(u8"小说名称").setText("first");
    // The author switches pages and back and edits the title before answering the box.
    boxes.whileOpen = [&] {
        click(u8"按钮_搜索");
        click(u8"按钮_大纲");
        main().control(u8"小说名称").setText("second");
    };
    click(u8"按钮_导出");
    // The file holds what the box held when 导出 was clicked, "first"; 14 bytes are the title label
    // and "first".
    EXPECT_EQ(readBytes(exportFile()).substr(0, 14), gbk(u8"小说名称:first"));
    EXPECT_EQ(text(u8"小说名称"), "second");
    click(u8"按钮_导出");
    // The next export takes what was typed while the box was open; 15 bytes for "second".
    EXPECT_EQ(readBytes(exportFile()).substr(0, 15), gbk(u8"小说名称:second"));
    EXPECT_EQ(boxes.boxes().size(), 2u);
}

TEST_F(PagesTest, AProgramFolderNamedOutsideGbkStillExports) {
    // The folder's name has characters GBK cannot encode, and the export must still land inside
    // it.
    TempProgramDir folder(L"penloom-한글");
    start(folder);
    click(u8"按钮_大纲");
    main().control(u8"小说名称").setText("abc");
    click(u8"按钮_导出");
    EXPECT_EQ(readBytes(folder.path() / L"小说大纲" / L"小说设定.txt").substr(0, 12), gbk(u8"小说名称:abc"));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, kExported);
}

// ---- Page 3: the research browser ----

TEST_F(PagesTest, BrowserStartsOnTheForumBoardWithThePlaceholderInTheBox) {
    start();
    // With no Penloom.ini, the browser opens on the built-in forum page.
    EXPECT_EQ(browserAddress(), "http://bbs.inkhall.example/forum.php?mod=forumdisplay&fid=66");
    // Before the box ever has the focus, its text is the placeholder itself.
    EXPECT_EQ(text(u8"地址框"), gbk(kPlaceholder));
    click(u8"按钮_搜索");
    // 按钮_搜索 shows page 3.
    EXPECT_EQ(main().control(u8"选择夹1").currentPage(), 3);
    EXPECT_TRUE(IsWindowVisible(hwnd(u8"浏览器")));
}

TEST_F(PagesTest, ThePlaceholderGoesOnFocusAndComesBackWhenTheBoxIsLeftEmpty) {
    start();
    click(u8"按钮_搜索");
    HWND box = hwnd(u8"地址框");
    struct Step {
        const char* what;
        std::function<void()> act;
        std::u8string_view shows;
    };
    const Step steps[] = {
        {"click into the box", [&] { SetFocus(box); }, u8""},
        {"leave it empty", [&] { SetFocus(hwnd(u8"打开网址")); }, kPlaceholder},
        {"type abc", [&] { SetFocus(box); type(box, L"abc"); }, u8"abc"},
        {"leave abc", [&] { SetFocus(hwnd(u8"百度搜索")); }, u8"abc"},
        {"come back to abc", [&] { SetFocus(box); }, u8"abc"},
        {"blanks only", [&] { main().control(u8"地址框").setText("  "); SetFocus(hwnd(u8"打开网址")); }, u8"  "},
        {"type the placeholder itself", [&] {
             SetFocus(box);
             main().control(u8"地址框").setText("");
             type(box, wide(kPlaceholder));
         }, kPlaceholder},
        {"leave it", [&] { SetFocus(hwnd(u8"打开网址")); }, kPlaceholder},
        {"focus it again: emptied like the placeholder", [&] { SetFocus(box); }, u8""},
        {"leave the page with the box empty", [&] { click(u8"按钮_大纲"); }, kPlaceholder},
    };
    for (const auto& s : steps) {
        s.act();
        EXPECT_EQ(text(u8"地址框"), gbk(s.shows)) << s.what;
    }
}

TEST_F(PagesTest, EnterOpensTheTypedAddressOnKeyUpOnly) {
    start();
    click(u8"按钮_搜索");
    HWND box = hwnd(u8"地址框");
    SetFocus(box);
    type(box, L"www.example.com/a?b=1");
    // The address before any Enter; the first two steps must leave it unchanged.
    const std::string start = browserAddress();
    struct Step {
        const char* what;
        UINT msg;
        WPARAM key;
        std::string address;
    };
    const Step steps[] = {
        {"Enter pressed", WM_KEYDOWN, VK_RETURN, start},
        {"another key released", WM_KEYUP, 'A', start},
        {"Enter released", WM_KEYUP, VK_RETURN, "http://www.example.com/a?b=1"},
    };
    for (const auto& s : steps) {
        // Key-ups get the released-key lParam bits, key-downs a plain repeat count of 1.
        SendMessageW(box, s.msg, s.key, s.msg == WM_KEYUP ? static_cast<LPARAM>(0xC0000001u) : 1);
        EXPECT_EQ(browserAddress(), s.address) << s.what;
        EXPECT_EQ(text(u8"地址框"), "www.example.com/a?b=1") << s.what << ": the box is never written";
    }
    // The whole key as a keyboard gives it leaves the box as it was: no character of Enter goes in.
    type(box, L"\n");
    EXPECT_EQ(text(u8"地址框"), "www.example.com/a?b=1");
}

TEST_F(PagesTest, TheUntouchedPlaceholderIsOpenedAsAnAddress) {
    start();
    click(u8"按钮_搜索");
    const std::string placeholder = "http://" + gbk(kPlaceholder);
    click(u8"打开网址");
    EXPECT_EQ(browserAddress(), placeholder) << "打开网址";
    // Leaving the placeholder address first, so the Enter check below sees a navigation of its
    // own.
    rt::WebView(main().control(u8"浏览器").hwnd()).navigate(std::string("about:blank"));
    // An Enter pressed and released in the box without its ever having the focus (a keystroke sent to it).
    SendMessageW(hwnd(u8"地址框"), WM_KEYDOWN, VK_RETURN, 0x001C0001);
    SendMessageW(hwnd(u8"地址框"), WM_KEYUP, VK_RETURN, static_cast<LPARAM>(0xC01C0001u));
    EXPECT_EQ(browserAddress(), placeholder) << "Enter";
}

TEST_F(PagesTest, SearchesAppendTheTextAsItIs) {
    start();
    click(u8"按钮_搜索");
    struct Case {
        std::u8string_view button;
        std::wstring_view typed;  // empty: the box is clicked into and left empty
        std::u8string_view address;
    };
    // The text is appended unencoded: a&b keeps its ampersand, and in a b%20c both the blank and
    // the %20 stay as typed.
    const Case cases[] = {
        {u8"百度搜索", L"a&b", u8"http://www.baidu.com/baidu?word=a&b"},
        {u8"谷歌搜索", L"a&b", u8"http://www.google.com.hk/search?q=a&b"},
        {u8"百度百科", L"a&b", u8"http://baike.baidu.com/search/word?word=a&b&pic=1&sug=1&enc=GBK"},
        {u8"百度搜索", L"长城", u8"http://www.baidu.com/baidu?word=长城"},
        {u8"谷歌搜索", L"长城", u8"http://www.google.com.hk/search?q=长城"},
        {u8"百度百科", L"长城", u8"http://baike.baidu.com/search/word?word=长城&pic=1&sug=1&enc=GBK"},
        {u8"谷歌搜索", L"a b%20c", u8"http://www.google.com.hk/search?q=a b%20c"},
        // An empty box loses the focus to the button first and gets its placeholder back.
        {u8"百度搜索", L"", u8"http://www.baidu.com/baidu?word=输入网址或者指定关键词"},
        {u8"百度百科", L"", u8"http://baike.baidu.com/search/word?word=输入网址或者指定关键词&pic=1&sug=1&enc=GBK"},
    };
    HWND box = hwnd(u8"地址框");
    for (const auto& c : cases) {
        SetFocus(box);
        // Focus first, then empty, so the placeholder removed on focus cannot come back before the
        // typing.
        main().control(u8"地址框").setText("");
        type(box, c.typed);
        // A mouse click rather than BM_CLICK, so the button takes the focus and the box loses it
        // first; in the empty cases that is what puts the placeholder back before the search reads
        // the box.
        mouseClick(hwnd(c.button));
        const std::string what = rt::toUtf8(gbk(c.button)) + " " + rt::toUtf8(rt::fromWide(c.typed));
        EXPECT_EQ(browserAddress(), gbk(c.address)) << what;
        // The box keeps the typed text, or shows the placeholder when nothing was typed.
        EXPECT_EQ(text(u8"地址框"), c.typed.empty() ? gbk(kPlaceholder) : rt::fromWide(c.typed)) << what;
        EXPECT_EQ(GetFocus(), hwnd(c.button)) << what << ": the button took the focus";
    }
}

TEST_F(PagesTest, SiteButtonsOpenTheirSitesAndLeaveTheBoxAlone) {
    start();
    click(u8"按钮_搜索");
    struct Case {
        std::u8string_view button;
        std::u8string_view box;
        std::u8string_view address;
    };
    const Case cases[] = {
        {u8"素材", kPlaceholder, u8"http://www.baidu.com/s?wd=作家素材网"},
        {u8"封面", kPlaceholder, u8"http://www.baidu.com/s?wd=墨星封面网"},
        {u8"素材", u8"abc", u8"http://www.baidu.com/s?wd=作家素材网"},
        {u8"封面", u8"长城", u8"http://www.baidu.com/s?wd=墨星封面网"},
    };
    for (const auto& c : cases) {
        // Set without focusing the box, so the placeholder cases really hold the placeholder.
        main().control(u8"地址框").setText(gbk(c.box));
        mouseClick(hwnd(c.button));
        // The site buttons open fixed searches and ignore whatever the box holds.
        EXPECT_EQ(browserAddress(), gbk(c.address)) << rt::toUtf8(gbk(c.button));
        EXPECT_EQ(text(u8"地址框"), gbk(c.box)) << rt::toUtf8(gbk(c.button));
        EXPECT_EQ(GetFocus(), hwnd(c.button));
    }
}

TEST_F(PagesTest, PenloomIniHostsShowInEveryAddressOfThePage) {
    start("[web]\r\n"
          "forum=http://bbs.example.org/\r\n"
          "baidu=http://search.example.org/\r\n"
          "google=https://g.example.net\r\n"
          "baike=http://wiki.example.org\r\n"
          "material=material.example.org\r\n"
          "cover=http://cover.example.org/home\r\n");
    EXPECT_EQ(browserAddress(), "http://bbs.example.org/forum.php?mod=forumdisplay&fid=66") << "the start page";
    click(u8"按钮_搜索");
    main().control(u8"地址框").setText(gbk(u8"长城"));
    struct Case {
        std::u8string_view button;
        std::u8string_view address;
    };
    const Case cases[] = {
        {u8"百度搜索", u8"http://search.example.org/baidu?word=长城"},
        {u8"谷歌搜索", u8"https://g.example.net/search?q=长城"},
        {u8"百度百科", u8"http://wiki.example.org/search/word?word=长城&pic=1&sug=1&enc=GBK"},
        {u8"素材", u8"http://material.example.org"},
        {u8"封面", u8"http://cover.example.org/home"},
    };
    for (const auto& c : cases) {
        click(c.button);
        EXPECT_EQ(browserAddress(), gbk(c.address)) << rt::toUtf8(gbk(c.button));
    }
}

TEST_F(PagesTest, AMalformedPenloomIniLeavesTheBuiltInAddresses) {
    // Each line is malformed in its own way: forum before any section, a line without '=', an
    // empty cover, and a baidu address with a blank. Every address stays built-in.
    start("forum=http://outside.example/\r\n[web]\r\nforum http://no-equals.example\r\ncover=\r\nbaidu=http://a b\r\n");
    EXPECT_EQ(browserAddress(), "http://bbs.inkhall.example/forum.php?mod=forumdisplay&fid=66");
    click(u8"按钮_搜索");
    main().control(u8"地址框").setText("x");
    click(u8"百度搜索");
    EXPECT_EQ(browserAddress(), "http://www.baidu.com/baidu?word=x");
    click(u8"封面");
    EXPECT_EQ(browserAddress(), gbk(u8"http://www.baidu.com/s?wd=墨星封面网"));
}

}  // namespace
