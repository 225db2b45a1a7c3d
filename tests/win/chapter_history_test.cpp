// 章节历史 and 最近删除 on a stand-in for the writing window: a small host of our own over a real history
// in a temporary folder, so these windows are tried apart from the writing window's own work.
#include <windows.h>

#include <richedit.h>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/context/context.hpp"
#include "app/writing/chapter_history_window.hpp"
#include "runtime/datetime.hpp"
#include "runtime/text.hpp"
#include "runtime/win/services.hpp"
#include "support.hpp"

using namespace testing_win;
using core::VersionReason;
using rt::gbk;

namespace {

// The host window's definition: a captioned 810 by 420 window with no controls of its own, so it
// serves only as owner and target for the history windows.
const rt::WindowDef kStandIn{.name = u8"码字窗口", .title = u8"码字窗口", .w = 810, .h = 420, .captionBar = true, .controls = {}};

// Builds the application context over the test's temporary program folder and the fixture's Win32
// UI.
class TestContext : public app::Context {
public:
    TestContext(fs::path dir, rt::Ui& ui) : Context(std::move(dir), ui) {}
};

// Turns the broken-down local time into seconds through core::localSeconds; every timestamp handed
// to the history goes through it, so times written agree with the fixture's clock.
std::int64_t seconds(const rt::LocalDateTime& t) { return core::localSeconds(t.year, t.month, t.day, t.hour, t.minute, t.second); }

// The writing window as the history windows see it: a chapter on screen, its editor's text, and the two
// restores carried out on the history the way the writing window does.
class StandInHost : public app::HistoryHost {
public:
    explicit StandInHost(app::Context& app) : app_(app) {}
    rt::Window& window() override { return writing; }
    int shownPlace() const override { return place; }
    std::string shownName() override { return name; }
    const std::string& editorText() const override { return text; }
    void saveNow() override { ++saves; }
    // Records the text asked for even if the restore then fails. The on-screen text is first
    // written to the history as a BeforeRestore version; only if that write does not report Failed
    // is the editor text replaced, so a failed save leaves the text unchanged and the result
    // false.
    bool restoreVersion(std::string_view t) override {
        restored.emplace_back(t);
        // The character count is the length of the wide form of the text, the same measure take()
        // passes, so counts in the list compare like with like.
        const auto count = static_cast<std::uint32_t>(rt::toWide(text).size());
        if (app_.history().takeVersion(static_cast<std::size_t>(place), name, text, count, VersionReason::BeforeRestore,
                                       seconds(rt::now())) == core::HistoryStore::Taken::Failed) {
            return false;
        }
        text = t;
        return true;
    }
    // Records the name, then the result is whatever the history's chapterRestored reports for that
    // chapter at the current clock time.
    bool restoreDeleted(const core::DeletedChapter& d) override {
        restoredChapters.push_back(d.name);
        return app_.history().chapterRestored(d.chapter, seconds(rt::now()));
    }

    rt::Window writing{kStandIn};
    // -1 means no chapter is on screen; the tests set it and expect an empty version list.
    int place = 0;
    std::string name, text;
    // Counts saveNow calls; opening the history window is expected to save once before listing
    // versions.
    int saves = 0;
    std::vector<std::string> restored, restoredChapters;

private:
    app::Context& app_;
};

class ChapterHistoryTest : public ::testing::Test {
protected:
    // Any last-window-gone action is replaced by an empty one, and rt::now() is made to return
    // `clock`, so times written by the host and shown in the lists follow the fixture's clock. The
    // data folder must exist before the history opens in it, and the two chapters are registered
    // before any version is taken for place 0 or 1.
    void SetUp() override {
        rt::setLastWindowGoneHandler([] {});
        rt::setClock([this] { return clock; });
        fs::create_directories(folder());
        app = std::make_unique<TestContext>(dir.path(), ui);
        history().open(folder());
        ASSERT_TRUE(history().matchChapters({gbk(u8"第一章 雨夜"), gbk(u8"第二章 旧城")}, now()));
        host = std::make_unique<StandInHost>(*app);
        host->name = gbk(u8"第一章 雨夜");
    }
    // Released in reverse order of dependence: the tools hold the host and context, and the host
    // holds the context; then the clock and the window-gone handler go back to empty.
    void TearDown() override {
        tools.reset();
        host.reset();
        app.reset();
        rt::setClock({});
        rt::setLastWindowGoneHandler({});
    }

    fs::path folder() const { return dir.path() / L"小说数据"; }
    core::HistoryStore& history() { return app->history(); }
    std::int64_t now() const { return seconds(clock); }
    // A version of the chapter at `place`, a minute after the last.
    void take(std::size_t place, const char8_t* name, const char8_t* text, VersionReason why = VersionReason::Left,
              const char8_t* label = u8"") {
        // The clock moves before writing, so from 14:00:00 the first version is stamped 14:01, the
        // second 14:02, and so on; the row times in the tests follow from this.
        ++clock.minute;
        const std::string t = gbk(text);
        ASSERT_EQ(history().takeVersion(place, gbk(name), t, static_cast<std::uint32_t>(rt::toWide(t).size()), why, now(), gbk(label)),
                  core::HistoryStore::Taken::Written);
    }
    // The host window is created first because the history window is owned by it; the pump lets
    // the new window finish its opening work, including the one saveNow call.
    void open() {
        host->writing.create();
        tools = std::make_unique<app::HistoryTools>(*host, *app);
        tools->openHistory();
        ASSERT_NE(win(), nullptr);
        pumpFor(30);
    }
    app::ChapterHistoryWindow* win() { return tools->historyWindow(); }
    rt::Control& c(std::u8string_view name) { return win()->control(name); }
    void click(rt::Window& w, std::u8string_view name) {
        SendMessageW(w.control(name).hwnd(), BM_CLICK, 0, 0);
        pumpFor(20);
    }
    // A row chosen as a click on it: the selection, then the list's notification to its window.
    static void choose(rt::Window& w, std::u8string_view list, int row) {
        HWND h = w.control(list).hwnd();
        SendMessageW(h, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
        SendMessageW(GetParent(h), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), LBN_SELCHANGE), reinterpret_cast<LPARAM>(h));
        pumpFor(20);
    }
    std::string status(rt::Window& w) { return w.control(u8"状态").text(); }

    // The comparison's look at each character: '=' plain, '+' underlined, '-' struck through, '?' both or odd.
    std::string looks() {
        HWND rich = c(u8"对比内容").hwnd();
        const int n = static_cast<int>(shownText().size());
        std::string out;
        for (int i = 0; i < n; ++i) {
            CHARRANGE r{i, i + 1};
            SendMessageW(rich, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
            CHARFORMAT2W f{};
            f.cbSize = sizeof f;
            SendMessageW(rich, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&f));
            const bool under = (f.dwEffects & CFE_UNDERLINE) != 0, struck = (f.dwEffects & CFE_STRIKEOUT) != 0;
            out += under && struck ? '?' : under ? '+' : struck ? '-' : '=';
        }
        return out;
    }
    // As the control holds it: a paragraph's end is one '\r' (WM_GETTEXT would give "\r\n").
    std::wstring shownText() {
        // A 65536-character buffer; the size given to EM_GETTEXTEX is in bytes and code page 1200
        // asks for UTF-16. The returned count trims the buffer, and a zero or negative count gives
        // an empty string.
        std::wstring out(1 << 16, L'\0');
        GETTEXTEX ask{static_cast<DWORD>(out.size() * sizeof(wchar_t)), GT_DEFAULT, 1200, nullptr, nullptr};
        const auto n = SendMessageW(c(u8"对比内容").hwnd(), EM_GETTEXTEX, reinterpret_cast<WPARAM>(&ask), reinterpret_cast<LPARAM>(out.data()));
        out.resize(static_cast<std::size_t>(n > 0 ? n : 0));
        return out;
    }
    std::pair<int, int> selection() {
        CHARRANGE r{};
        SendMessageW(c(u8"对比内容").hwnd(), EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&r));
        return {static_cast<int>(r.cpMin), static_cast<int>(r.cpMax)};
    }
    static std::wstring clipboardText() {
        std::wstring out;
        // A marker string instead of an empty one, so a busy clipboard fails the comparison
        // visibly rather than looking like an empty copy.
        if (!OpenClipboard(nullptr)) return L"(clipboard busy)";
        if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
            if (auto* p = static_cast<const wchar_t*>(GlobalLock(h))) {
                out = p;
                GlobalUnlock(h);
            }
        }
        CloseClipboard();
        return out;
    }

    TempProgramDir dir{L"history"};
    rt::Win32Ui ui;
    // Any message box raised during a test is answered No unless a test sets another button.
    MessageBoxResponder boxes{IDNO};
    // All history times in the tests are counted from this start: 14:00:00, then a minute per
    // take().
    rt::LocalDateTime clock{2026, 12, 13, 14, 0, 0};
    std::unique_ptr<TestContext> app;
    std::unique_ptr<StandInHost> host;
    std::unique_ptr<app::HistoryTools> tools;
};

// Only place 0's three versions are listed, newest first. Columns are time, reason, label,
// character count and change from the version before: 5 is 7 fewer than 12, 12 is 5 more than 7,
// and the oldest has no change. Its third column holds 第一章, the name that version was taken under.
// The newest equals the host text, so there is no change to step to.
TEST_F(ChapterHistoryTest, ListsTheChaptersVersionsNewestFirstInColumns) {
    take(0, u8"第一章", u8"林远推门进来。");
    take(1, u8"第二章 旧城", u8"旧城的街道。");
    take(0, u8"第一章 雨夜", u8"林远推门进来，雨水滴落。", VersionReason::Periodic);
    take(0, u8"第一章 雨夜", u8"林远推门。", VersionReason::Manual, u8"删短以前");
    host->text = gbk(u8"林远推门。");
    open();
    EXPECT_EQ(host->saves, 1);
    EXPECT_EQ(windowText(win()->hwnd()), L"章节历史 - 第一章 雨夜");
    auto& list = c(u8"版本列表");
    ASSERT_EQ(list.itemCount(), 3);
    EXPECT_EQ(list.itemText(0), gbk(u8"2026-12-13 14:04\t手动保存\t删短以前\t5\t−7"));
    EXPECT_EQ(list.itemText(1), gbk(u8"2026-12-13 14:03\t定时\t\t12\t+5"));
    EXPECT_EQ(list.itemText(2), gbk(u8"2026-12-13 14:01\t离开本章\t第一章\t7\t"));
    EXPECT_EQ(list.position(), 0);
    EXPECT_EQ(status(*win()), gbk(u8"与当前内容相同"));
    EXPECT_FALSE(c(u8"下一处").enabled());
    EXPECT_TRUE(c(u8"恢复此版本").enabled());
}

TEST_F(ChapterHistoryTest, AChosenVersionIsComparedWithTheCurrentTextOrWithTheOneBefore) {
    take(0, u8"第一章 雨夜", u8"猫在屋里\r\n狗在门外");
    take(0, u8"第一章 雨夜", u8"猫睡在屋里\r\n狗在门外");
    host->text = gbk(u8"猫睡在屋里\r\n狗在外面叫");
    open();
    // Against the current text: the version's "门外" taken away, "外面叫" added; one unit a line break.
    EXPECT_EQ(shownText(), L"猫睡在屋里\r狗在门外面叫");
    // Traced: positions 0 to 7 shared, 8 (门) struck, 9 (外) shared, 10 and 11 (面叫) added; one
    // struck run and one added run give the status's 1 and 1.
    EXPECT_EQ(looks(), "========-=++");
    EXPECT_EQ(status(*win()), gbk(u8"插入 1 处，删除 1 处"));
    SendMessageW(c(u8"对比_上一版").hwnd(), BM_CLICK, 0, 0);
    pumpFor(20);
    EXPECT_EQ(shownText(), L"猫睡在屋里\r狗在门外");
    EXPECT_EQ(looks(), "=+========");
    EXPECT_EQ(status(*win()), gbk(u8"插入 1 处，删除 0 处"));
    // The oldest has nothing before it: all of it is new.
    choose(*win(), u8"版本列表", 1);
    // The oldest text is 猫在屋里, a line break and 狗在门外: 4 + 1 + 4 = 9 characters, all added.
    EXPECT_EQ(looks(), "+++++++++");
    SendMessageW(c(u8"对比_当前").hwnd(), BM_CLICK, 0, 0);
    pumpFor(20);
    EXPECT_EQ(shownText(), L"猫睡在屋里\r狗在门外面叫");
    EXPECT_EQ(looks(), "=+======-=++");
}

// The author types on in the writing window and comes back: the comparison with the current text is
// redone then, with the same version chosen; coming back with nothing typed redoes nothing.
TEST_F(ChapterHistoryTest, ComingBackAfterTypingComparesWithTheTextAsItIsNow) {
    take(0, u8"第一章 雨夜", u8"猫在屋里");
    take(0, u8"第一章 雨夜", u8"猫睡在屋里");
    host->text = gbk(u8"猫睡在屋里");
    open();
    choose(*win(), u8"版本列表", 1);
    EXPECT_EQ(shownText(), L"猫睡在屋里");
    EXPECT_EQ(looks(), "=+===");
    // What the system sends when the author clicks back into this window.
    auto comeBack = [&] {
        // WM_ACTIVATE with WA_ACTIVE is sent straight to the window, so the redone comparison can
        // be checked without moving focus.
        SendMessageW(win()->hwnd(), WM_ACTIVATE, WA_ACTIVE, 0);
        pumpFor(20);
    };
    host->text = gbk(u8"猫睡在屋里了");
    comeBack();
    EXPECT_EQ(c(u8"版本列表").position(), 1) << "the same version still chosen";
    EXPECT_EQ(shownText(), L"猫睡在屋里了");
    // 睡 and the typed 了 are two separate added runs, hence 2 insertions.
    EXPECT_EQ(looks(), "=+===+");
    EXPECT_EQ(status(*win()), gbk(u8"插入 2 处，删除 0 处"));
    // Against the version before it, the author's typing changes nothing shown.
    SendMessageW(c(u8"对比_上一版").hwnd(), BM_CLICK, 0, 0);
    pumpFor(20);
    // In the compare-with-previous mode the host text plays no part, so the looks after coming
    // back must equal these.
    const std::string before = looks();
    host->text = gbk(u8"全都删了");
    comeBack();
    EXPECT_EQ(looks(), before);
}

TEST_F(ChapterHistoryTest, NextAndPreviousSelectEachChangeInTurnByButtonAndKey) {
    take(0, u8"第一章 雨夜", u8"一二三四五六七八九十");
    host->text = gbk(u8"一二X四五六Y八九十Z");
    open();
    // Shown as 一二三X四五六七Y八九十Z: 三→X at 2, 七→Y at 7, Z added at 12; the first selected on choosing.
    EXPECT_EQ(selection(), std::make_pair(2, 4));
    click(*win(), u8"下一处");
    EXPECT_EQ(selection(), std::make_pair(7, 9));
    // Brings the history window to the front before the key presses; F7 steps forward and Shift+F7
    // back, like the buttons.
    SetForegroundWindow(win()->hwnd());
    pumpFor(50);
    pressKey(VK_F7);
    EXPECT_EQ(selection(), std::make_pair(12, 13));
    click(*win(), u8"下一处");  // past the last it stays
    EXPECT_EQ(selection(), std::make_pair(12, 13));
    pressKey(VK_F7, {VK_SHIFT});
    EXPECT_EQ(selection(), std::make_pair(7, 9));
    click(*win(), u8"上一处");
    EXPECT_EQ(selection(), std::make_pair(2, 4));
}

TEST_F(ChapterHistoryTest, RestoreHandsTheChosenTextToTheHostAndTheListGainsTheTextPutAside) {
    take(0, u8"第一章 雨夜", u8"最早的开头");
    take(0, u8"第一章 雨夜", u8"改过的开头");
    host->text = gbk(u8"现在的开头");
    open();
    choose(*win(), u8"版本列表", 1);
    click(*win(), u8"恢复此版本");
    ASSERT_EQ(host->restored.size(), 1u);
    // Row 1 is the older version, so its text is what reaches the host.
    EXPECT_EQ(host->restored[0], gbk(u8"最早的开头"));
    auto& list = c(u8"版本列表");
    ASSERT_EQ(list.itemCount(), 3);
    // The host's BeforeRestore write puts a third version at the top, and the list reselects it.
    EXPECT_NE(list.itemText(0).find(gbk(u8"恢复之前")), std::string::npos);
    EXPECT_EQ(list.position(), 0);
    // The version put aside holds the text that was on screen.
    EXPECT_EQ(shownText(), L"现在最早的开头");
    // Row 0 now holds the old screen text 现在的开头, compared with the restored text: 现在 struck, 最早
    // added, 的开头 shared.
    EXPECT_EQ(looks(), "--++===");
}

TEST_F(ChapterHistoryTest, CopyPutsTheChosenVersionOnTheClipboard) {
    take(0, u8"第一章 雨夜", u8"第一行\r\n第二行😀");
    take(0, u8"第一章 雨夜", u8"后来的");
    open();
    choose(*win(), u8"版本列表", 1);
    click(*win(), u8"复制");
    // Unlike shownText(), the clipboard keeps the "\r\n" line break and the surrogate pair of the
    // emoji as stored.
    EXPECT_EQ(clipboardText(), L"第一行\r\n第二行😀");
    EXPECT_EQ(status(*win()), gbk(u8"已复制这个版本的全文。"));
}

TEST_F(ChapterHistoryTest, AVersionThatCannotBeReadBackSaysSoAndCannotBeRestoredOrCopied) {
    take(0, u8"第一章 雨夜", u8"这一版会坏掉");
    take(0, u8"第一章 雨夜", u8"这一版完好");
    // The older version's last byte changed on disk after the history was read: its check no longer
    // holds. Records: the chapters' order, then the two versions.
    const fs::path file = history().writingFile();
    std::string bytes = readBytes(file);
    // Each record starts with the same four-byte marker; the byte just before the third marker is
    // the last byte of the second record, the older version.
    const std::size_t second = bytes.find("PLHR", bytes.find("PLHR") + 4), third = bytes.find("PLHR", second + 4);
    ASSERT_NE(third, std::string::npos);
    // XOR with a nonzero value always changes the byte, so the stored check no longer matches.
    bytes[third - 1] = static_cast<char>(bytes[third - 1] ^ 0x5A);
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    host->text = gbk(u8"这一版完好");
    open();
    ASSERT_EQ(c(u8"版本列表").itemCount(), 2);
    // Row 0, the intact newer version, is chosen on opening, so restoring is still allowed until
    // the damaged row is chosen.
    EXPECT_TRUE(c(u8"恢复此版本").enabled());
    choose(*win(), u8"版本列表", 1);
    EXPECT_NE(status(*win()).find(gbk(u8"读不出来")), std::string::npos);
    EXPECT_FALSE(c(u8"恢复此版本").enabled());
    EXPECT_FALSE(c(u8"复制").enabled());
    EXPECT_EQ(shownText(), L"");
    // With the button disabled the click reaches nothing, so the host must see no restore.
    click(*win(), u8"恢复此版本");
    EXPECT_TRUE(host->restored.empty());
    // The one after it, against it, is all new, and says why.
    choose(*win(), u8"版本列表", 0);
    SendMessageW(c(u8"对比_上一版").hwnd(), BM_CLICK, 0, 0);
    pumpFor(20);
    EXPECT_TRUE(c(u8"恢复此版本").enabled());
    // With nothing readable before it, all five characters of 这一版完好 show as added.
    EXPECT_EQ(looks(), "+++++");
    EXPECT_NE(status(*win()).find(gbk(u8"上一版本读不出来")), std::string::npos);
    // The next comparison starts afresh: nothing of the last one's looks stays on the text.
    SendMessageW(c(u8"对比_当前").hwnd(), BM_CLICK, 0, 0);
    pumpFor(20);
    // Text and host text are equal here, so every character must be plain: the added underlines of
    // the previous comparison are cleared.
    EXPECT_EQ(looks(), "=====");
    EXPECT_EQ(status(*win()), gbk(u8"与当前内容相同"));
}

TEST_F(ChapterHistoryTest, NoChapterOnScreenGivesAnEmptyListWithANote) {
    take(0, u8"第一章 雨夜", u8"有内容");
    host->place = -1;
    open();
    EXPECT_EQ(c(u8"版本列表").itemCount(), 0);
    EXPECT_NE(status(*win()).find(gbk(u8"没有打开的章节")), std::string::npos);
    for (auto b : {u8"恢复此版本", u8"复制", u8"上一处", u8"下一处"}) EXPECT_FALSE(c(b).enabled());
    // Another chapter shown while the window is open: it follows.
    host->place = 1;
    host->name = gbk(u8"第二章 旧城");
    take(1, u8"第二章 旧城", u8"旧城");
    // The tools are told directly that another chapter is shown; the list and title are rebuilt
    // from the host's new place and name.
    tools->chapterShown();
    EXPECT_EQ(c(u8"版本列表").itemCount(), 1);
    EXPECT_EQ(windowText(win()->hwnd()), L"章节历史 - 第二章 旧城");
}

TEST_F(ChapterHistoryTest, RecentlyDeletedListsRestoresAndEmptiesOnlyWhenTheAuthorAgrees) {
    take(0, u8"第一章 雨夜", u8"留着");
    // Two more chapters registered so that places 2 and 3 exist to be deleted.
    ASSERT_TRUE(history().matchChapters({gbk(u8"第一章 雨夜"), gbk(u8"第二章 旧城"), gbk(u8"第三章"), gbk(u8"第四章")}, now()));
    ++clock.hour;
    // Deleted at 15:01 after the hour step; the second deletion is at 16:01, and the list shows it
    // first, newest deletion on top.
    ASSERT_TRUE(history().chapterDeleted(3, gbk(u8"第四章"), gbk(u8"四四四"), 3, now()));
    ++clock.hour;
    ASSERT_TRUE(history().chapterDeleted(2, gbk(u8"第三章"), gbk(u8"三三三三三"), 5, now()));
    open();
    click(*win(), u8"最近删除");
    auto* deleted = tools->deletedWindow();
    ASSERT_NE(deleted, nullptr);
    auto& list = deleted->control(u8"删除列表");
    ASSERT_EQ(list.itemCount(), 2);
    EXPECT_EQ(list.itemText(0), gbk(u8"第三章\t2026-12-13 16:01\t5"));
    EXPECT_EQ(list.itemText(1), gbk(u8"第四章\t2026-12-13 15:01\t3"));

    choose(*deleted, u8"删除列表", 1);
    click(*deleted, u8"恢复");
    EXPECT_EQ(host->restoredChapters, std::vector<std::string>{gbk(u8"第四章")});
    ASSERT_EQ(list.itemCount(), 1);
    // Four chapters, two deleted, one restored: three remain.
    EXPECT_EQ(history().chapterCount(), 3u);

    boxes.setButton(IDNO);
    click(*deleted, u8"清空");
    // Answered No: the box was shown but nothing was emptied, in the window or in the history.
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_NE(boxes.boxes()[0].text.find(L"不能再恢复"), std::wstring::npos);
    EXPECT_EQ(list.itemCount(), 1);
    EXPECT_EQ(history().deleted(now()).size(), 1u);

    boxes.setButton(IDYES);
    click(*deleted, u8"清空");
    EXPECT_EQ(boxes.boxes().size(), 2u);
    EXPECT_EQ(list.itemCount(), 0);
    EXPECT_TRUE(history().deleted(now()).empty());
    // With the list empty, neither button has anything to act on.
    EXPECT_FALSE(deleted->control(u8"清空").enabled());
    EXPECT_FALSE(deleted->control(u8"恢复").enabled());
}

TEST_F(ChapterHistoryTest, CtrlShiftHOpensItAndEscapeClosesIt) {
    take(0, u8"第一章 雨夜", u8"内容");
    host->writing.create();
    tools = std::make_unique<app::HistoryTools>(*host, *app);
    SetForegroundWindow(host->writing.hwnd());
    pumpFor(50);
    pressKey('H', {VK_CONTROL, VK_SHIFT});
    ASSERT_NE(win(), nullptr);
    // The window opened by the shortcut is owned by the writing window, which is what lets it
    // close along with it.
    EXPECT_EQ(GetWindow(win()->hwnd(), GW_OWNER), host->writing.hwnd());
    SetForegroundWindow(win()->hwnd());
    pumpFor(50);
    pressKey(VK_ESCAPE);
    // Escape closes the window through the message loop, so the check waits up to three seconds
    // for the pointer to clear.
    EXPECT_TRUE(pumpUntil([&] { return win() == nullptr; }, 3000));
    // Opened again, a fresh window.
    pressKey('H', {VK_CONTROL, VK_SHIFT});
    EXPECT_NE(win(), nullptr);
}

TEST_F(ChapterHistoryTest, TheWritingWindowClosingWhileBothAreOpenTakesThemAlong) {
    take(0, u8"第一章 雨夜", u8"内容");
    open();
    tools->openDeleted();
    ASSERT_NE(tools->deletedWindow(), nullptr);
    // Destroying an owner window destroys the windows it owns, so both history windows must go and
    // the tools must drop their pointers.
    host->writing.requestDestroy();
    EXPECT_TRUE(pumpUntil([&] { return !host->writing.alive(); }, 3000));
    pumpFor(50);
    EXPECT_EQ(tools->historyWindow(), nullptr);
    EXPECT_EQ(tools->deletedWindow(), nullptr);
    // Reset here, while the host still exists, rather than relying on TearDown's order alone.
    tools.reset();
}

// Not a check: pictures of both windows for people to look at (PENLOOM_DPI picks the prefix's DPI).
TEST_F(ChapterHistoryTest, PictureOfBothWindows) {
    take(0, u8"第一章", u8"    林远推门进来，雨水顺着他的衣角滴落。\r\n    “你回来了。”她没有抬头。", VersionReason::Left);
    take(0, u8"第一章 雨夜", u8"    林远推门进来，雨水顺着他的衣角滴落。\r\n    “林远，你回来了。”她没有抬头，手里的针线一刻不停。",
         VersionReason::Periodic);
    take(0, u8"第一章 雨夜", u8"    林远推门进来，雨水顺着衣角滴落。\r\n    “林远，你回来了。”她没有抬头，手里的针线一刻不停。",
         VersionReason::Manual, u8"改完开头");
    take(0, u8"第一章 雨夜", u8"    林远推门进来。", VersionReason::BeforeBookReplace);
    host->text = gbk(u8"    林远推开门，雨水顺着他的衣角滴落。\r\n    “林远，你回来了。”她抬起头，手里的针线一刻不停，灯下的影子轻轻摇晃。");
    ASSERT_TRUE(history().matchChapters({gbk(u8"第一章 雨夜"), gbk(u8"第二章 旧城"), gbk(u8"第三章 渡口")}, now()));
    ASSERT_TRUE(history().chapterDeleted(2, gbk(u8"第三章 渡口"), gbk(u8"渡口没有船。"), 6, now()));
    open();
    // Row 2 is chosen so the picture shows a comparison with both struck and added text.
    choose(*win(), u8"版本列表", 2);
    const fs::path shots(PENLOOM_SCREENSHOTS_W);
    const std::wstring dpi = std::to_wstring(win()->dpi());
    // Forces an immediate full repaint, frame and children included, so the captured picture is
    // complete before it is saved.
    RedrawWindow(win()->hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    pumpFor(100);
    EXPECT_TRUE(saveWindowPng(win()->hwnd(), shots / (L"chapter-history-" + dpi + L"dpi.png")));
    tools->openDeleted();
    auto* deleted = tools->deletedWindow();
    ASSERT_NE(deleted, nullptr);
    RedrawWindow(deleted->hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    pumpFor(100);
    EXPECT_TRUE(saveWindowPng(deleted->hwnd(), shots / (L"recently-deleted-" + dpi + L"dpi.png")));
}

}  // namespace
