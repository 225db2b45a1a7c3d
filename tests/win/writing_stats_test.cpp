// The writing window's statistics column on real windows: what typing counts, what switching chapters
// does not, the target dialog, the history file across openings, damaged and unwritable files.
#include <windows.h>

#include <wincodec.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>

#include "app/shell/penloom.hpp"
#include "app/store/chapter_store.hpp"
#include "app/writing/writing_window.hpp"
#include "runtime/datetime.hpp"
#include "runtime/text.hpp"
#include "runtime/win/handle.hpp"
#include "runtime/win/services.hpp"
#include "support.hpp"
#include "writing_fixture.hpp"

using namespace testing_win;
using rt::gbk;

namespace {

// Maps a control's screen rectangle into its parent's client coordinates: the RECT's two corners
// go to MapWindowPoints as two POINTs, so layout checks can compare controls with each other and
// with the parent's GetClientRect.
RECT rectInParent(HWND h) {
    RECT r{};
    GetWindowRect(h, &r);
    MapWindowPoints(nullptr, GetParent(h), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Acts once on the target dialog from a thread timer, inside the dialog's own loop.
class TargetDialogDriver {
public:
    // Registers itself in the static current_ that the callback reads and starts a windowless
    // thread timer every 20 ms. Such a timer fires from any message loop on this thread, so it
    // runs inside the modal loop of a dialog opened by a SendMessageW that has not yet returned.
    // Only one driver may live at a time, since a second would take over current_.
    explicit TargetDialogDriver(std::function<void(HWND dialog, HWND box)> act) : act_(std::move(act)) {
        current_ = this;
        timer_ = SetTimer(nullptr, 0, 20, tick);
    }
    // Once current_ is null the callback returns at once.
    ~TargetDialogDriver() {
        KillTimer(nullptr, timer_);
        current_ = nullptr;
    }
    int acted = 0;
    bool again = false;  // act on the next dialog too

private:
    // Does nothing until a window titled 今日目标 exists, and skips the one last acted on, so a dialog
    // still open after the action is not acted on twice even when again is set.
    static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD) {
        if (!current_ || (current_->acted && !current_->again)) return;
        const auto dialogs = windowsTitled(L"今日目标");
        if (dialogs.empty() || dialogs.front() == current_->last_) return;
        current_->last_ = dialogs.front();
        ++current_->acted;
        current_->act_(dialogs.front(), GetDlgItem(dialogs.front(), 1001));  // 目标字数, the second control
    }
    static inline TargetDialogDriver* current_ = nullptr;
    std::function<void(HWND, HWND)> act_;
    UINT_PTR timer_ = 0;
    HWND last_ = nullptr;
};

// Replaces the box's whole text in one WM_SETTEXT, not character by character as the fixture's
// type() does.
void typeInto(HWND box, const std::wstring& text) {
    SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// Posted rather than sent, so the keys reach the dialog through its own loop as a keyboard's
// would; the key-up lParam 0xC0000001 sets the previous-state and transition bits with a repeat
// count of 1.
void keyTo(HWND h, UINT vk) {
    PostMessageW(h, WM_KEYDOWN, vk, 1);
    PostMessageW(h, WM_KEYUP, vk, 0xC0000001);
}

class WritingStatsTest : public WritingWindowFixture {
protected:
    // The installed clock captures this and returns the member clock at every call, so a test
    // moves time by assigning to clock or calling second(), and the window sees it at its next
    // read.
    void SetUp() override {
        WritingWindowFixture::SetUp();
        rt::setClock([this] { return clock; });
    }

    fs::path historyFile() const { return dir.path() / L"小说数据" / L"写作统计.txt"; }

    void seed(const std::vector<std::pair<std::u8string_view, std::u8string_view>>& chapters) {
        std::vector<Chapter> book;
        for (const auto& [name, text] : chapters) book.push_back({gbk(name), gbk(text)});
        WritingWindowFixture::seed(book);
    }
    // Opens at the 1000 x 700 design size so the statistics column has its full layout in every
    // test.
    void open() {
        WritingWindowFixture::open();
        resize(1000, 700);
    }
    // Fires one 时钟_保存 tick by hand before asking the window to go, then pumps until it is
    // destroyed; app is reset either way, so close() also does no harm when no window is open.
    void close() {
        if (app && app->writingWindow() && w().alive()) {
            SendMessageW(w().hwnd(), WM_TIMER, static_cast<WPARAM>(w().control(u8"时钟_保存").timerId()), 0);
            w().requestDestroy();
            EXPECT_TRUE(pumpUntil([&] { return !w().alive(); }));
        }
        app.reset();
    }
    std::string label(std::u8string_view name) { return rt::toUtf8(w().control(name).text()); }
    // One WM_CHAR per character to 内容, the path real typing takes, so tab and full-width space
    // arrive as typed characters.
    void type(std::wstring_view s) {
        for (wchar_t c : s) SendMessageW(h(u8"内容"), WM_CHAR, c, 1);
    }
    // The clock's second goes by.
    void second(int n = 1) {
        // Only seconds carry into minutes. After each step the 现行时间 timer's WM_TIMER is sent by
        // hand, which is when the window rereads the clock. For example second(6) from 21:00:58
        // passes 21:01:00 and ends at 21:01:04.
        for (int i = 0; i < n; ++i) {
            clock.second += 1;
            if (clock.second == 60) {
                clock.second = 0;
                clock.minute += 1;
            }
            SendMessageW(w().hwnd(), WM_TIMER, static_cast<WPARAM>(w().control(u8"现行时间").timerId()), 0);
        }
    }
    // LB_SETCURSEL sends no notification, so the LBN_SELCHANGE a user's click would bring is sent
    // to the window by hand.
    void choose(int index) {
        HWND list = h(u8"目录框");
        SendMessageW(list, LB_SETCURSEL, index, 0);
        SendMessageW(w().hwnd(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    }
    // Outer size in design pixels.
    void resize(int width, int height) {
        w().setState(0);
        SetWindowPos(w().hwnd(), nullptr, 0, 0, w().scale(width), w().scale(height), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    long long countLabel() { return std::stoll(rt::toUtf8(w().control(u8"透明标签2").text())); }

    // The starting time shows in expected results: history lines begin 2026-12-12 and the damaged
    // file is set aside as 写作统计.损坏-20261212-210000.txt.
    rt::LocalDateTime clock{.year = 2026, .month = 12, .day = 12, .hour = 21, .minute = 0, .second = 0};
    MessageBoxResponder boxes;
};

}  // namespace

TEST_F(WritingStatsTest, TypingRaisesTodayByTheCountRuleAndSwitchingChaptersDoesNot) {
    seed({{u8"第一章", u8"    开篇三句话。"}, {u8"第二章", u8"    很长的一章，有二十个字的正文在这里。"}});
    open();
    second();
    EXPECT_EQ(label(u8"今日字数"), "今日字数：0");
    const long long before = countLabel();
    // Seven characters: 风, 起, a space, a, b, a tab and a full-width space. The count label counts
    // six, all but the ASCII space, while 今日字数 counts four, 风起ab.
    type(L"风起 ab\t　");
    second();
    EXPECT_EQ(countLabel() - before, 6) << "the count label counts tab and full-width space";
    EXPECT_EQ(label(u8"今日字数"), "今日字数：4") << "the first rule counts no blank of any kind";
    // Switching loads the second chapter's text into the editor; none of it may be added to today.
    choose(1);
    second();
    EXPECT_EQ(label(u8"今日字数"), "今日字数：4") << "the second chapter's text is not typed";
    type(L"又");
    choose(0);  // typed within the second, then left
    second();
    EXPECT_EQ(label(u8"今日字数"), "今日字数：5");
    // Deleting what was typed comes off again.
    SendMessageW(h(u8"内容"), EM_SETSEL, 0, -1);
    SendMessageW(h(u8"内容"), WM_CHAR, VK_BACK, 1);
    second();
    EXPECT_EQ(label(u8"今日字数"), "今日字数：0");
    EXPECT_EQ(label(u8"全书字数"), "全书：19 字/2 章") << "the first emptied, the second 18 and one typed";
    EXPECT_EQ(label(u8"本次速度"), "本次速度：计算中…");
    // A new chapter and its deletion: the book follows, today does not.
    SendMessageW(h(u8"新增章节"), BM_CLICK, 0, 0);
    type(L"新章");
    second();
    EXPECT_EQ(label(u8"全书字数"), "全书：21 字/3 章");
    EXPECT_EQ(label(u8"今日字数"), "今日字数：2");
    SendMessageW(h(u8"删除选中"), BM_CLICK, 0, 0);
    second();
    EXPECT_EQ(label(u8"全书字数"), "全书：19 字/2 章");
    EXPECT_EQ(label(u8"今日字数"), "今日字数：2") << "deleting a chapter is not writing backwards";
}

TEST_F(WritingStatsTest, HistoryIsWrittenEveryFewSecondsAndOnCloseAndReadOnTheNextOpening) {
    open();
    type(L"一二三");
    // One second after typing the history file does not exist yet; after six seconds in all it
    // holds the line date, tab, count, CRLF.
    second();
    EXPECT_FALSE(fs::exists(historyFile())) << "not at every change";
    second(5);
    EXPECT_NE(readBytes(historyFile()).find("2026-12-12\t3\r\n"), std::string::npos);
    // Closed before the next periodic write, so close itself must write 5.
    type(L"四五");
    close();
    EXPECT_NE(readBytes(historyFile()).find("2026-12-12\t5\r\n"), std::string::npos) << "the last changes on close";

    open();
    second();
    EXPECT_EQ(label(u8"今日字数"), "今日字数：5") << "today goes on after a restart";
    EXPECT_EQ(label(u8"全书字数"), "全书：5 字/1 章");
    // Midnight while the window is open: the new day starts from 0, the old one keeps its figure.
    clock = {.year = 2026, .month = 12, .day = 12, .hour = 23, .minute = 59, .second = 58};
    type(L"六");
    second();
    clock = {.year = 2026, .month = 12, .day = 13, .hour = 0, .minute = 0, .second = 0};
    second();
    EXPECT_EQ(label(u8"今日字数"), "今日字数：0");
    type(L"七八");
    close();
    const std::string text = readBytes(historyFile());
    EXPECT_NE(text.find("2026-12-12\t6\r\n2026-12-13\t2\r\n"), std::string::npos) << text;
}

TEST_F(WritingStatsTest, ASecondWindowWritingTheSameFileKeepsBothFigures) {
    open();
    type(L"一二三");
    second(6);
    ASSERT_NE(readBytes(historyFile()).find("2026-12-12\t3\r\n"), std::string::npos);
    // A second start of the program counts 100 of its own into the same file meanwhile.
    {
        // Another writer's file: a line for the 11th, and 103 for the 12th, this window's 3 plus
        // 100. On close this window adds only its increase since its last write, 2, giving 105,
        // and keeps the 11th's line; writing its own total of 5 would lose the other 100.
        std::ofstream(historyFile(), std::ios::binary) << "2026-12-11\t50\r\n2026-12-12\t103\r\n";
    }
    type(L"四五");
    close();
    const std::string text = readBytes(historyFile());
    EXPECT_NE(text.find("2026-12-11\t50\r\n2026-12-12\t105\r\n"), std::string::npos) << text;
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(WritingStatsTest, TheTargetDialogSetsAndClearsTheTargetAndItsBar) {
    open();
    EXPECT_FALSE(w().control(u8"目标进度").visible()) << "off by default";
    {
        TargetDialogDriver driver([](HWND, HWND box) {
            // The full-width digits ３０ are taken as 30.
            typeInto(box, L"３０");
            keyTo(box, VK_RETURN);
        });
        SendMessageW(h(u8"设定目标"), BM_CLICK, 0, 0);
        EXPECT_EQ(driver.acted, 1);
    }
    EXPECT_EQ(label(u8"今日目标"), "今日目标：30 (0%)");
    EXPECT_TRUE(w().control(u8"目标进度").visible());
    type(L"一二三四五六七八九十");
    second();
    // Ten typed against 30: 10 × 100 / 30 = 33.3, shown as 33 in the label and as the bar's
    // position.
    EXPECT_EQ(label(u8"今日目标"), "今日目标：30 (33%)");
    EXPECT_EQ(w().control(u8"目标进度").position(), 33);

    // From the list's menu: Esc leaves it as it was; a wrong number is told and the box stays open.
    {
        TargetDialogDriver driver([](HWND, HWND box) {
            typeInto(box, L"0");
            keyTo(box, VK_ESCAPE);
        });
        // The same dialog from the list's menu item, chosen by sending its command id; Esc
        // discards the 0 in the box, so the target stays 30.
        SendMessageW(w().hwnd(), WM_COMMAND, MAKEWPARAM(w().menuItemId(u8"设置今日目标"), 0), 0);
        EXPECT_EQ(driver.acted, 1);
    }
    EXPECT_EQ(label(u8"今日目标"), "今日目标：30 (33%)");
    {
        int step = 0;
        // A number in words is refused with a note naming the range, which the MessageBoxResponder
        // answers; the dialog stays open for a second try.
        TargetDialogDriver driver([&](HWND dialog, HWND box) {
            typeInto(box, L"三千");
            keyTo(box, VK_RETURN);
            // The note is answered inside the dialog's loop; then 0 clears the target.
            SetTimer(dialog, 77, 300, [](HWND d, UINT, UINT_PTR id, DWORD) {
                KillTimer(d, id);
                HWND b = GetDlgItem(d, 1001);
                typeInto(b, L"0");
                keyTo(b, VK_RETURN);
            });
            ++step;
        });
        SendMessageW(h(u8"设定目标"), BM_CLICK, 0, 0);
        EXPECT_EQ(step, 1);
    }
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_NE(boxes.boxes()[0].text.find(L"0 到 1000000"), std::wstring::npos);
    EXPECT_EQ(label(u8"今日目标"), "今日目标：未设定");
    EXPECT_FALSE(w().control(u8"目标进度").visible());
    close();
    EXPECT_NE(readBytes(historyFile()).find(gbk(u8"目标") + "\t0\r\n"), std::string::npos);
}

TEST_F(WritingStatsTest, ADamagedHistoryIsSetAsideWithANoteAndCountingGoesOn) {
    // A line with an eleven-digit figure followed by control bytes and text that fits no line.
    const std::string garbage = "2026-12-12\t99999999999\r\n\x01\x02 not ours";
    {
        std::ofstream(historyFile(), std::ios::binary) << garbage;
    }
    open();
    second();
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_NE(boxes.boxes()[0].text.find(L"已损坏"), std::wstring::npos);
    // The set-aside name takes the clock's time at opening, and the note names that file.
    const fs::path aside = dir.path() / L"小说数据" / L"写作统计.损坏-20261212-210000.txt";
    EXPECT_NE(boxes.boxes()[0].text.find(aside.filename().wstring()), std::wstring::npos);
    EXPECT_EQ(readBytes(aside), garbage);
    type(L"新的开始");
    second(6);
    EXPECT_EQ(label(u8"今日字数"), "今日字数：4");
    close();
    EXPECT_NE(readBytes(historyFile()).find("2026-12-12\t4\r\n"), std::string::npos);
    EXPECT_EQ(readBytes(aside), garbage) << "the set-aside file is never written";
    EXPECT_EQ(boxes.boxes().size(), 1u);
}

TEST_F(WritingStatsTest, AHistoryAnotherProgramHoldsIsLeftAsItIs) {
    const std::string theirs = "2026-12-11\t4321\r\n";
    {
        std::ofstream(historyFile(), std::ios::binary) << theirs;
    }
    // Share mode 0 lets no other handle open the file while held is open, so the window cannot
    // read it.
    HANDLE held = CreateFileW(historyFile().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    open();
    second();
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_NE(boxes.boxes()[0].text.find(L"无法读取"), std::wstring::npos);
    CloseHandle(held);  // let go while the window is open: still not overwritten
    type(L"一二");
    second(6);
    EXPECT_EQ(label(u8"今日字数"), "今日字数：2");
    close();
    // Never having read the file, the window never writes it, so the other program's line survives
    // and the 2 typed are not stored in it.
    EXPECT_EQ(readBytes(historyFile()), theirs);
    EXPECT_EQ(boxes.boxes().size(), 1u);
}

TEST_F(WritingStatsTest, AnUnwritableHistoryIsToldOnceAndNeverTakenAsSaved) {
    // A folder where the file should be: every replace fails.
    fs::create_directory(historyFile());
    open();
    type(L"一二");
    second(6);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_NE(boxes.boxes()[0].text.find(L"无法保存写作统计"), std::wstring::npos);
    type(L"三");
    second(6);
    EXPECT_EQ(boxes.boxes().size(), 1u) << "told once";
    // Once it can be written, the figure so far lands in it.
    fs::remove(historyFile());
    second(6);
    // The 2 typed before the failure and the 1 after it: the write once the folder is gone holds
    // 3, so nothing was dropped as if saved.
    EXPECT_NE(readBytes(historyFile()).find("2026-12-12\t3\r\n"), std::string::npos);
    close();
    EXPECT_EQ(boxes.boxes().size(), 1u);
}

TEST_F(WritingStatsTest, TheColumnMovesWithTheClockLabelsAndHidesWhatDoesNotFit) {
    open();
    const std::u8string_view rows[] = {u8"今日字数", u8"本次速度", u8"全书字数", u8"字数规则", u8"今日目标", u8"设定目标"};
    // Each row must start at 秒's left and below the bottom of the row before it, beginning with 秒
    // itself.
    RECT above = rectInParent(h(u8"秒"));
    for (auto name : rows) {
        EXPECT_TRUE(w().control(name).visible()) << rt::toUtf8(gbk(name));
        const RECT r = rectInParent(h(name));
        EXPECT_EQ(r.left, rectInParent(h(u8"秒")).left) << rt::toUtf8(gbk(name));
        EXPECT_GE(r.top, above.bottom) << rt::toUtf8(gbk(name)) << " overlaps the row above";
        above = r;
    }
    RECT client{};
    GetClientRect(w().hwnd(), &client);
    EXPECT_LE(above.bottom, client.bottom);
    // 日历… beside 设定目标, wholly inside the window.
    const RECT target = rectInParent(h(u8"设定目标")), calendar = rectInParent(h(u8"写作日历"));
    EXPECT_EQ(calendar.top, target.top);
    EXPECT_GT(calendar.left, target.right);
    EXPECT_LE(calendar.right, client.right);
    // At the restored design size and at a tiny one, every row still shown must end inside the
    // client area, and 设定目标 with 写作日历 must be hidden at both.
    for (auto size : {SIZE{810, 420}, SIZE{60, 40}}) {
        resize(size.cx, size.cy);
        GetClientRect(w().hwnd(), &client);
        for (auto name : rows) {
            if (!w().control(name).visible()) continue;
            EXPECT_LE(rectInParent(h(name)).bottom, client.bottom) << rt::toUtf8(gbk(name)) << " at " << size.cx;
        }
        EXPECT_FALSE(w().control(u8"设定目标").visible()) << size.cx;
        EXPECT_FALSE(w().control(u8"写作日历").visible()) << size.cx;
    }
    resize(1000, 700);
    for (auto name : rows) EXPECT_TRUE(w().control(name).visible()) << "back at 1000 x 700";
    EXPECT_TRUE(w().control(u8"写作日历").visible());
}

TEST_F(WritingStatsTest, TheTargetButtonIsReachedWithTabAndPressedWithEnter) {
    open();
    w().bringToFront();
    w().control(u8"文本颜色").focus();
    ASSERT_TRUE(pumpUntil([&] { return focusedName(w()) == u8"文本颜色"; }, 3000));
    EXPECT_EQ(tabWalk(w(), 3), (std::vector<std::u8string>{u8"字数规则", u8"设定目标", u8"写作日历"})) << "below the colour pickers";
    w().control(u8"设定目标").focus();
    TargetDialogDriver driver([](HWND, HWND box) {
        typeInto(box, L"1200");
        keyTo(box, VK_RETURN);
    });
    // Enter goes through the keyboard queue to the focused button; the driver answers the dialog,
    // and the label is polled for up to 5 s since nothing here returns when the dialog closes.
    pressKey(VK_RETURN);
    EXPECT_TRUE(pumpUntil([&] { return label(u8"今日目标") == "今日目标：1200 (0%)"; }, 5000)) << label(u8"今日目标");
}

// Not a check: pictures of the column for people to look at (PENLOOM_DPI picks the prefix's DPI).
TEST_F(WritingStatsTest, Screenshot) {
    seed({{u8"第一章", u8"    开篇。"}, {u8"第二章", u8"    第二章的正文。"}});
    open();
    // As large as the screen shows whole at this DPI, up to 1000 x 700.
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // The work area in design pixels is MulDiv(px, 96, dpi) less 10, capped at 1000 x 700. At 144
    // DPI a 1920 x 1040 work area gives 1270 and 683, so the window is 1000 x 683.
    resize(std::min(1000, MulDiv(work.right - work.left, 96, w().dpi()) - 10),
           std::min(700, MulDiv(work.bottom - work.top, 96, w().dpi()) - 10));
    SetWindowPos(w().hwnd(), nullptr, work.left, work.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    second();
    {
        TargetDialogDriver driver([](HWND, HWND box) {
            typeInto(box, L"3000");
            keyTo(box, VK_RETURN);
        });
        SendMessageW(h(u8"设定目标"), BM_CLICK, 0, 0);
    }
    std::wstring lots;
    for (int i = 0; i < 120; ++i) lots += L"字";
    type(lots);
    // Twenty minutes pass before the next second, so the column is pictured with time elapsed
    // since the typing.
    clock.minute += 20;
    second();
    // Repaints the window and every child now, then pumps 200 ms so the screen holds the current
    // drawing when it is copied.
    RedrawWindow(w().hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    pumpFor(200);
    RECT rc;
    GetClientRect(w().hwnd(), &rc);
    const int width = rc.right, height = rc.bottom;
    // Copies the client area from the window's DC into a compatible bitmap; the previous bitmap is
    // selected back before DeleteDC, and UniqueBitmap owns the copy that savePng writes.
    HDC screen = GetDC(w().hwnd());
    HDC mem = CreateCompatibleDC(screen);
    rt::UniqueBitmap bitmap(CreateCompatibleBitmap(screen, width, height));
    HGDIOBJ old = SelectObject(mem, bitmap.get());
    BitBlt(mem, 0, 0, width, height, screen, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(w().hwnd(), screen);
    const fs::path png = fs::path(PENLOOM_SCREENSHOTS_W) / (L"writing-stats-" + std::to_wstring(w().dpi()) + L"dpi.png");
    EXPECT_TRUE(savePng(bitmap.get(), width, height, png)) << png.string();
}
