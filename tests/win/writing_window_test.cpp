// The writing window on real windows driven by window messages: chapters kept in step with the store,
// the editor aids, layout, menus and the common dialogs.
#include <windows.h>

#include <commctrl.h>
#include <dlgs.h>

#include <algorithm>
#include <fstream>
#include <optional>

#include <gtest/gtest.h>

#include "app/shell/penloom.hpp"
#include "app/store/chapter_store.hpp"
#include "app/store/store_file.hpp"
#include "app/writing/writing_logic.hpp"
#include "app/writing/writing_window.hpp"
#include "runtime/datetime.hpp"
#include "runtime/text.hpp"
#include "runtime/win/services.hpp"
#include "runtime/win/webview.hpp"
#include "support.hpp"
#include "writing_fixture.hpp"

using namespace testing_win;
using rt::gbk;

namespace {

// The colour dialog's red, green and blue boxes (documented as COLOR_RED and so on).
constexpr int kRedEdit = 706, kGreenEdit = 707, kBlueEdit = 708;

// Records, in order, the non-empty text settings and the size changes every window of this thread receives.
class EditWatch {
public:
    // WH_CALLWNDPROC for this thread only sees each message sent to any of the thread's windows
    // before its window procedure; the static current_ lets the static hook reach this object, so
    // only one watch may live at a time.
    EditWatch() {
        current_ = this;
        hook_ = SetWindowsHookExW(WH_CALLWNDPROC, hook, nullptr, GetCurrentThreadId());
    }
    ~EditWatch() {
        UnhookWindowsHookEx(hook_);
        current_ = nullptr;
    }
    // The events recorded for one window, in the order they were sent.
    std::vector<std::string> of(HWND h) const {
        std::vector<std::string> out;
        for (const auto& [to, what] : events_)
            if (to == h) out.push_back(what);
        return out;
    }

private:
    // A WM_SETTEXT counts only when its text is non-empty, so clearing a box is not recorded;
    // every message is passed on with CallNextHookEx.
    static LRESULT CALLBACK hook(int code, WPARAM wp, LPARAM lp) {
        const auto* m = reinterpret_cast<CWPSTRUCT*>(lp);
        if (code == HC_ACTION && current_) {
            if (m->message == WM_SETTEXT && m->lParam && *reinterpret_cast<const wchar_t*>(m->lParam))
                current_->events_.emplace_back(m->hwnd, "text");
            if (m->message == WM_SIZE) current_->events_.emplace_back(m->hwnd, "size");
        }
        return CallNextHookEx(nullptr, code, wp, lp);
    }
    static inline EditWatch* current_ = nullptr;
    HHOOK hook_ = nullptr;
    std::vector<std::pair<HWND, std::string>> events_;
};

// Dispatches whatever is queued, translating keys into characters as the message loop does.
void drain() {
    // Returns as soon as the queue is empty and never waits. TranslateMessage posts the WM_CHAR a
    // key-down makes, and the same loop dispatches it before returning.
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

RECT rectInParent(HWND h) {
    RECT r{};
    GetWindowRect(h, &r);
    MapWindowPoints(nullptr, GetParent(h), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

LOGFONTW fontOf(HWND h) {
    LOGFONTW lf{};
    // WM_GETFONT gives the control's HFONT, which GetObjectW copies into a LOGFONTW for the font
    // checks.
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0)), sizeof lf, &lf);
    return lf;
}

class WritingWindowTest : public WritingWindowFixture {
protected:
    void SetUp() override {
        WritingWindowFixture::SetUp();
        // Every test starts with a responder answering message boxes; a test that drives a dialog
        // or box itself resets it first.
        boxes.emplace();
    }

    // A fresh program folder state for one more case in the same test.
    void reopenWith(const std::vector<Chapter>& chapters) {
        // The app goes first so the window and store let go of their files before the data folder
        // is removed and a blank store put back; each case of a loop then starts from the same
        // seeded state.
        app.reset();
        fs::remove_all(dir.path() / L"小说数据");
        dir.installBlankStore();
        seed(chapters);
        open();
    }

    // A key as the keyboard delivers it: down and up through the queue, translated, with these keys held.
    void press(std::u8string_view name, UINT vk, const std::vector<int>& held = {}) {
        BYTE state[256] = {};
        for (int k : held) state[k] = 0x80;
        SetKeyboardState(state);
        // The character the down key makes is handled before the key comes up, as with a real keyboard.
        PostMessageW(h(name), WM_KEYDOWN, vk, 1);
        drain();
        PostMessageW(h(name), WM_KEYUP, vk, 0xC0000001);
        drain();
        BYTE none[256] = {};
        SetKeyboardState(none);
    }
    void caretAt(std::u8string_view name, int pos) { SendMessageW(h(name), EM_SETSEL, pos, pos); }
    std::pair<int, int> selection(std::u8string_view name) {
        DWORD s = 0, e = 0;
        SendMessageW(h(name), EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
        return {static_cast<int>(s), static_cast<int>(e)};
    }
    std::string chapterFile(const std::wstring& name) { return readBytes(dir.path() / L"小说文件" / name); }
    std::vector<std::wstring> chapterFiles() {
        std::vector<std::wstring> out;
        // Sorted so tests can compare the listing with an expected vector.
        for (const auto& e : fs::directory_iterator(dir.path() / L"小说文件")) out.push_back(e.path().filename().wstring());
        std::sort(out.begin(), out.end());
        return out;
    }
    // Leaves the maximised state and gives the window this outer size.
    void resize(int width, int height) {
        w().setState(0);
        // The size is given in physical pixels, not scaled; outerWidth converts back to design
        // pixels with MulDiv(px, 96, dpi).
        SetWindowPos(w().hwnd(), nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    int outerWidth() {
        RECT r{};
        GetWindowRect(w().hwnd(), &r);
        return MulDiv(r.right - r.left, 96, w().dpi());
    }
    // Drags the splitter so that its left would land on this design position.
    void dragSplitter(int target) {
        HWND s = h(u8"分隔条1");
        // from is the splitter's current left in physical pixels; the move goes to grab plus the
        // physical distance to the target, in the splitter's own coordinates, and the short cast
        // keeps a leftward, negative x packed right in MAKELPARAM. At 96 DPI, from 117 to 300:
        // down at x 3, move to x 186.
        const int from = rectInParent(s).left;
        const int grab = w().scale(3), y = w().scale(40);
        SendMessageW(s, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(grab, y));
        SendMessageW(s, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(static_cast<short>(grab + w().scale(target) - from), y));
        SendMessageW(s, WM_LBUTTONUP, 0, MAKELPARAM(grab, y));
    }

    std::optional<MessageBoxResponder> boxes;
};

// ---------------------------------------------------------------- window and start state

TEST_F(WritingWindowTest, OpensMaximisedWithTitleBarOnlyAndTheDesignedControls) {
    open();
    // state() 3 is the maximised state here; setState(0) in resize leaves it, and the minimise
    // button makes it 2.
    EXPECT_EQ(w().state(), 3);
    EXPECT_EQ(windowText(w().hwnd()), L"码字窗口");
    const LONG style = GetWindowLongW(w().hwnd(), GWL_STYLE);
    EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
    EXPECT_TRUE(style & WS_THICKFRAME);
    EXPECT_FALSE(style & (WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
    EXPECT_EQ(GetMenu(w().hwnd()), nullptr) << "the menus are popups only";

    struct Place {
        std::u8string_view name;
        int x, y, w, h;
        const wchar_t* text;
    };
    // Controls the layout never moves, at their design places (group box children relative to it).
    const Place places[] = {
        {u8"透明标签7", 8, 10, 72, 16, L"章节名称："}, {u8"名称", 3, 33, 109, 24, L""},
        {u8"新增章节", 6, 62, 50, 24, L"新章"},       {u8"删除选中", 63, 62, 53, 24, L"删除"},
        {u8"透明标签8", 141, 9, 72, 16, L"章节内容："}, {u8"透明标签1", 664, 12, 56, 16, L"本章字数："},
        {u8"透明标签2", 719, 12, 73, 16, L"0"},       {u8"字体设置", 24, 32, 112, 24, L"字体设置"},
        {u8"标签1", 24, 113, 64, 16, L"背景颜色："},    {u8"背景颜色", 96, 111, 48, 24, nullptr},
        {u8"标签2", 24, 169, 64, 16, L"文本颜色："},    {u8"文本颜色", 98, 167, 48, 24, nullptr},
    };
    // Design places compared after scaling by the DPI; a null text leaves the colour pickers' text
    // unchecked.
    for (const auto& p : places) {
        const RECT r = rectInParent(h(p.name));
        const std::string what = rt::toUtf8(gbk(p.name));
        EXPECT_EQ(r.left, w().scale(p.x)) << what;
        EXPECT_EQ(r.top, w().scale(p.y)) << what;
        EXPECT_EQ(r.right - r.left, w().scale(p.w)) << what;
        EXPECT_EQ(r.bottom - r.top, w().scale(p.h)) << what;
        if (p.text) {
            EXPECT_EQ(text(p.name), p.text) << what;
        }
    }
    EXPECT_EQ(text(u8"分组框1"), L"字体、文本颜色设置");
    EXPECT_EQ(w().control(u8"背景颜色").colour(), RGB(255, 255, 255));
    EXPECT_EQ(w().control(u8"文本颜色").colour(), RGB(0, 0, 0));
    EXPECT_FALSE(w().control(u8"章节目录").visible());
    EXPECT_EQ(w().menuItemText(u8"章节目录查看"), gbk(u8"章节目录查看"));
    EXPECT_TRUE(w().menuItemChecked(u8"自动保存内容"));
    EXPECT_EQ(w().control(u8"现行时间").timerPeriod(), 0) << "stopped by this test";

    const LOGFONTW editor = fontOf(h(u8"内容"));
    EXPECT_EQ(std::wstring(editor.lfFaceName), L"宋体");
    // A 16 design pixel character height as a negative lfHeight scaled to the DPI: -24 at 144 DPI.
    EXPECT_EQ(editor.lfHeight, -MulDiv(16, w().dpi(), 96));
    EXPECT_EQ(editor.lfWeight, FW_NORMAL);
    EXPECT_EQ(editor.lfCharSet, GB2312_CHARSET);
    EXPECT_NE(std::wstring(fontOf(h(u8"名称")).lfFaceName), L"宋体") << "the name box keeps the toolkit's font";
    const LONG editStyle = GetWindowLongW(h(u8"内容"), GWL_STYLE);
    EXPECT_TRUE(editStyle & ES_MULTILINE);
    EXPECT_TRUE(editStyle & ES_WANTRETURN);
    EXPECT_TRUE(editStyle & WS_VSCROLL);
    EXPECT_FALSE(editStyle & ES_NOHIDESEL);
}

TEST_F(WritingWindowTest, OpeningSetsTheChaptersTextOnceAndOnlyAfterTheEditorHasItsFinalSize) {
    // Wine's editor wraps the whole text at every setting and every change of width: seconds for a long chapter.
    seed({ch(u8"第一章", u8"夜色如墨，城南的老槐树下只剩一盏昏黄的灯。")});
    EditWatch watch;
    open();
    drain();
    // Only 内容's events count: the last must be its one non-empty text setting, with every size
    // change before it.
    const auto events = watch.of(h(u8"内容"));
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "text") << "the editor was resized after its text was set";
    EXPECT_EQ(std::count(events.begin(), events.end(), "text"), 1);
    EXPECT_EQ(text(u8"内容"), L"夜色如墨，城南的老槐树下只剩一盏昏黄的灯。");
}

TEST_F(WritingWindowTest, ShippedStoreShowsOneBlankSelectedChapterThatTypingRetitles) {
    open();
    // The shipped store holds one blank record, listed as an empty item and selected.
    EXPECT_EQ(items(), std::vector<std::wstring>{L""});
    EXPECT_EQ(selected(), 0);
    EXPECT_EQ(text(u8"内容"), L"");
    EXPECT_EQ(text(u8"名称"), L"");
    type(u8"名称", L"第一章");
    type(u8"内容", L"风起");
    // One save tick stores both boxes and renames the list item after the name.
    tick();
    EXPECT_EQ(items(), std::vector<std::wstring>{L"第一章"});
    EXPECT_EQ(liveRecords(), (std::vector<Chapter>{ch(u8"第一章", u8"风起")}));
}

TEST_F(WritingWindowTest, EmptyStoreGivesAnEmptyListAndNewChapterMakesTheFirstRecord) {
    seed({});
    open();
    EXPECT_TRUE(items().empty());
    EXPECT_EQ(selected(), -1);
    type(u8"名称", L"序章");
    type(u8"内容", L"  开篇");
    tick();
    EXPECT_TRUE(liveRecords().empty()) << "no record to save into";
    // With no record selected, typing has nowhere to be saved; 新增章节 then writes the typed chapter
    // only to 序章.txt and makes and selects a new blank record, with the focus in 名称.
    click(u8"新增章节");
    EXPECT_EQ(chapterFile(L"序章.txt"), gbk(u8"  开篇"));
    EXPECT_EQ(items(), std::vector<std::wstring>{L""});
    EXPECT_EQ(selected(), 0);
    EXPECT_EQ(w().control(u8"目录框").itemImage(0), 0);
    EXPECT_EQ(text(u8"内容"), L"");
    EXPECT_EQ(text(u8"名称"), L"");
    EXPECT_EQ(GetFocus(), h(u8"名称"));
    EXPECT_EQ(liveRecords(), (std::vector<Chapter>{ch(u8"", u8"")})) << "the chapter typed before went only to its file";
    EXPECT_EQ(endedWith, -1);
    EXPECT_TRUE(boxes->boxes().empty());
}

// ---------------------------------------------------------------- saving, new chapter, file names

TEST_F(WritingWindowTest, LeadingSpacesStayInTheNameAndTheFileButNotInTheListOrTheStoredText) {
    open();
    // The stored name keeps its two leading spaces while the list item drops them; the stored text
    // loses the ASCII and the full-width spaces at its start but keeps its second line's indent.
    setText(u8"名称", L"  第二章");
    setText(u8"内容", L"  　开头\r\n  次行");
    tick();
    EXPECT_EQ(items(), std::vector<std::wstring>{L"第二章"});
    EXPECT_EQ(liveRecords(), (std::vector<Chapter>{ch(u8"  第二章", u8"开头\r\n  次行")}));
    click(u8"新增章节");
    // The chapter file keeps the text exactly as typed.
    EXPECT_EQ(chapterFile(L"  第二章.txt"), gbk(u8"  　开头\r\n  次行"));
    EXPECT_EQ(liveRecords(), (std::vector<Chapter>{ch(u8"  第二章", u8"开头\r\n  次行"), ch(u8"", u8"")}));
}

TEST_F(WritingWindowTest, FirstSaveAfterLoadingWritesWhatIsShown) {
    seed({ch(u8"甲", u8"  缩进的旧文")});
    open();
    EXPECT_EQ(text(u8"内容"), L"  缩进的旧文");
    // A tick with no edit still rewrites the record, without the leading spaces shown.
    tick();
    EXPECT_EQ(liveRecords(), (std::vector<Chapter>{ch(u8"甲", u8"缩进的旧文")}));
}

TEST_F(WritingWindowTest, ADamagedTextIsNotOverwrittenByShowingIt) {
    seed({ch(u8"甲", u8"甲的正文，一段不短的文字。"), ch(u8"乙", u8"乙文")});
    // Flip a byte inside the first chapter's stored text.
    const fs::path data = dir.path() / L"小说数据" / L"DATA.edt";
    std::string bytes = readBytes(data);
    const auto at = bytes.find(gbk(u8"不短"));
    ASSERT_NE(at, std::string::npos);
    // Flips the lowest bit of the first byte of 不短 in the stored text, so the record's text reads
    // as damaged.
    bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
    std::ofstream(data, std::ios::binary | std::ios::trunc) << bytes;
    open();
    EXPECT_EQ(text(u8"内容"), L"") << "a damaged text is never shown as text";
    // A tick and a switch away and back must not store the empty editor over the damaged record.
    tick();
    choose(1);
    choose(0);
    tick();
    {
        auto& s = app->store();
        // Reads the first record's text again to see that the damage is still flagged.
        s.GoFirst();
        (void)s.ReadField(gbk(u8"内容"));
        EXPECT_TRUE(s.lastReadDamaged()) << "still there for recovery";
        EXPECT_TRUE(core::SeekLiveRecord(s, 1));
    }
    type(u8"内容", L"重写");
    tick();
    EXPECT_EQ(liveRecords()[0], ch(u8"甲", u8"重写")) << "what the author writes in its place is saved";
}

TEST_F(WritingWindowTest, EmptyNameWarnsAndWritesNothingWhileANameOfSpacesIsAccepted) {
    open();
    // With no name, 新增章节 warns once, writes no file and keeps the editor's text.
    type(u8"内容", L"正文");
    click(u8"新增章节");
    ASSERT_EQ(boxes->boxes().size(), 1u);
    EXPECT_EQ(boxes->boxes()[0].text, L"您没有输入章节名称，请输入本章名称后在进行新建章节的操作。");
    EXPECT_EQ(boxes->boxes()[0].caption, L"警告");
    EXPECT_TRUE(chapterFiles().empty());
    EXPECT_EQ(items().size(), 1u);
    EXPECT_EQ(text(u8"内容"), L"正文");

    // A name of three spaces is accepted: the file is '   .txt', and both list items show empty
    // because the list drops leading spaces.
    setText(u8"名称", L"   ");
    click(u8"新增章节");
    EXPECT_EQ(boxes->boxes().size(), 1u);
    EXPECT_EQ(chapterFile(L"   .txt"), gbk(u8"正文"));
    EXPECT_EQ(items(), (std::vector<std::wstring>{L"", L""}));
    EXPECT_EQ(selected(), 1);
    EXPECT_EQ(liveRecords(), (std::vector<Chapter>{ch(u8"   ", u8"正文"), ch(u8"", u8"")}));
}

TEST_F(WritingWindowTest, DuplicateNamesShareTheFileButKeepTheirRecords) {
    open();
    setText(u8"名称", L"同名");
    setText(u8"内容", L"一");
    click(u8"新增章节");
    setText(u8"名称", L"同名");
    setText(u8"内容", L"二");
    click(u8"新增章节");
    // The second chapter's file overwrites the first's, while each record keeps its own text.
    EXPECT_EQ(chapterFiles(), std::vector<std::wstring>{L"同名.txt"});
    EXPECT_EQ(chapterFile(L"同名.txt"), gbk(u8"二"));
    EXPECT_EQ(items(), (std::vector<std::wstring>{L"同名", L"同名", L""}));
    EXPECT_EQ(liveRecords(), (std::vector<Chapter>{ch(u8"同名", u8"一"), ch(u8"同名", u8"二"), ch(u8"", u8"")}));
}

TEST_F(WritingWindowTest, NamesWindowsRefusesBecomeSafeFileNamesInsideTheChapterFolder) {
    struct Case {
        const wchar_t* name;
        const wchar_t* file;
    };
    // Reserved characters become their full-width forms, reserved device names get a leading ＿,
    // and .txt is added even to a name already ending in it. The backslashes of ..\..\越界 are
    // replaced too, so nothing leaves 小说文件.
    const Case cases[] = {
        {L"上/下:卷", L"上／下：卷.txt"},
        {L"..\\..\\越界", L"..＼..＼越界.txt"},
        {L"问<号>|*?\"", L"问＜号＞｜＊？＂.txt"},
        {L"CON", L"＿CON.txt"},
        {L"nul.txt", L"＿nul.txt.txt"},
    };
    open();
    for (const auto& c : cases) {
        setText(u8"名称", c.name);
        setText(u8"内容", L"正文");
        click(u8"新增章节");
        EXPECT_EQ(chapterFile(c.file), gbk(u8"正文")) << rt::toUtf8(rt::fromWide(c.name));
    }
    EXPECT_EQ(chapterFiles().size(), std::size(cases)) << "nothing landed outside the folder";
    EXPECT_FALSE(fs::exists(dir.path() / L"越界.txt"));
    auto records = liveRecords();
    ASSERT_EQ(records.size(), std::size(cases) + 1);
    // The records keep the names exactly as typed; only the file names change.
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(records[i].name, rt::fromWide(cases[i].name)) << i;
}

// ---------------------------------------------------------------- selecting and deleting

TEST_F(WritingWindowTest, SelectingAChapterShowsItsRecordAndKeepsWhatWasTypedInTheOneLeft) {
    seed({ch(u8"甲", u8"甲文"), ch(u8"乙", u8"乙文")});
    open();
    EXPECT_EQ(text(u8"名称"), L"甲");
    EXPECT_EQ(text(u8"内容"), L"甲文");
    // The ！ typed at caret 2 in 甲 is saved when 乙 is chosen, and is back when 甲 is chosen again.
    caretAt(u8"内容", 2);
    type(u8"内容", L"！");
    choose(1);
    EXPECT_EQ(selected(), 1);
    EXPECT_EQ(text(u8"名称"), L"乙");
    EXPECT_EQ(text(u8"内容"), L"乙文");
    EXPECT_EQ(text(u8"透明标签2"), L"2");
    choose(0);
    EXPECT_EQ(text(u8"内容"), L"甲文！");
    EXPECT_EQ(liveRecords(), (std::vector<Chapter>{ch(u8"甲", u8"甲文！"), ch(u8"乙", u8"乙文")}));
}

TEST_F(WritingWindowTest, RecordsMarkedDeletedAtLoadAreSkippedSoItemsStayOnTheirRecords) {
    seed({ch(u8"甲", u8"一"), ch(u8"乙", u8"二", true), ch(u8"丙", u8"三")});
    open();
    EXPECT_EQ(items(), (std::vector<std::wstring>{L"甲", L"丙"}));
    // Item 1 is 丙, record 2: the deleted record 乙 has no item, and the edit lands on 丙's record.
    choose(1);
    EXPECT_EQ(text(u8"内容"), L"三");
    setText(u8"内容", L"三改");
    tick();
    EXPECT_EQ(liveRecords(), (std::vector<Chapter>{ch(u8"甲", u8"一"), ch(u8"乙", u8"二", true), ch(u8"丙", u8"三改")}));
    EXPECT_EQ(closeAndReadStore(), (std::vector<Chapter>{ch(u8"甲", u8"一"), ch(u8"丙", u8"三改")}))
        << "closing the window compacts the store";
}

TEST_F(WritingWindowTest, SelectionChangeLeavingNothingSelectedDoesNothing) {
    open();
    HWND list = h(u8"目录框");
    // LB_SETCURSEL with -1 clears the selection; the notification that follows must show no box
    // and leave endedWith at -1.
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    SendMessageW(w().hwnd(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    EXPECT_EQ(endedWith, -1);
    EXPECT_TRUE(boxes->boxes().empty());
    tick();
    EXPECT_EQ(items(), std::vector<std::wstring>{L""});
}

TEST_F(WritingWindowTest, DeleteSelectsTheItemAboveOrTheNewFirstAndMarksTheRecord) {
    const std::vector<Chapter> three{ch(u8"甲", u8"一"), ch(u8"乙", u8"二"), ch(u8"丙", u8"三")};
    struct Case {
        int remove;
        std::vector<std::wstring> left;
        int selectedAfter;
        const wchar_t* shown;
    };
    // Deleting selects the item above, or the new first when the first goes: removing 0 leaves 乙
    // selected at 0, removing 1 selects 甲, removing 2 selects 乙 at 1.
    const Case cases[] = {
        {0, {L"乙", L"丙"}, 0, L"二"},
        {1, {L"甲", L"丙"}, 0, L"一"},
        {2, {L"甲", L"乙"}, 1, L"二"},
    };
    for (const auto& c : cases) {
        reopenWith(three);
        boxes->clear();
        choose(c.remove);
        click(u8"删除选中");
        ASSERT_EQ(boxes->boxes().size(), 1u) << c.remove;
        EXPECT_EQ(boxes->boxes()[0].text, L"确认删除该章节吗，删除后可能会导致章节丢失。");
        EXPECT_EQ(boxes->boxes()[0].caption, L"警告");
        EXPECT_EQ(items(), c.left) << c.remove;
        EXPECT_EQ(selected(), c.selectedAfter) << c.remove;
        EXPECT_EQ(text(u8"内容"), c.shown) << c.remove;
        auto marked = three;
        marked[static_cast<std::size_t>(c.remove)].deleted = true;
        EXPECT_EQ(liveRecords(), marked) << c.remove;
        // The chapter now shown takes the next save, not its neighbour.
        setText(u8"内容", L"改");
        tick();
        // After compaction the record at selectedAfter is the one that took 改.
        auto records = closeAndReadStore();
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[static_cast<std::size_t>(c.selectedAfter)].text, gbk(u8"改")) << c.remove;
    }
}

TEST_F(WritingWindowTest, DeleteCancelledOrOnTheLastChapterChangesNothing) {
    seed({ch(u8"甲", u8"一"), ch(u8"乙", u8"二")});
    open();
    choose(1);
    // IDCANCEL answers the confirmation, so nothing is deleted; IDOK then deletes 乙.
    boxes->setButton(IDCANCEL);
    click(u8"删除选中");
    EXPECT_EQ(boxes->boxes().size(), 1u);
    EXPECT_EQ(items(), (std::vector<std::wstring>{L"甲", L"乙"}));
    EXPECT_EQ(selected(), 1);
    EXPECT_EQ(liveRecords(), (std::vector<Chapter>{ch(u8"甲", u8"一"), ch(u8"乙", u8"二")}));

    boxes->setButton(IDOK);
    click(u8"删除选中");
    EXPECT_EQ(items(), std::vector<std::wstring>{L"甲"});
    boxes->clear();
    click(u8"删除选中");
    EXPECT_TRUE(boxes->boxes().empty()) << "the last chapter cannot be deleted, and no message says so";
    EXPECT_EQ(items(), std::vector<std::wstring>{L"甲"});
    EXPECT_EQ(endedWith, -1);
}

TEST_F(WritingWindowTest, AskedForAgainWhileItsBoxIsOpenTheBoxComesForward) {
    seed({ch(u8"甲", u8"一"), ch(u8"乙", u8"二")});
    open();
    bringForward();  // the box is the active window's, as when the author clicks 删除
    boxes.reset();   // this test answers the box itself
    // A visible popup for the foreground to move to before the writing window is asked for.
    HWND other = CreateWindowExW(0, L"Static", L"另一个窗口", WS_POPUP | WS_VISIBLE, 0, 0, 80, 40, nullptr, nullptr, nullptr,
                                 nullptr);
    bool boxForward = false;
    DialogDriver driver([&](HWND box) {
        // The author turns to another window, then asks for the writing window again, as 开始码字 does.
        SetForegroundWindow(other);
        app->openWritingWindow();
        // Read while the box still waits for its answer.
        boxForward = GetForegroundWindow() == box;
        pressButton(box, IDCANCEL);
    });
    click(u8"删除选中");
    EXPECT_EQ(driver.seen, 1);
    EXPECT_TRUE(boxForward) << "the box waiting for an answer comes forward, not the window it holds";
    EXPECT_EQ(items(), (std::vector<std::wstring>{L"甲", L"乙"}));
    DestroyWindow(other);
}

TEST_F(WritingWindowTest, ClosingCompactsTheStore) {
    seed({ch(u8"甲", u8"一"), ch(u8"乙", u8"二"), ch(u8"丙", u8"三")});
    open();
    choose(1);
    click(u8"删除选中");
    click(u8"码字关闭");
    ASSERT_TRUE(pumpUntil([&] { return !w().alive(); }));
    EXPECT_EQ(closeAndReadStore(), (std::vector<Chapter>{ch(u8"甲", u8"一"), ch(u8"丙", u8"三")}));
}

// ---------------------------------------------------------------- editor aids

TEST_F(WritingWindowTest, CountFollowsEveryChangeOfTheText) {
    struct Case {
        const wchar_t* text;
        const wchar_t* count;
    };
    // ASCII spaces and line breaks count nothing, while a full-width space and a tab count one
    // each. 第一章 plus 风起于青萍之末。 gives 3 + 8 = 11.
    const Case cases[] = {
        {L"", L"0"},
        {L"  \r\n \r\n", L"0"},
        {L"a b", L"2"},
        {L"风起", L"2"},
        {L"　", L"1"},
        {L"\t", L"1"},
        {L"章€", L"2"},  // € is the single byte 0x80 in GBK: a lead byte with nothing after it counts once
        {L"\U0001F600\uD55C\U00020BB7", L"3"},  // four bytes each when stored: one character each
        {L"第一章\r\n    风起于青萍之末。", L"11"},
    };
    open();
    for (const auto& c : cases) {
        setText(u8"内容", c.text);
        EXPECT_EQ(text(u8"透明标签2"), c.count) << rt::toUtf8(rt::fromWide(c.text));
    }
    setText(u8"内容", L"");
    // Typed character by character, 写 字 counts 2, the space not counted.
    type(u8"内容", L"写 字");
    EXPECT_EQ(text(u8"透明标签2"), L"2");
}

TEST_F(WritingWindowTest, EditorsAreUnicodeAndTakeInputMethodText) {
    open();
    EXPECT_TRUE(IsWindowUnicode(h(u8"内容")));
    EXPECT_TRUE(IsWindowUnicode(h(u8"名称")));
    // The system turns an input method's character into WM_CHAR, possibly through the queue.
    SendMessageW(h(u8"内容"), WM_IME_CHAR, L'中', 1);
    drain();
    SendMessageW(h(u8"内容"), WM_CHAR, L'文', 1);
    SendMessageW(h(u8"名称"), WM_IME_CHAR, L'章', 1);
    drain();
    EXPECT_EQ(text(u8"内容"), L"中文");
    EXPECT_EQ(text(u8"名称"), L"章");
    EXPECT_EQ(text(u8"透明标签2"), L"2");
    tick();
    EXPECT_EQ(liveRecords(), (std::vector<Chapter>{ch(u8"章", u8"中文")}));
}

TEST_F(WritingWindowTest, EnterAddsAParagraphBreakAndIndentAtTheEnd) {
    struct Case {
        const wchar_t* before;
        int caret;
        std::vector<int> held;
        const wchar_t* after;
    };
    // Enter breaks the line at the caret, and the window then appends a line break and a
    // four-space indent at the end of the whole text: 风起云涌 with the caret at 2 becomes 风起, break,
    // 云涌, break, indent. Shift or Ctrl held changes nothing.
    const Case cases[] = {
        {L"风起", 2, {}, L"风起\r\n\r\n    "},
        {L"风起云涌", 2, {}, L"风起\r\n云涌\r\n    "},
        {L"风起", 2, {VK_SHIFT}, L"风起\r\n\r\n    "},
        {L"风起", 2, {VK_CONTROL}, L"风起\r\n\r\n    "},
    };
    open();
    for (const auto& c : cases) {
        setText(u8"内容", c.before);
        caretAt(u8"内容", c.caret);
        press(u8"内容", VK_RETURN, c.held);
        const std::wstring after = c.after;
        EXPECT_EQ(text(u8"内容"), after) << rt::toUtf8(rt::fromWide(c.before)) << " held " << c.held.size();
        const int end = static_cast<int>(after.size());
        EXPECT_EQ(selection(u8"内容"), std::make_pair(end, end)) << "the caret ends after the indent";
    }
    // The last case leaves 风起, and the breaks and indent add nothing to the count.
    EXPECT_EQ(text(u8"透明标签2"), L"2");
    // Other keys released do nothing.
    setText(u8"内容", L"风");
    caretAt(u8"内容", 1);
    press(u8"内容", VK_SPACE);
    EXPECT_EQ(text(u8"内容"), L"风 ");
}

TEST_F(WritingWindowTest, CtrlASelectsEverythingButCtrlShiftADoesNot) {
    open();
    setText(u8"内容", L"第一章的正文");
    caretAt(u8"内容", 2);
    // With Shift also held, Ctrl+A changes neither the selection nor the text.
    press(u8"内容", 'A', {VK_CONTROL, VK_SHIFT});
    EXPECT_EQ(selection(u8"内容"), std::make_pair(2, 2));
    EXPECT_EQ(text(u8"内容"), L"第一章的正文");
    press(u8"内容", 'A', {VK_CONTROL});
    // Ctrl+A alone selects all six characters, and no a is inserted.
    EXPECT_EQ(selection(u8"内容"), std::make_pair(0, 6));
    EXPECT_EQ(text(u8"内容"), L"第一章的正文");
}

TEST_F(WritingWindowTest, GainingTheFocusSelectsTheWholeTextOfBothBoxes) {
    open();
    setText(u8"名称", L"第三章");
    setText(u8"内容", L"正文");
    caretAt(u8"名称", 1);
    caretAt(u8"内容", 1);
    // The window opens with the focus in 名称 already: it has to come back to it.
    SetFocus(h(u8"目录框"));
    SetFocus(h(u8"名称"));
    EXPECT_EQ(selection(u8"名称"), std::make_pair(0, 3));
    SetFocus(h(u8"内容"));
    EXPECT_EQ(selection(u8"内容"), std::make_pair(0, 2));
}

TEST_F(WritingWindowTest, ClockLabelsReadTheClock) {
    // The labels hold the clock's values right after opening, before any tick; one 现行时间 tick
    // refreshes all four, and numbers carry no leading zeros.
    rt::setClock([] { return rt::LocalDateTime{.year = 2014, .month = 1, .day = 5, .hour = 9, .minute = 5, .second = 3}; });
    open();
    EXPECT_EQ(text(u8"日期"), L"日期：2014年1月5日") << "set once at creation";
    EXPECT_EQ(text(u8"时"), L"时：9");
    EXPECT_EQ(text(u8"分"), L"分：5");
    EXPECT_EQ(text(u8"秒"), L"秒：3");
    rt::setClock([] { return rt::LocalDateTime{.year = 2015, .month = 12, .day = 31, .hour = 23, .minute = 59, .second = 0}; });
    tick(u8"现行时间");
    EXPECT_EQ(text(u8"日期"), L"日期：2015年12月31日");
    EXPECT_EQ(text(u8"时"), L"时：23");
    EXPECT_EQ(text(u8"分"), L"分：59");
    EXPECT_EQ(text(u8"秒"), L"秒：0");
}

// ---------------------------------------------------------------- layout

TEST_F(WritingWindowTest, SizeLayoutMatchesTheThousandBySevenHundredExample) {
    open();
    resize(1000, 700);
    ASSERT_EQ(outerWidth(), 1000);
    struct Place {
        std::u8string_view name;
        int x, y, w, h;
    };
    // Design bounds at a 1000 x 700 outer size; the physical rectangles are the same values scaled
    // by the DPI. The 章节目录 viewer takes exactly the editor's place.
    const Place places[] = {
        {u8"内容", 128, 35, 691, 635},    {u8"分隔条1", 117, 24, 8, 645},   {u8"目录框", 4, 88, 111, 578},
        {u8"分组框1", 823, 40, 152, 216}, {u8"码字关闭", 940, 2, 40, 20},   {u8"码字最小化", 900, 2, 40, 20},
        {u8"日期", 840, 293, 160, 16},    {u8"时", 840, 319, 160, 16},       {u8"分", 840, 345, 160, 16},
        {u8"秒", 840, 368, 160, 16},      {u8"章节目录", 128, 35, 691, 635}, {u8"透明标签2", 719, 12, 73, 16},
    };
    for (const auto& p : places) {
        const std::string what = rt::toUtf8(gbk(p.name));
        const auto b = w().control(p.name).bounds();
        EXPECT_EQ(b.x, p.x) << what;
        EXPECT_EQ(b.y, p.y) << what;
        EXPECT_EQ(b.w, p.w) << what;
        EXPECT_EQ(b.h, p.h) << what;
        const RECT r = rectInParent(h(p.name));
        EXPECT_EQ(r.left, w().scale(p.x)) << what;
        EXPECT_EQ(r.right - r.left, w().scale(p.w)) << what;
        EXPECT_EQ(r.bottom - r.top, w().scale(p.h)) << what;
    }
}

TEST_F(WritingWindowTest, SizesOfATinyWindowAreClampedToZero) {
    open();
    resize(60, 40);
    EXPECT_TRUE(w().alive());
    // At 60 x 40 every size is clamped at 0, the editor's width and the list's height reaching it,
    // and they come back at 1000 x 700.
    for (auto name : {u8"内容", u8"目录框", u8"章节目录"}) {
        const auto b = w().control(name).bounds();
        EXPECT_EQ(b.w < 0 || b.h < 0, false) << rt::toUtf8(gbk(name));
        const RECT r = rectInParent(h(name));
        EXPECT_GE(r.right - r.left, 0);
        EXPECT_GE(r.bottom - r.top, 0);
    }
    EXPECT_EQ(w().control(u8"内容").bounds().w, 0);
    EXPECT_EQ(w().control(u8"目录框").bounds().h, 0);
    resize(1000, 700);
    EXPECT_EQ(w().control(u8"内容").bounds().w, 691) << "and it comes back";
}

TEST_F(WritingWindowTest, SplitterDragMovesTheColumnsWithinItsClamps) {
    open();
    resize(1000, 700);
    struct Case {
        int target, placed;
    };
    // Targets outside 8..980 are clamped; the list is placed - 6 wide, the name box placed - 5,
    // and the editor starts at placed + 9 with width 1000 - 189 - placed, floored at 0. For 300:
    // list 294, name 295, editor at 309 and 511 wide. 117 puts it back.
    const Case cases[] = {{300, 300}, {3, 8}, {-40, 8}, {990, 980}, {5000, 980}, {117, 117}};
    for (const auto& c : cases) {
        dragSplitter(c.target);
        EXPECT_EQ(w().control(u8"分隔条1").bounds().x, c.placed) << c.target;
        EXPECT_EQ(rectInParent(h(u8"分隔条1")).left, w().scale(c.placed)) << c.target;
        EXPECT_EQ(w().control(u8"目录框").bounds().w, c.placed - 6) << c.target;
        EXPECT_EQ(w().control(u8"名称").bounds().w, c.placed - 5) << c.target;
        EXPECT_EQ(w().control(u8"内容").bounds().x, c.placed + 9) << c.target;
        EXPECT_EQ(w().control(u8"内容").bounds().w, std::max(0, 1000 - 189 - c.placed)) << c.target;
        EXPECT_EQ(w().control(u8"章节目录").bounds().x, 128) << "the viewer does not move";
    }
    dragSplitter(300);
    resize(1000, 701);
    EXPECT_EQ(w().control(u8"内容").bounds().x, 309);
    EXPECT_EQ(w().control(u8"内容").bounds().w, 691) << "the size layout sets W - 309 whatever the splitter";
}

// ---------------------------------------------------------------- menus, viewer, minimise

TEST_F(WritingWindowTest, ViewerItemShowsTheChapterFolderAndHidesItAgain) {
    open();
    setText(u8"名称", L"第一章");
    click(u8"新增章节");
    // Sends the item's command as choosing it would; each send toggles the viewer and the item's
    // text.
    const auto choose = [&] {
        SendMessageW(w().hwnd(), WM_COMMAND, MAKEWPARAM(w().menuItemId(u8"章节目录查看"), 0), 0);
    };
    choose();
    auto& viewer = w().control(u8"章节目录");
    EXPECT_TRUE(viewer.visible());
    EXPECT_EQ(w().menuItemText(u8"章节目录查看"), gbk(u8"章节目录关闭"));
    const rt::WebView view(viewer.hwnd());
    EXPECT_EQ(view.address(), rt::fromWide((dir.path() / L"小说文件").wstring()));
    // When usesStandIn() is true the viewer holds a list view, whose single item must be the
    // chapter file just made.
    if (view.usesStandIn()) {
        HWND listing = GetDlgItem(viewer.hwnd(), rt::WebView::kListId);
        ASSERT_NE(listing, nullptr);
        wchar_t name[64] = {};
        LVITEMW item{};
        item.pszText = name;
        item.cchTextMax = 64;
        ASSERT_EQ(SendMessageW(listing, LVM_GETITEMCOUNT, 0, 0), 1);
        SendMessageW(listing, LVM_GETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&item));
        EXPECT_EQ(std::wstring(name), L"第一章.txt");
    }
    // The viewer takes the editor's size as well as its place.
    EXPECT_EQ(viewer.bounds().w, w().control(u8"内容").bounds().w);
    EXPECT_EQ(viewer.bounds().h, w().control(u8"内容").bounds().h);
    choose();
    EXPECT_FALSE(viewer.visible());
    EXPECT_EQ(w().menuItemText(u8"章节目录查看"), gbk(u8"章节目录查看"));
}

TEST_F(WritingWindowTest, RightButtonOpensTheChapterMenuOverTheWindowAndTheListMenuOverTheList) {
    seed({ch(u8"甲", u8"一"), ch(u8"乙", u8"二")});
    open();
    PopupWatch watch;
    // The popup's own loop reads these keys: the first item, chosen.
    PostMessageW(w().hwnd(), WM_KEYDOWN, VK_DOWN, 1);
    PostMessageW(w().hwnd(), WM_KEYDOWN, VK_RETURN, 1);
    // Below the clock labels, over no control.
    SendMessageW(w().hwnd(), WM_RBUTTONUP, 0, MAKELPARAM(w().scale(outerWidth() - 80), w().scale(400)));
    drain();
    ASSERT_EQ(watch.popups.size(), 1u);
    EXPECT_EQ(watch.popups[0], std::vector<std::wstring>{L"章节目录查看"});
    EXPECT_TRUE(w().control(u8"章节目录").visible());

    choose(1);
    // Over the list, two downs and Enter choose the second item, 删除章节, whose confirmation the
    // responder answers, leaving only 甲.
    PostMessageW(w().hwnd(), WM_KEYDOWN, VK_DOWN, 1);
    PostMessageW(w().hwnd(), WM_KEYDOWN, VK_DOWN, 1);
    PostMessageW(w().hwnd(), WM_KEYDOWN, VK_RETURN, 1);
    SendMessageW(h(u8"目录框"), WM_RBUTTONUP, 0, MAKELPARAM(10, 10));
    drain();
    ASSERT_EQ(watch.popups.size(), 2u);
    // Other tools append their items after these.
    ASSERT_GE(watch.popups[1].size(), 3u);
    EXPECT_EQ(std::vector<std::wstring>(watch.popups[1].begin(), watch.popups[1].begin() + 3),
              (std::vector<std::wstring>{L"新建章节", L"删除章节", L"设置今日目标…"}));
    ASSERT_EQ(boxes->boxes().size(), 1u);
    EXPECT_EQ(boxes->boxes()[0].text, L"确认删除该章节吗，删除后可能会导致章节丢失。");
    EXPECT_EQ(items(), std::vector<std::wstring>{L"甲"});

    setText(u8"名称", L"丁");
    // One down chooses 新建章节 with 丁 as name: 丁.txt gets 一, the text shown for 甲.
    PostMessageW(w().hwnd(), WM_KEYDOWN, VK_DOWN, 1);
    PostMessageW(w().hwnd(), WM_KEYDOWN, VK_RETURN, 1);
    SendMessageW(h(u8"目录框"), WM_RBUTTONUP, 0, MAKELPARAM(10, 10));
    drain();
    EXPECT_EQ(items(), (std::vector<std::wstring>{L"丁", L""})) << "新建章节 starts a chapter";
    EXPECT_EQ(chapterFile(L"丁.txt"), gbk(u8"一"));
}

TEST_F(WritingWindowTest, MinimiseButtonMinimises) {
    open();
    click(u8"码字最小化");
    EXPECT_EQ(w().state(), 2);
}

// ---------------------------------------------------------------- font and colours

TEST_F(WritingWindowTest, FontDialogGivesFaceStrikeoutUnderlineSizeAndBoldButNeverItalic) {
    open();
    boxes.reset();
    std::wstring chosenFace;
    {
        DialogDriver driver([&](HWND dlg) {
            // Vertical faces, starting with @, and the current face are skipped; the first other
            // face is chosen and the dialog notified as a user's choice would.
            HWND faces = GetDlgItem(dlg, cmb1);
            // Any face but the current one.
            for (int i = 0; i < static_cast<int>(SendMessageW(faces, CB_GETCOUNT, 0, 0)); ++i) {
                wchar_t name[LF_FACESIZE] = {};
                SendMessageW(faces, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(name));
                if (name[0] == L'@' || std::wstring(name) == L"宋体") continue;
                chosenFace = name;
                SendMessageW(faces, CB_SETCURSEL, i, 0);
                SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELCHANGE), reinterpret_cast<LPARAM>(faces));
                break;
            }
            HWND styles = GetDlgItem(dlg, cmb2);
            // Each style whose item data has a non-zero high word and a weight of at least FW_BOLD
            // is selected in turn, so the last such one stays.
            for (int i = 0; i < static_cast<int>(SendMessageW(styles, CB_GETCOUNT, 0, 0)); ++i) {
                const auto data = static_cast<DWORD>(SendMessageW(styles, CB_GETITEMDATA, i, 0));
                if (HIWORD(data) && LOWORD(data) >= FW_BOLD) {
                    SendMessageW(styles, CB_SETCURSEL, i, 0);
                    SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(cmb2, CBN_SELCHANGE), reinterpret_cast<LPARAM>(styles));
                }
            }
            // Size 20 typed and selected, then the two effect boxes chx1 and chx2 ticked.
            HWND sizes = GetDlgItem(dlg, cmb3);
            SetWindowTextW(sizes, L"20");
            SendMessageW(sizes, CB_SETCURSEL, SendMessageW(sizes, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                           reinterpret_cast<LPARAM>(L"20")), 0);
            SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(cmb3, CBN_SELCHANGE), reinterpret_cast<LPARAM>(sizes));
            SendMessageW(GetDlgItem(dlg, chx1), BM_CLICK, 0, 0);
            SendMessageW(GetDlgItem(dlg, chx2), BM_CLICK, 0, 0);
            pressButton(dlg, IDOK);
        });
        click(u8"字体设置");
        EXPECT_EQ(driver.seen, 1);
    }
    ASSERT_FALSE(chosenFace.empty());
    LOGFONTW f = fontOf(h(u8"内容"));
    EXPECT_EQ(std::wstring(f.lfFaceName), chosenFace);
    // 20 points as tenths of a point: -MulDiv(200, dpi, 720), which is -27 at 96 DPI.
    EXPECT_EQ(f.lfHeight, -MulDiv(200, w().dpi(), 720));
    EXPECT_EQ(f.lfWeight, FW_BOLD);
    EXPECT_TRUE(f.lfUnderline);
    EXPECT_TRUE(f.lfStrikeOut);
    EXPECT_FALSE(f.lfItalic) << "italic never reaches the editor";
    EXPECT_NE(std::wstring(fontOf(h(u8"名称")).lfFaceName), chosenFace);

    // Cancelled: the dialog's kept values, the confirmed ones, go to the editor again.
    {
        DialogDriver driver([&](HWND dlg) {
            SendMessageW(GetDlgItem(dlg, chx1), BM_CLICK, 0, 0);
            pressButton(dlg, IDCANCEL);
        });
        click(u8"字体设置");
        EXPECT_EQ(driver.seen, 1);
    }
    f = fontOf(h(u8"内容"));
    EXPECT_EQ(std::wstring(f.lfFaceName), chosenFace);
    EXPECT_TRUE(f.lfStrikeOut);
    EXPECT_EQ(f.lfWeight, FW_BOLD);
}

TEST_F(WritingWindowTest, FontDialogCancelledAtOnceLeavesTheDesignFont) {
    open();
    boxes.reset();
    DialogDriver driver([](HWND dlg) { pressButton(dlg, IDCANCEL); });
    click(u8"字体设置");
    EXPECT_EQ(driver.seen, 1);
    const LOGFONTW f = fontOf(h(u8"内容"));
    EXPECT_EQ(std::wstring(f.lfFaceName), L"宋体");
    EXPECT_EQ(f.lfHeight, -MulDiv(16, w().dpi(), 96));
    EXPECT_EQ(f.lfWeight, FW_NORMAL);
    EXPECT_FALSE(f.lfUnderline || f.lfStrikeOut || f.lfItalic);
}

TEST_F(WritingWindowTest, ColourPickersColourTheEditorOnly) {
    open();
    boxes.reset();
    // Types the three channel values into the colour dialog's boxes and closes it with the given
    // button.
    auto pick = [&](std::u8string_view picker, int r, int g, int b, int button) {
        DialogDriver driver([&](HWND dlg) {
            SetDlgItemInt(dlg, kRedEdit, static_cast<UINT>(r), FALSE);
            SetDlgItemInt(dlg, kGreenEdit, static_cast<UINT>(g), FALSE);
            SetDlgItemInt(dlg, kBlueEdit, static_cast<UINT>(b), FALSE);
            pressButton(dlg, button);
        });
        click(picker);
        EXPECT_EQ(driver.seen, 1);
    };
    // Asks the window for an edit control's colours the way the system does before painting it,
    // then reads what the handler set on the memory DC.
    auto coloursOf = [&](std::u8string_view box) {
        HDC dc = CreateCompatibleDC(nullptr);
        SendMessageW(w().hwnd(), WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(h(box)));
        auto colours = std::make_pair(GetTextColor(dc), GetBkColor(dc));
        DeleteDC(dc);
        return colours;
    };
    pick(u8"文本颜色", 10, 20, 30, IDOK);
    pick(u8"背景颜色", 250, 240, 230, IDOK);
    EXPECT_EQ(w().control(u8"文本颜色").colour(), RGB(10, 20, 30));
    EXPECT_EQ(w().control(u8"背景颜色").colour(), RGB(250, 240, 230));
    EXPECT_EQ(coloursOf(u8"内容"), std::make_pair(RGB(10, 20, 30), RGB(250, 240, 230)));
    // 名称 keeps the system window colours: the pickers colour 内容 only.
    EXPECT_EQ(coloursOf(u8"名称"), std::make_pair(GetSysColor(COLOR_WINDOWTEXT), GetSysColor(COLOR_WINDOW)));
    // And on screen: the picker shows its colour, the editor its background.
    auto pixel = [&](std::u8string_view name, int x, int y) {
        RedrawWindow(h(name), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        HDC dc = GetDC(h(name));
        const COLORREF c = GetPixel(dc, w().scale(x), w().scale(y));
        ReleaseDC(h(name), dc);
        return c;
    };
    EXPECT_EQ(pixel(u8"文本颜色", 24, 12), RGB(10, 20, 30));
    EXPECT_EQ(pixel(u8"背景颜色", 24, 12), RGB(250, 240, 230));
    EXPECT_EQ(pixel(u8"内容", 300, 200), RGB(250, 240, 230));
    // Cancelled, the dialog changes neither the picker nor the editor's text colour.
    pick(u8"文本颜色", 200, 0, 0, IDCANCEL);
    EXPECT_EQ(w().control(u8"文本颜色").colour(), RGB(10, 20, 30));
    EXPECT_EQ(coloursOf(u8"内容").first, RGB(10, 20, 30));
}

TEST_F(WritingWindowTest, AProgramFolderNamedOutsideGbkKeepsFilesAndViewerInIt) {
    // A program folder whose name has characters GBK cannot hold; the chapter files and the viewer
    // must still find it.
    TempProgramDir other(L"penloom-ő😀");
    fs::create_directory(other.path() / L"小说文件");
    other.installBlankStore();
    app = std::make_unique<app::Penloom>(other.path(), ui);
    // Builds the app on the other folder, then opens its store before the writing window.
    app->openChapterStore();
    app->openWritingWindow();
    setText(u8"名称", L"第一章");
    setText(u8"内容", L"正文");
    click(u8"新增章节");
    EXPECT_EQ(readBytes(other.path() / L"小说文件" / L"第一章.txt"), gbk(u8"正文"));
    SendMessageW(w().hwnd(), WM_COMMAND, MAKEWPARAM(w().menuItemId(u8"章节目录查看"), 0), 0);
    const rt::WebView view(w().control(u8"章节目录").hwnd());
    if (view.usesStandIn()) {
        HWND listing = GetDlgItem(view.hwnd(), rt::WebView::kListId);
        ASSERT_NE(listing, nullptr) << "the folder was found";
        EXPECT_EQ(SendMessageW(listing, LVM_GETITEMCOUNT, 0, 0), 1);
    }
}

// ---------------------------------------------------------------- a session

TEST_F(WritingWindowTest, ASessionOfTypingReadsBackFromTheStoreExactlyAsShown) {
    open(false);  // real timers
    auto waitForSave = [&](const std::wstring& title) {
        // A save is known to have happened when the selected item's title matches the name typed,
        // since ticks retitle the list.
        ASSERT_TRUE(pumpUntil([&] { return selected() >= 0 && items()[static_cast<std::size_t>(selected())] == title; }));
    };
    type(u8"名称", L"  第一章 风起");
    type(u8"内容", L"  夜色如墨，");
    // The real Enter adds its break and indent, so the first text becomes 夜色如墨，, a blank line,
    // four spaces, then 青萍之末。 and later 又一行.
    press(u8"内容", VK_RETURN);
    type(u8"内容", L"青萍之末。");
    waitForSave(L"第一章 风起");
    const std::wstring firstText = text(u8"内容");
    click(u8"新增章节");
    type(u8"名称", L"第二章");
    type(u8"内容", L"　　全角开头");
    waitForSave(L"第二章");
    click(u8"新增章节");
    type(u8"名称", L"第三章 将删");
    type(u8"内容", L"草稿");
    waitForSave(L"第三章 将删");
    click(u8"删除选中");
    ASSERT_EQ(items().size(), 2u);
    // Back to the first chapter, one more line.
    choose(0);
    caretAt(u8"内容", static_cast<int>(text(u8"内容").size()));
    type(u8"内容", L"又一行");
    // Waits on the store itself until the first record's text ends with the added line.
    ASSERT_TRUE(pumpUntil([&] { return liveRecords()[0].text.ends_with(gbk(u8"又一行")); }));
    // What the window shows, chapter by chapter.
    std::vector<std::pair<std::wstring, std::wstring>> shown;
    // Chooses each item in turn and records what the two boxes show.
    for (int i = 0; i < static_cast<int>(items().size()); ++i) {
        choose(i);
        shown.emplace_back(text(u8"名称"), text(u8"内容"));
    }
    click(u8"码字关闭");
    ASSERT_TRUE(pumpUntil([&] { return !w().alive(); }));

    const auto records = closeAndReadStore();
    // Each record must match what the window showed, apart from the stored text's leading spaces;
    // the chapter files keep those spaces.
    ASSERT_EQ(records.size(), shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(records[i].name, rt::fromWide(shown[i].first)) << i;
        EXPECT_EQ(records[i].text, rt::trimLeadingSpaces(rt::fromWide(shown[i].second))) << i;
        EXPECT_FALSE(records[i].deleted);
    }
    EXPECT_EQ(records[0].name, gbk(u8"  第一章 风起"));
    EXPECT_EQ(records[0].text, gbk(u8"夜色如墨，\r\n\r\n    青萍之末。又一行"));
    EXPECT_EQ(records[1].text, gbk(u8"全角开头"));
    EXPECT_EQ(chapterFile(L"  第一章 风起.txt"), rt::fromWide(firstText));
    EXPECT_EQ(chapterFile(L"第二章.txt"), gbk(u8"　　全角开头"));
    EXPECT_EQ(chapterFiles().size(), 2u);
    EXPECT_EQ(endedWith, -1);
}

// ---- Auto-save and the closing copy ----

fs::path autoSaveFile(const fs::path& dir) { return dir / L"自动保存" / L"自动保存文件【勿删】.txt"; }

// Reports nullopt on any error, such as a missing file, instead of throwing.
std::optional<fs::file_time_type> modifiedTime(const fs::path& p) {
    std::error_code ec;
    auto t = fs::last_write_time(p, ec);
    if (ec) return std::nullopt;
    return t;
}

TEST_F(WritingWindowTest, AutoSaveTickLeavesTheFileEqualToTheEditorAndRewritesOnlyWhenNeeded) {
    fs::create_directory(dir.path() / L"自动保存");
    seed({ch(u8"第一章", u8"甲"), ch(u8"第二章", u8"乙乙")});
    open();
    const fs::path file = autoSaveFile(dir.path());
    // Each tick of 时钟_自动保存 writes the editor's exact bytes as gbk gives them, leading spaces and
    // line ends kept.
    tick(u8"时钟_自动保存");
    EXPECT_EQ(readBytes(file), gbk(u8"甲"));
    setText(u8"内容", L"    第一段\r\n\r\n    第二段 ");
    tick(u8"时钟_自动保存");
    EXPECT_EQ(readBytes(file), gbk(u8"    第一段\r\n\r\n    第二段 ")) << "exactly the editor's bytes, spaces and line ends kept";
    const auto written = modifiedTime(file);
    for (int i = 0; i < 5; ++i) tick(u8"时钟_自动保存");
    EXPECT_EQ(modifiedTime(file), written) << "an unchanged editor is not written again";
    // Overwritten and then deleted behind the window's back, the file is written again at the next
    // tick.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "changed behind our back";
    tick(u8"时钟_自动保存");
    EXPECT_EQ(readBytes(file), gbk(u8"    第一段\r\n\r\n    第二段 ")) << "a file that is not as written is restored";
    fs::remove(file);
    tick(u8"时钟_自动保存");
    EXPECT_EQ(readBytes(file), gbk(u8"    第一段\r\n\r\n    第二段 ")) << "a deleted file comes back";
    // After switching chapters the file holds only the chapter now shown; an empty editor leaves a
    // zero-length file, not no file.
    choose(1);
    tick(u8"时钟_自动保存");
    EXPECT_EQ(readBytes(file), gbk(u8"乙乙")) << "the file holds only the chapter now in the editor";
    setText(u8"内容", L"");
    tick(u8"时钟_自动保存");
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(fs::file_size(file), 0u) << "an empty editor gives a zero-length file";
}

TEST_F(WritingWindowTest, AutoSaveTimerRestsWhileNothingChangesAndWakesForChangesAndTampering) {
    fs::create_directory(dir.path() / L"自动保存");
    seed({ch(u8"第一章", u8"甲")});
    open(false);  // real timers
    const fs::path file = autoSaveFile(dir.path());
    auto& timer = w().control(u8"时钟_自动保存");
    // The editor's text as gbk bytes, which the file must equal.
    const std::string expected = gbk(u8"甲");
    // With real timers, the period drops to 0 once the file matches the editor, and a change puts
    // it back at 1.
    ASSERT_TRUE(pumpUntil([&] { return fs::exists(file) && readBytes(file) == expected && timer.timerPeriod() == 0; }))
        << "once the file equals the editor the timer rests";
    setText(u8"内容", L"夜色如墨");
    EXPECT_EQ(timer.timerPeriod(), 1) << "a change wakes it at its own period";
    ASSERT_TRUE(pumpUntil([&] { return readBytes(file) == gbk(u8"夜色如墨") && timer.timerPeriod() == 0; }));
    const auto written = modifiedTime(file);
    // Only waits 1.5 s: the predicate is never true.
    pumpUntil([] { return false; }, 1500);
    EXPECT_EQ(modifiedTime(file), written) << "the clock's wake-up finds nothing to write";
    // Both a tampered and a deleted file are back within 3 s through the clock's tick, though the
    // auto-save timer rests.
    for (bool remove : {false, true}) {
        if (remove) fs::remove(file);
        else std::ofstream(file, std::ios::binary | std::ios::trunc) << "changed behind our back";
        EXPECT_TRUE(pumpUntil([&] { return fs::exists(file) && readBytes(file) == gbk(u8"夜色如墨"); }, 3000))
            << (remove ? "a deleted file is back within the clock's second" : "an edited file is restored within the clock's second");
    }
}

TEST_F(WritingWindowTest, AutoSaveIsGatedByItsCheckedMenuItem) {
    fs::create_directory(dir.path() / L"自动保存");
    open();
    const fs::path file = autoSaveFile(dir.path());
    setText(u8"内容", L"第一稿");
    tick(u8"时钟_自动保存");
    ASSERT_EQ(readBytes(file), gbk(u8"第一稿"));
    // Unchecking 自动保存内容 stops the writes; checking it again writes the text changed meanwhile at
    // the next tick.
    w().setMenuItemChecked(u8"自动保存内容", false);
    setText(u8"内容", L"第二稿");
    tick(u8"时钟_自动保存");
    EXPECT_EQ(readBytes(file), gbk(u8"第一稿")) << "no auto-save while the item is unchecked";
    w().setMenuItemChecked(u8"自动保存内容", true);
    tick(u8"时钟_自动保存");
    EXPECT_EQ(readBytes(file), gbk(u8"第二稿"));
}

TEST_F(WritingWindowTest, AutoSaveFolderDeletedComesBackAndAFailureIsToldOnceAndTriedEachSecond) {
    open();
    const fs::path folder = dir.path() / L"自动保存", file = folder / L"自动保存文件【勿删】.txt";
    // No 自动保存 folder exists here: the first tick makes it and writes the file without a box.
    setText(u8"内容", L"无处保存");
    tick(u8"时钟_自动保存");
    EXPECT_EQ(readBytes(file), gbk(u8"无处保存")) << "a missing folder is made again";
    EXPECT_TRUE(boxes->boxes().empty());

    struct Case {
        const char* what;
        std::function<void()> block, unblock;
        const wchar_t* told;
    };
    // Filled by the second case's block and closed by its unblock.
    std::optional<HANDLE> held;
    const Case cases[] = {
        {"a file stands where the folder was",
         [&] {
             fs::remove_all(folder);
             // A plain file at the folder's path, so the folder cannot be made.
             std::ofstream(folder) << "in the way";
         },
         [&] { fs::remove(folder); }, L"无法创建自动保存文件夹"},
        {"another program holds the file",
         [&] {
             // Share mode 0 keeps the window from opening the file while this handle lives.
             held = CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
             ASSERT_NE(*held, INVALID_HANDLE_VALUE);
         },
         [&] { CloseHandle(*held); }, L"无法写入自动保存文件"},
    };
    auto& timer = w().control(u8"时钟_自动保存");
    int version = 0;
    for (const auto& c : cases) {
        boxes->clear();
        c.block();
        // A new text per case, 第1稿 then 第2稿, so the check after unblocking proves this case's
        // write.
        const std::wstring typed = L"第" + std::to_wstring(++version) + L"稿";
        setText(u8"内容", typed);
        // Period 1 is set by hand, as after a change; after the failure it must fall to 0.
        timer.setTimerPeriod(1);
        for (int i = 0; i < 5; ++i) tick(u8"时钟_自动保存");
        ASSERT_EQ(boxes->boxes().size(), 1u) << c.what << ": told once, not at every tick";
        EXPECT_NE(boxes->boxes()[0].text.find(c.told), std::wstring::npos) << c.what;
        EXPECT_EQ(boxes->boxes()[0].caption, L"警告");
        EXPECT_EQ(timer.timerPeriod(), 0) << c.what << ": no retry 100 times a second";
        tick(u8"现行时间");
        EXPECT_EQ(timer.timerPeriod(), 1) << c.what << ": the clock's second tries again";
        // Stopped again by hand, so only the single tick after unblocking tries to write.
        timer.setTimerPeriod(0);
        c.unblock();
        // The obstacle gone, one tick writes the text and adds no box.
        tick(u8"时钟_自动保存");
        EXPECT_EQ(readBytes(file), rt::fromWide(typed)) << c.what;
        EXPECT_EQ(boxes->boxes().size(), 1u) << c.what;
        EXPECT_TRUE(w().alive());
    }
    // No temporary file is left beside it.
    for (const auto& e : fs::directory_iterator(folder)) EXPECT_EQ(e.path(), file);
}

// Every write to a store file fails, as on a full disk, while one of these lives.
struct StoreRefusesWrites {
    // The hook answers 0 for every write and the full size for anything else; the destructor
    // removes it, and copying is deleted so that happens once.
    StoreRefusesWrites() {
        core::store_testing::setIoHook([](core::store_testing::IoKind kind, std::uint64_t, std::size_t size) -> std::size_t {
            return kind == core::store_testing::IoKind::Write ? 0 : size;
        });
    }
    ~StoreRefusesWrites() { core::store_testing::setIoHook(nullptr); }
    StoreRefusesWrites(const StoreRefusesWrites&) = delete;
    StoreRefusesWrites& operator=(const StoreRefusesWrites&) = delete;
};

TEST_F(WritingWindowTest, AStoreThatTakesNoWritesIsToldOnceAndNothingTypedLeavesTheScreen) {
    seed({{gbk(u8"第一章"), gbk(u8"开头")}, {gbk(u8"第二章"), gbk(u8"中间")}});
    open();
    auto told = [&](std::size_t i, const wchar_t* what) {
        return boxes->boxes().size() > i && boxes->boxes()[i].text.find(what) != std::wstring::npos &&
               boxes->boxes()[i].caption == L"警告";
    };
    {
        // Optional so the refusal can end and start again inside this block: reset gives room,
        // emplace takes it away.
        std::optional<StoreRefusesWrites> full(std::in_place);
        setText(u8"内容", L"写不进去的一段");
        for (int i = 0; i < 5; ++i) tick();
        ASSERT_EQ(boxes->boxes().size(), 1u) << "told once, not at every tick";
        EXPECT_TRUE(told(0, L"本章内容未能写入章节数据库"));

        // Another chapter's text would take the place of what could not be stored: the window stays on it.
        boxes->clear();
        choose(1);
        // The selection stays on 0 and the unsaved text stays on screen.
        EXPECT_EQ(selected(), 0);
        EXPECT_EQ(text(u8"内容"), L"写不进去的一段");
        EXPECT_TRUE(told(0, L"无法切换章节"));

        // 新章 and 删除 say what they could not do, and change nothing.
        boxes->clear();
        click(u8"新增章节");
        EXPECT_EQ(items().size(), 2u);
        EXPECT_TRUE(told(0, L"无法新建章节"));
        boxes->clear();
        click(u8"删除选中");
        ASSERT_EQ(boxes->boxes().size(), 2u) << "the question, then the refusal";
        EXPECT_TRUE(told(1, L"无法删除章节"));
        EXPECT_EQ(items().size(), 2u);
        EXPECT_EQ(text(u8"内容"), L"写不进去的一段");

        // Room again: the next tick stores it without a word.
        full.reset();
        boxes->clear();
        tick();
        EXPECT_TRUE(boxes->boxes().empty());
        EXPECT_EQ(liveRecords()[0].text, gbk(u8"写不进去的一段"));

        // A failure after that success is told again.
        full.emplace();
        setText(u8"内容", L"又一段");
        tick();
        tick();
        EXPECT_EQ(boxes->boxes().size(), 1u);
    }
    // With writes back, a tick stores 又一段 before 乙 is shown, and the store closes with both
    // chapters.
    tick();
    choose(1);
    EXPECT_EQ(text(u8"内容"), L"中间");
    const auto stored = closeAndReadStore();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].text, gbk(u8"又一段"));
    EXPECT_EQ(stored[1].text, gbk(u8"中间"));
}

TEST_F(WritingWindowTest, ClosedWhileTheStoreTakesNoWritesTheTextOnScreenIsKeptInAFileOrTheWindowStays) {
    rt::setClock([] { return rt::LocalDateTime{2014, 1, 5, 19, 28, 17}; });
    // The copy's name comes from the fixed clock.
    const fs::path copies = dir.path() / L"自动保存备份", copy = copies / L"2014年1月5日19时28分17秒【备份】.txt";
    auto toldOf = [&](const wchar_t* what) {
        return std::any_of(boxes->boxes().begin(), boxes->boxes().end(),
                           [&](const auto& b) { return b.text.find(what) != std::wstring::npos; });
    };
    seed({{gbk(u8"序章"), gbk(u8"风起")}});
    open();
    // Auto-save switched off: its file, if any, is not what is on screen.
    w().setMenuItemChecked(u8"自动保存内容", false);
    StoreRefusesWrites full;
    setText(u8"内容", L"只在屏幕上的一段");

    // Nowhere to put it: the window stays, with the text.
    std::ofstream(copies) << "a file where the folder goes";
    click(u8"码字关闭");
    // A file where 自动保存备份 should be keeps the copy from being made, so the window refuses to close
    // and keeps the text.
    EXPECT_TRUE(w().alive());
    EXPECT_TRUE(toldOf(L"无法关闭码字窗口"));
    EXPECT_EQ(text(u8"内容"), L"只在屏幕上的一段");

    // With room for the copy it goes, and the author is told where the text is.
    fs::remove(copies);
    boxes->clear();
    click(u8"码字关闭");
    EXPECT_TRUE(pumpUntil([&] { return !w().alive(); }));
    EXPECT_TRUE(toldOf(L"已另存为"));
    EXPECT_EQ(readBytes(copy), gbk(u8"只在屏幕上的一段"));
}

TEST_F(WritingWindowTest, RestoredFromMaximisedItHasItsDesignedOuterSizeAndTheLayoutForIt) {
    open();
    ASSERT_EQ(w().state(), 3);
    // SC_RESTORE from the maximised start gives the designed 810 x 420 outer size, and the
    // controls take the bounds layoutForSize computes for it.
    SendMessageW(w().hwnd(), WM_SYSCOMMAND, SC_RESTORE, 0);
    ASSERT_EQ(w().state(), 0);
    RECT r{};
    GetWindowRect(w().hwnd(), &r);
    EXPECT_EQ(r.right - r.left, w().scale(810));
    EXPECT_EQ(r.bottom - r.top, w().scale(420));
    const auto l = core::layoutForSize(810, 420, {.group = 152, .close = 40, .minimise = 40});
    EXPECT_EQ(w().control(u8"内容").bounds().w, l.editorWidth);
    EXPECT_EQ(w().control(u8"内容").bounds().h, l.editorHeight);
    EXPECT_EQ(w().control(u8"目录框").bounds().h, l.listHeight);
    EXPECT_EQ(w().control(u8"码字关闭").bounds().x, l.closeLeft);
    EXPECT_EQ(w().control(u8"分组框1").bounds().x, l.groupLeft);
    // Maximised again and restored once more: the same size, not one that shrank by a frame.
    SendMessageW(w().hwnd(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    SendMessageW(w().hwnd(), WM_SYSCOMMAND, SC_RESTORE, 0);
    GetWindowRect(w().hwnd(), &r);
    EXPECT_EQ(r.right - r.left, w().scale(810));
    EXPECT_EQ(r.bottom - r.top, w().scale(420));
}

TEST_F(WritingWindowTest, SessionEndSavesWhatWasTypedSinceTheLastTickIntoTheStoreAndTheAutoSaveFile) {
    seed({ch(u8"第一章", u8"旧稿"), ch(u8"第二章", u8"另一章")});
    fs::create_directory(dir.path() / L"自动保存");
    const fs::path autoFile = dir.path() / L"自动保存" / L"自动保存文件【勿删】.txt";
    open();
    struct Step {
        UINT msg;
        WPARAM wp;
        const wchar_t* typed;
        LRESULT answer;
    };
    // WM_QUERYENDSESSION must answer TRUE and WM_ENDSESSION 0; after each, the store's first
    // record and the auto-save file hold everything shown, though no save tick ran.
    const Step steps[] = {
        {WM_QUERYENDSESSION, 0, L"写到一半", TRUE},
        {WM_ENDSESSION, TRUE, L"又写了几个字", 0},
    };
    std::wstring shown = L"旧稿";
    for (const auto& step : steps) {
        // Typed key by key; no save tick runs before Windows asks.
        caretAt(u8"内容", static_cast<int>(shown.size()));
        type(u8"内容", step.typed);
        shown += step.typed;
        ASSERT_EQ(text(u8"内容"), shown);
        // ENDSESSION_LOGOFF as lParam: the user logging off.
        EXPECT_EQ(SendMessageW(w().hwnd(), step.msg, step.wp, ENDSESSION_LOGOFF), step.answer);
        const auto records = liveRecords();
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0], (Chapter{gbk(u8"第一章"), rt::fromWide(shown)}));
        EXPECT_EQ(records[1], ch(u8"第二章", u8"另一章"));
        EXPECT_EQ(readBytes(autoFile), rt::fromWide(shown));
    }
    EXPECT_TRUE(boxes->boxes().empty()) << "nothing may stand in the way of the session's end";
}

TEST_F(WritingWindowTest, CloseMakesTheTimestampedCopyThenClosesAndBacksUp) {
    struct Case {
        rt::LocalDateTime at;
        const wchar_t* name;
    };
    // The name drops trailing zero parts of the time: 9:05:00 gives 9时5分, 8:00:00 gives 8时, and
    // midnight only the date; 0:05:03 keeps 0时 because later parts are not zero.
    const Case cases[] = {
        {{2014, 1, 5, 19, 28, 17}, L"2014年1月5日19时28分17秒【备份】.txt"},
        {{2014, 1, 5, 9, 5, 0}, L"2014年1月5日9时5分【备份】.txt"},
        {{2014, 1, 5, 8, 0, 0}, L"2014年1月5日8时【备份】.txt"},
        {{2014, 1, 5, 0, 0, 0}, L"2014年1月5日【备份】.txt"},
        {{2014, 1, 5, 0, 5, 3}, L"2014年1月5日0时5分3秒【备份】.txt"},
    };
    for (auto f : {L"自动保存", L"自动保存备份", L"小说文件备份"}) fs::create_directory(dir.path() / f);
    for (const auto& c : cases) {
        // The clock returns this case's time, which the copy's name is built from.
        rt::setClock([&] { return c.at; });
        boxes.reset();
        // What the program has done by the time its confirmation shows.
        bool copyThen = false, batchThen = false, windowGoneThen = false;
        // Runs inside the confirmation box: by then the timestamped copy and 复制文件.bat must exist
        // and the window must be gone.
        DialogDriver confirm([&](HWND box) {
            copyThen = fs::exists(dir.path() / L"自动保存备份" / c.name);
            batchThen = fs::exists(dir.path() / L"复制文件.bat");
            windowGoneThen = !w().alive();
            pressButton(box, IDOK);
        });
        // Each case starts from a fresh data folder with one chapter, after the driver is in place
        // so it sees the confirmation.
        reopenWith({ch(u8"序章", u8"风起")});
        // A chapter file with known bytes, which must turn up in 小说文件备份 afterwards.
        std::ofstream(dir.path() / L"小说文件" / L"序章.txt", std::ios::binary) << "chapter file";
        setText(u8"内容", L"风起青萍之末");
        tick(u8"时钟_自动保存");
        click(u8"码字关闭");
        EXPECT_EQ(confirm.seen, 1);
        EXPECT_TRUE(copyThen) << rt::toUtf8(rt::fromWide(c.name));
        EXPECT_TRUE(batchThen) << "the batch is there while the confirmation shows";
        EXPECT_TRUE(windowGoneThen) << "the window goes as soon as the loop runs, inside the confirmation";
        EXPECT_EQ(readBytes(dir.path() / L"自动保存备份" / c.name), gbk(u8"风起青萍之末"));
        // Once the confirmation is answered the batch file is gone.
        EXPECT_FALSE(fs::exists(dir.path() / L"复制文件.bat"));
        EXPECT_EQ(readBytes(dir.path() / L"小说文件备份" / L"序章.txt"), "chapter file");
    }
}

TEST_F(WritingWindowTest, TwoClosesInOneSecondKeepBothCopies) {
    for (auto f : {L"自动保存", L"自动保存备份"}) fs::create_directory(dir.path() / f);
    rt::setClock([] { return rt::LocalDateTime{2014, 1, 5, 19, 28, 17}; });
    // Each run opens a fresh app in the same folder and closes it at the same fixed time.
    for (const wchar_t* text : {L"第一次", L"第二次"}) {
        open();
        setText(u8"内容", text);
        tick(u8"时钟_自动保存");
        click(u8"码字关闭");
        ASSERT_TRUE(pumpUntil([&] { return !w().alive(); }));
        app.reset();
    }
    EXPECT_EQ(readBytes(dir.path() / L"自动保存备份" / L"2014年1月5日19时28分17秒【备份】.txt"), gbk(u8"第一次"));
    // A second close in the same second adds ' (2)' before 【备份】 instead of overwriting the first
    // copy.
    EXPECT_EQ(readBytes(dir.path() / L"自动保存备份" / L"2014年1月5日19时28分17秒 (2)【备份】.txt"), gbk(u8"第二次"));
}

TEST_F(WritingWindowTest, CloseWithAnEmptyEditorMakesNoCopyButStillClosesAndBacksUp) {
    for (auto f : {L"自动保存", L"自动保存备份"}) fs::create_directory(dir.path() / f);
    open();
    setText(u8"内容", L"");
    tick(u8"时钟_自动保存");
    click(u8"码字关闭");
    ASSERT_TRUE(pumpUntil([&] { return !w().alive(); }));
    // An empty editor makes no copy, and the only box is the backup's success.
    EXPECT_TRUE(fs::is_empty(dir.path() / L"自动保存备份"));
    ASSERT_EQ(boxes->boxes().size(), 1u);
    EXPECT_EQ(boxes->boxes()[0].text, L"小说文件备份成功");
}

}  // namespace

TEST_F(WritingWindowTest, WhatWasTypedSinceTheLastSaveTickIsStoredWhenTheWindowGoes) {
    reopenWith({ch(u8"序章", u8"风起")});
    setText(u8"名称", L"第一章");
    setText(u8"内容", L"风起青萍之末");
    // No save tick: the window goes at once, as after a key and Alt+F4 within the same tenth of a second.
    const auto all = closeAndReadStore();
    // Closing reads back one record holding the name and text set just before, with no tick in
    // between.
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].name, gbk(u8"第一章"));
    EXPECT_EQ(all[0].text, gbk(u8"风起青萍之末"));
}
