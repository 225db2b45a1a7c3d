// 字数规则 and 写作日历 on real windows: the rule chosen from the column and the list's menu and kept for
// the next start, every figure counted by it (today, the target, the book, the export's summary), and
// the calendar of the history file with today's unsaved figures, its years, its days and its closing.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <optional>

#include "app/forms/forms.hpp"
#include "app/history/history_store.hpp"
#include "app/shell/penloom.hpp"
#include "app/store/chapter_store.hpp"
#include "app/writing/calendar_window.hpp"
#include "app/writing/count_rules.hpp"
#include "app/writing/writing_window.hpp"
#include "runtime/charsets.hpp"
#include "runtime/datetime.hpp"
#include "runtime/text.hpp"
#include "runtime/win/dialogs.hpp"
#include "runtime/win/services.hpp"
#include "support.hpp"
#include "writing_fixture.hpp"

using namespace testing_win;
using core::CountRule;
using rt::gbk;

namespace {

// A control of a dialog built from `def`, by the identifier the runtime gives it (its place in the
// definition), inside a group box too.
HWND item(HWND dialog, const rt::WindowDef& def, std::u8string_view name) {
    struct Search {
        int id = 0;
        HWND found = nullptr;
    } s;
    for (std::size_t i = 0; i < def.controls.size(); ++i) {
        if (def.controls[i].name == name) s.id = 1000 + static_cast<int>(i);
    }
    EnumChildWindows(
        dialog,
        [](HWND h, LPARAM lp) -> BOOL {
            auto* search = reinterpret_cast<Search*>(lp);
            if (GetDlgCtrlID(h) != search->id) return TRUE;
            search->found = h;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&s));
    return s.found;
}

std::u8string_view ruleButton(CountRule rule) {
    switch (rule) {
        case CountRule::NonBlank: return u8"规则_字符";
        case CountRule::ChineseOnly: return u8"规则_汉字";
        case CountRule::WordsAsOne: return u8"规则_单词";
    }
    return {};
}

class CountCalendarTest : public WritingWindowFixture {
protected:
    void SetUp() override {
        WritingWindowFixture::SetUp();
        rt::setClock([this] { return clock; });
        fs::create_directory(dir.path() / L"小说大纲");
        exported = dir.path() / L"全书.txt";
        rt::setSaveFileHook([this](const std::wstring&) { return exported.wstring(); });
    }
    void TearDown() override {
        WritingWindowFixture::TearDown();
        rt::setSaveFileHook({});
    }

    fs::path historyFile() const { return dir.path() / L"小说数据" / L"写作统计.txt"; }
    fs::path ruleFile() const { return dir.path() / L"统计设置.ini"; }
    void writeHistory(std::u8string_view utf8) { std::ofstream(historyFile(), std::ios::binary) << gbk(utf8); }

    void open() {
        WritingWindowFixture::open();
        resize(1000, 700);
    }
    void close() {
        if (app && app->writingWindow() && w().alive()) {
            tick();
            w().requestDestroy();
            EXPECT_TRUE(pumpUntil([&] { return !w().alive(); }));
        }
        app.reset();
    }
    // Outer size in design pixels.
    void resize(int width, int height) {
        w().setState(0);
        SetWindowPos(w().hwnd(), nullptr, 0, 0, w().scale(width), w().scale(height), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    std::wstring label(std::u8string_view name) { return text(name); }
    void type(std::wstring_view s) { WritingWindowFixture::type(u8"内容", s); }
    // The clock's second goes by.
    void second(int n = 1) {
        for (int i = 0; i < n; ++i) {
            clock.second += 1;
            if (clock.second == 60) {
                clock.second = 0;
                clock.minute += 1;
            }
            tick(u8"现行时间");
        }
    }

    // The rule chosen in 字数规则 as the author does: the dialog opened by `open`, a radio button clicked,
    // then Enter (or Esc, which leaves the rule as it was).
    void chooseRule(CountRule rule, const std::function<void()>& openDialog, bool confirm = true) {
        TitledWindowDriver driver(L"字数规则", [&](HWND dialog, int) {
            SendMessageW(item(dialog, forms::k字数规则, ruleButton(rule)), BM_CLICK, 0, 0);
            HWND focus = item(dialog, forms::k字数规则, ruleButton(rule));
            PostMessageW(focus, WM_KEYDOWN, confirm ? VK_RETURN : VK_ESCAPE, 1);
            PostMessageW(focus, WM_KEYUP, confirm ? VK_RETURN : VK_ESCAPE, 0xC0000001);
        });
        openDialog();
        EXPECT_EQ(driver.seen, 1);
    }
    // A click on the rule's line in the column: a label acting as a link reacts to the press.
    void clickRuleLine() { SendMessageW(h(u8"字数规则"), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4)); }
    void chooseRule(CountRule rule) {
        chooseRule(rule, [this] { clickRuleLine(); });
    }

    // 导出全书 from the list's menu, 导出 pressed at once; what the box said after.
    std::wstring exportSummary() {
        MessageBoxResponder boxes;
        TitledWindowDriver driver(L"导出全书", [](HWND dialog, int) {
            // What GBK lacks (an emoji, a character of plane 2) goes out in UTF-8.
            SendMessageW(item(dialog, forms::k导出全书, u8"编码_UTF8"), BM_CLICK, 0, 0);
            SendMessageW(item(dialog, forms::k导出全书, u8"导出"), BM_CLICK, 0, 0);
            // Still open after 导出 is a failure to see, not a test that waits for ever.
            if (IsWindow(dialog)) PostMessageW(dialog, WM_CLOSE, 0, 0);
        });
        PostMessageW(w().hwnd(), WM_COMMAND, MAKEWPARAM(w().menuItemId(u8"导出全书"), 0), 0);
        pumpFor(50);
        EXPECT_TRUE(pumpUntil([] { return windowsTitled(L"导出全书").empty(); }));
        EXPECT_EQ(driver.seen, 1);
        return boxes.boxes().empty() ? std::wstring() : boxes.boxes().back().text;
    }

    app::CalendarWindow* calendar() { return w().stats().calendar(); }
    std::wstring calendarLabel(std::u8string_view name) { return windowText(calendar()->control(name).hwnd()); }
    // The pointer over a day of the calendar's grid, or a press on it.
    void pointAt(const std::string& key, UINT message = WM_MOUSEMOVE) {
        const auto cell = core::cellOf(calendar()->view(), key);
        ASSERT_TRUE(cell) << key;
        const auto r = core::cellRect(app::CalendarWindow::kGrid, *cell / 7, *cell % 7, calendar()->dpi());
        SendMessageW(calendar()->hwnd(), message, message == WM_LBUTTONDOWN ? MK_LBUTTON : 0,
                     MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    }

    rt::LocalDateTime clock{.year = 2026, .month = 12, .day = 12, .hour = 21, .minute = 0, .second = 0};
    fs::path exported;
};

}  // namespace

TEST_F(CountCalendarTest, TheRuleIsChosenFromTheColumnOrTheMenuShownThereAndKeptForTheNextStart) {
    open();
    EXPECT_EQ(label(u8"字数规则"), L"字数规则：字符数（含标点）") << "the first rule until one is chosen";
    EXPECT_FALSE(fs::exists(ruleFile())) << "nothing written before the author chooses";
    chooseRule(CountRule::ChineseOnly);
    EXPECT_EQ(label(u8"字数规则"), L"字数规则：仅汉字");
    EXPECT_NE(readBytes(ruleFile()).find("countRule=chineseOnly\r\n"), std::string::npos);

    // From the list's menu; Esc leaves the rule as it was.
    chooseRule(CountRule::WordsAsOne, [this] { menu(u8"设置字数规则"); }, false);
    EXPECT_EQ(label(u8"字数规则"), L"字数规则：仅汉字");
    close();

    // A second start of the program reads the rule it left.
    open();
    EXPECT_EQ(label(u8"字数规则"), L"字数规则：仅汉字");
    chooseRule(CountRule::WordsAsOne, [this] { menu(u8"设置字数规则"); });
    EXPECT_EQ(label(u8"字数规则"), L"字数规则：汉字+英文单词");
    close();
    open();
    EXPECT_EQ(label(u8"字数规则"), L"字数规则：汉字+英文单词");
    close();

    // What another program or a person left there that names no rule: the first rule.
    for (const char* bytes : {"countRule=仅汉字\r\n", "\xFF\xFE\x63\x00", "countRule=chineseOnly\r\ncountRule=x\r\n"}) {
        std::ofstream(ruleFile(), std::ios::binary | std::ios::trunc) << bytes;
        open();
        EXPECT_EQ(label(u8"字数规则"), std::string_view(bytes).ends_with("x\r\n") ? L"字数规则：仅汉字" : L"字数规则：字符数（含标点）")
            << bytes;
        close();
    }
}

TEST_F(CountCalendarTest, TheListMenuEndsWithTheNewItemsAndKeepsItsOrder) {
    open();
    PopupWatch watch;
    // Closed again without a choice: the popup's own loop reads the key.
    PostMessageW(w().hwnd(), WM_KEYDOWN, VK_ESCAPE, 1);
    SendMessageW(h(u8"目录框"), WM_RBUTTONUP, 0, MAKELPARAM(10, 10));
    ASSERT_EQ(watch.popups.size(), 1u);
    const auto& shown = watch.popups[0];
    ASSERT_GE(shown.size(), 14u);
    EXPECT_EQ(shown[11], L"最近删除…") << "the twelfth item, where people and the journeys find it";
    EXPECT_NE(std::find(shown.begin() + 12, shown.end(), L"字数规则…"), shown.end());
    EXPECT_NE(std::find(shown.begin() + 12, shown.end(), L"写作日历…"), shown.end());
}

TEST_F(CountCalendarTest, ARuleFileThatCannotBeWrittenIsToldOnceAndTheRuleHoldsForTheSession) {
    fs::create_directory(ruleFile());  // a folder where the file should be: every replace fails
    open();
    MessageBoxResponder boxes;
    chooseRule(CountRule::ChineseOnly);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_NE(boxes.boxes()[0].text.find(L"无法保存字数规则"), std::wstring::npos);
    EXPECT_NE(boxes.boxes()[0].text.find(L"下次启动时会回到原来的规则"), std::wstring::npos) << "never a silent 'saved'";
    EXPECT_EQ(label(u8"字数规则"), L"字数规则：仅汉字");
    chooseRule(CountRule::WordsAsOne);
    EXPECT_EQ(boxes.boxes().size(), 1u) << "told once";
    EXPECT_EQ(label(u8"字数规则"), L"字数规则：汉字+英文单词");
    close();
    open();
    EXPECT_EQ(label(u8"字数规则"), L"字数规则：字符数（含标点）");
}

TEST_F(CountCalendarTest, TodayAndTheTargetCountByTheRuleAndSwitchingMidDayMovesNeither) {
    seed({ch(u8"第一章", u8"旧的正文，不算今天写的。")});
    open();
    second();
    // 他说：Don't panic😀 is 14 characters, 2 Chinese ones, 6 with each word once.
    type(L"他说：Don't panic😀");
    second();
    EXPECT_EQ(label(u8"今日字数"), L"今日字数：14");
    chooseRule(CountRule::ChineseOnly);
    EXPECT_EQ(label(u8"今日字数"), L"今日字数：14") << "switching is no writing";
    second();
    EXPECT_EQ(label(u8"今日字数"), L"今日字数：14");
    type(L" 好的, ok 12");
    second();
    EXPECT_EQ(label(u8"今日字数"), L"今日字数：16") << "two Chinese characters more";
    {
        TitledWindowDriver driver(L"今日目标", [](HWND dialog, int) {
            HWND box = item(dialog, forms::k今日目标, u8"目标字数");
            SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"20"));
            PostMessageW(box, WM_KEYDOWN, VK_RETURN, 1);
        });
        click(u8"设定目标");
    }
    EXPECT_EQ(label(u8"今日目标"), L"今日目标：20 (80%)");
    EXPECT_EQ(w().control(u8"目标进度").position(), 80);
    chooseRule(CountRule::WordsAsOne);
    type(L" hello world");
    second();
    EXPECT_EQ(label(u8"今日字数"), L"今日字数：18") << "two words more";
    EXPECT_EQ(label(u8"今日目标"), L"今日目标：20 (90%)");
    EXPECT_EQ(w().control(u8"目标进度").position(), 90);
    second(6);
    EXPECT_NE(readBytes(historyFile()).find("2026-12-12\t18\r\n"), std::string::npos) << "the file holds what was shown";
    // Deleting what was typed, by the rule in use, comes off again.
    SendMessageW(h(u8"内容"), EM_SETSEL, 0, 16);
    SendMessageW(h(u8"内容"), WM_CHAR, VK_BACK, 1);
    second();
    EXPECT_EQ(label(u8"今日字数"), L"今日字数：12") << "他说：Don't panic😀 is six by this rule";
}

TEST_F(CountCalendarTest, TheBookIsTheSumOfItsChaptersByEveryRuleAndTheExportSaysTheSame) {
    // Chinese, Latin words and numbers, an emoji and a character of plane 2 (four bytes in the store),
    // full-width spaces and tabs (which the count label counts and no rule does).
    const std::vector<std::u16string> texts = {
        u"第一章　风起\r\n    他说：“Don't panic, it's only e-mail.”",
        u"３个iPhone，售价1,999.50元！\t𠮷野家😀👍🏽",
        u"",
        u"Hello world, 你好世界。",
    };
    std::vector<Chapter> book;
    for (std::size_t i = 0; i < texts.size(); ++i) book.push_back({gbk(u8"章") + std::to_string(i), rt::utf16ToStored(texts[i])});
    seed(book);
    open();
    MessageBoxResponder boxes(IDOK);
    type(L"新写的 two words ");  // the chapter on screen counts as shown, not as stored
    const std::wstring onScreen = text(u8"内容");
    const std::u16string typed(onScreen.begin(), onScreen.end());
    ASSERT_NE(typed, texts[0]);
    for (CountRule rule : core::kCountRules) {
        if (rule != CountRule::NonBlank) chooseRule(rule);  // the first rule until another is chosen
        second();
        std::size_t sum = core::countBy(rule, typed);
        for (std::size_t i = 1; i < texts.size(); ++i) sum += core::countStored(rule, book[i].text);
        EXPECT_EQ(label(u8"全书字数"), L"全书：" + std::to_wstring(sum) + L" 字/4 章") << int(rule);
        EXPECT_NE(exportSummary().find(L"共 4 章，" + std::to_wstring(sum) + L" 字，"), std::wstring::npos) << int(rule);
    }
    // Moving between chapters, deleting one and taking it back from 最近删除 leave the sum as it was.
    const std::wstring whole = label(u8"全书字数");
    choose(3);
    second();
    EXPECT_EQ(label(u8"全书字数"), whole);
    click(u8"删除选中");
    second();
    EXPECT_NE(label(u8"全书字数"), whole);
    const auto deleted = app->history().deleted(core::localSeconds(2026, 12, 12, 21, 1, 0));
    ASSERT_EQ(deleted.size(), 1u);
    ASSERT_TRUE(w().restoreDeleted(deleted[0]));
    second();
    EXPECT_EQ(label(u8"全书字数"), whole);
    EXPECT_NE(exportSummary().find(L"共 4 章，"), std::wstring::npos);
}

TEST_F(CountCalendarTest, TheCalendarShowsTheHistoryWithTodaysUnsavedFiguresItsRunsAndItsYears) {
    // Five days in a row at the start of December, two of them at the target; an older Penloom wrote 2025,
    // without net lines.
    writeHistory(u8"# 写作统计\r\n目标\t3000\r\n"
                 u8"2025-03-01\t700\r\n2025-03-02\t900\r\n"
                 u8"2026-12-01\t3000\r\n#净增\t2026-12-01\t2900\r\n"
                 u8"2026-12-02\t1200\r\n#净增\t2026-12-02\t-300\r\n"
                 u8"2026-12-03\t4600\r\n#净增\t2026-12-03\t4600\r\n"
                 u8"2026-12-04\t10\r\n2026-12-05\t20\r\n"
                 u8"2026-12-11\t500\r\n#净增\t2026-12-11\t480\r\n");
    open();
    type(L"今天写了八个字。");
    second();
    EXPECT_EQ(readBytes(historyFile()).find("2026-12-12"), std::string::npos) << "today's figure not yet in the file";
    click(u8"写作日历");
    ASSERT_NE(calendar(), nullptr);
    const HWND shown = calendar()->hwnd();
    EXPECT_EQ(GetWindow(shown, GW_OWNER), w().hwnd()) << "owned by the writing window";
    EXPECT_EQ(windowsTitled(L"写作日历"), std::vector<HWND>{shown});
    EXPECT_EQ(calendarLabel(u8"年份"), L"2026 年");
    EXPECT_EQ(calendarLabel(u8"本年合计"), L"全年新增 9338 字　净增 7688 字（部分日子没有净增记录）　写作 7 天");
    EXPECT_EQ(calendarLabel(u8"连续天数"), L"当前连续 2 天　最长连续 5 天　达到每日目标（3000 字）2 天");
    EXPECT_EQ(calendarLabel(u8"当日"), L"2026年12月12日 星期六：新增 8 字，净增 8 字") << "today, as the panel holds it";
    // A second click brings the one open forward rather than opening another.
    menu(u8"打开写作日历");
    EXPECT_EQ(windowsTitled(L"写作日历"), std::vector<HWND>{shown});

    // Pointing at a day, and clicking one.
    pointAt("2026-12-03");
    EXPECT_EQ(calendarLabel(u8"当日"), L"2026年12月3日 星期四：新增 4600 字，净增 4600 字，达到目标");
    pointAt("2026-12-04", WM_LBUTTONDOWN);
    EXPECT_EQ(calendarLabel(u8"当日"), L"2026年12月4日 星期五：新增 10 字，净增 —");
    pointAt("2026-12-07");
    EXPECT_EQ(calendarLabel(u8"当日"), L"2026年12月7日 星期一：没有写作记录");
    // Between two days and beside the grid the day shown stays.
    SendMessageW(shown, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
    EXPECT_EQ(calendarLabel(u8"当日"), L"2026年12月7日 星期一：没有写作记录");

    // Typing on in the writing window: the calendar follows at the clock's second.
    pointAt("2026-12-12");
    type(L"再写四字");
    second();
    EXPECT_EQ(calendarLabel(u8"当日"), L"2026年12月12日 星期六：新增 12 字，净增 12 字");
    EXPECT_EQ(calendarLabel(u8"本年合计"), L"全年新增 9342 字　净增 7692 字（部分日子没有净增记录）　写作 7 天");

    // Back a year to what an older Penloom wrote: no net figures, not a net of 0. No year before it.
    EXPECT_FALSE(calendar()->control(u8"下一年").enabled()) << "nothing written after this year";
    SendMessageW(calendar()->control(u8"上一年").hwnd(), BM_CLICK, 0, 0);
    EXPECT_EQ(calendarLabel(u8"年份"), L"2025 年");
    EXPECT_EQ(calendarLabel(u8"本年合计"), L"全年新增 1600 字　净增 —　写作 2 天");
    EXPECT_EQ(calendarLabel(u8"当日"), L"2025年12月12日 星期五：没有写作记录") << "the same day of that year";
    EXPECT_FALSE(calendar()->control(u8"上一年").enabled());
    pointAt("2025-03-02");
    EXPECT_EQ(calendarLabel(u8"当日"), L"2025年3月2日 星期日：新增 900 字，净增 —");
    SendMessageW(calendar()->control(u8"下一年").hwnd(), BM_CLICK, 0, 0);
    EXPECT_EQ(calendarLabel(u8"年份"), L"2026 年");
    EXPECT_EQ(calendarLabel(u8"当日"), L"2026年3月2日 星期一：没有写作记录");
}

TEST_F(CountCalendarTest, TheArrowKeysWalkTheDaysAndPageKeysTheYears) {
    writeHistory(u8"2025-12-31\t5\r\n2026-01-05\t7\r\n");
    open();
    // The pointer resting where the calendar opens does not choose a day for the keyboard.
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2);
    click(u8"写作日历");
    ASSERT_NE(calendar(), nullptr);
    calendar()->bringToFront();
    SetForegroundWindow(calendar()->hwnd());
    ASSERT_TRUE(pumpUntil([&] { return GetForegroundWindow() == calendar()->hwnd(); }, 3000));
    const struct {
        UINT key;
        const wchar_t* day;
    } steps[] = {
        {VK_LEFT, L"2026年12月5日"}, {VK_UP, L"2026年12月4日"}, {VK_DOWN, L"2026年12月5日"}, {VK_RIGHT, L"2026年12月12日"},
        {VK_RIGHT, L"2026年12月19日"}, {VK_PRIOR, L"2025年12月19日"}, {VK_NEXT, L"2026年12月19日"},
    };
    for (const auto& s : steps) {
        pressKey(s.key);
        EXPECT_TRUE(calendarLabel(u8"当日").starts_with(s.day)) << calendarLabel(u8"当日");
    }
    // To the first day of the year and no further.
    pressKey(VK_PRIOR);
    for (int i = 0; i < 60; ++i) pressKey(VK_LEFT);
    for (int i = 0; i < 8; ++i) pressKey(VK_UP);
    EXPECT_EQ(calendarLabel(u8"当日"), L"2025年1月1日 星期三：没有写作记录");
    pressKey(VK_ESCAPE);
    EXPECT_TRUE(pumpUntil([&] { return calendar() == nullptr; }, 3000)) << "Esc closes it";
    EXPECT_TRUE(w().alive());
}

TEST_F(CountCalendarTest, ADamagedHistoryIsSetAsideAndTheCalendarShowsWhatIsCountedFromNow) {
    writeHistory(u8"2026-12-11\t500\r\n2026-12-11\t600\r\n");  // a day twice
    MessageBoxResponder boxes;
    open();
    second();
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_NE(boxes.boxes()[0].text.find(L"已损坏"), std::wstring::npos);
    type(L"一二三");
    second();
    menu(u8"打开写作日历");
    ASSERT_NE(calendar(), nullptr);
    EXPECT_EQ(calendarLabel(u8"本年合计"), L"全年新增 3 字　净增 3 字　写作 1 天");
    EXPECT_EQ(calendarLabel(u8"连续天数"), L"当前连续 1 天　最长连续 1 天　未设每日目标");
    pointAt("2026-12-11");
    EXPECT_EQ(calendarLabel(u8"当日"), L"2026年12月11日 星期五：没有写作记录");
    EXPECT_EQ(boxes.boxes().size(), 1u);
}

TEST_F(CountCalendarTest, ClosingTheWritingWindowClosesTheCalendarWithItAndNothingIsLost) {
    open();
    click(u8"写作日历");
    ASSERT_NE(calendar(), nullptr);
    const HWND shown = calendar()->hwnd();
    // Closed by itself and opened again: one at a time.
    SendMessageW(calendar()->control(u8"关闭").hwnd(), BM_CLICK, 0, 0);
    EXPECT_TRUE(pumpUntil([&] { return !IsWindow(shown); }, 3000));
    click(u8"写作日历");
    ASSERT_NE(calendar(), nullptr);
    const HWND again = calendar()->hwnd();
    EXPECT_EQ(windowsTitled(L"写作日历"), std::vector<HWND>{again});
    type(L"关窗之前写的字");
    // The writing window goes first, by its own close button, with the calendar open.
    MessageBoxResponder boxes;
    click(u8"码字关闭");
    EXPECT_TRUE(pumpUntil([&] { return !w().alive(); }, 10000));
    EXPECT_FALSE(IsWindow(again)) << "the calendar goes with its writing window";
    EXPECT_TRUE(windowsTitled(L"写作日历").empty());
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_NE(readBytes(historyFile()).find("2026-12-12\t7\r\n"), std::string::npos);
    EXPECT_EQ(closeAndReadStore()[0].text, gbk(u8"关窗之前写的字"));
    // A writing window opened again opens its own calendar.
    open();
    click(u8"写作日历");
    ASSERT_NE(calendar(), nullptr);
    EXPECT_EQ(calendarLabel(u8"本年合计"), L"全年新增 7 字　净增 7 字　写作 1 天");
}

// Not a check: pictures of the column and the calendar for people to look at (PENLOOM_DPI picks the DPI).
TEST_F(CountCalendarTest, Screenshot) {
    writeHistory(u8"目标\t3000\r\n"
                 u8"2026-01-05\t800\r\n2026-02-10\t3100\r\n2026-03-01\t1600\r\n2026-03-02\t4700\r\n"
                 u8"2026-06-18\t2500\r\n2026-09-09\t3000\r\n2026-11-30\t1200\r\n2026-12-01\t3200\r\n"
                 u8"2026-12-02\t5000\r\n2026-12-03\t200\r\n2026-12-11\t2800\r\n");
    seed({ch(u8"第一章", u8"    开篇。"), ch(u8"第二章", u8"    第二章的正文。")});
    open();
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    resize(std::min(1000, MulDiv(work.right - work.left, 96, w().dpi()) - 10),
           std::min(700, MulDiv(work.bottom - work.top, 96, w().dpi()) - 10));
    SetWindowPos(w().hwnd(), nullptr, work.left, work.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    chooseRule(CountRule::WordsAsOne);
    type(L"今天写下的一段话，with some English words.");
    clock.minute += 20;
    second();
    RedrawWindow(w().hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    pumpFor(200);
    const fs::path shots(PENLOOM_SCREENSHOTS_W);
    const std::wstring dpi = std::to_wstring(w().dpi()) + L"dpi.png";
    EXPECT_TRUE(saveWindowPng(w().hwnd(), shots / (L"count-rule-column-" + dpi)));
    click(u8"写作日历");
    ASSERT_NE(calendar(), nullptr);
    SetWindowPos(calendar()->hwnd(), HWND_TOP, work.left + 20, work.top + 20, 0, 0, SWP_NOSIZE);
    pointAt("2026-12-02");
    RedrawWindow(calendar()->hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    pumpFor(200);
    EXPECT_TRUE(saveWindowPng(calendar()->hwnd(), shots / (L"writing-calendar-" + dpi)));
    TitledWindowDriver driver(L"字数规则", [&](HWND dialog, int) {
        pumpFor(100);
        EXPECT_TRUE(saveWindowPng(dialog, shots / (L"count-rule-dialog-" + dpi)));
        PostMessageW(dialog, WM_CLOSE, 0, 0);
    });
    clickRuleLine();
}
