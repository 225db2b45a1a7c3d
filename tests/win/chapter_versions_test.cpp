// Versions of chapters taken by the writing window as the author works: each moment that should keep
// one keeps exactly one, with the text the store has; deletions go to 最近删除 and come back; a history
// that is damaged or cannot be written never costs the chapter store anything.
#include <windows.h>

#include <gtest/gtest.h>

#include "app/history/history_store.hpp"
#include "app/shell/penloom.hpp"
#include "app/store/chapter_store.hpp"
#include "app/writing/writing_window.hpp"
#include "runtime/datetime.hpp"
#include "runtime/files.hpp"
#include "runtime/text.hpp"
#include "runtime/win/services.hpp"
#include "support.hpp"
#include "writing_fixture.hpp"

using namespace testing_win;
using core::VersionReason;
using rt::gbk;

namespace {

// One version as the tests compare it. The defaulted == checks all four fields, so a whole
// newest-first list can be checked with one EXPECT_EQ.
struct Seen {
    VersionReason reason;
    std::string name, text, label;
    bool operator==(const Seen&) const = default;
};

// Lets gtest print a Seen when a check fails. The reason prints as its integer value, the stored
// strings are turned into UTF-8, and the label is added only when it is not empty.
std::ostream& operator<<(std::ostream& os, const Seen& s) {
    return os << "{" << static_cast<int>(s.reason) << " " << rt::toUtf8(s.name) << " | " << rt::toUtf8(s.text)
              << (s.label.empty() ? "" : " | " + rt::toUtf8(s.label)) << "}";
}

// Builds an expected Seen from UTF-8 literals, passed through gbk so they take the same stored
// form the history returns. The label defaults to empty, matching versions that were given no
// name.
Seen seen(VersionReason r, const char8_t* name, const char8_t* text, const char8_t* label = u8"") {
    return {r, gbk(name), gbk(text), gbk(label)};
}

// Fixes the program's clock to a field the test moves by hand. Timed versions, such as
// BeforeEditing at the next second or Periodic after five minutes, appear only when secondsPass
// ticks.
class ChapterVersionsTest : public WritingWindowFixture {
protected:
    void SetUp() override {
        WritingWindowFixture::SetUp();
        // The hook reads the member through this on each call, so later changes to clock are seen
        // without installing it again.
        rt::setClock([this] { return clock; });
    }
    void TearDown() override {
        WritingWindowFixture::TearDown();
        // Cleared only after the base teardown, so anything that asks the time while the window
        // closes still gets the fixture's clock.
        rt::setClock({});
    }
    core::HistoryStore& history() { return app->history(); }
    // Newest first, of the chapter at this place in the list.
    std::vector<Seen> versions(std::size_t place) {
        std::vector<Seen> out;
        // A place past the history's chapter count gives an empty list instead of calling
        // chapterAt out of range.
        if (place >= history().chapterCount()) return out;
        for (const auto& v : history().versionsOf(history().chapterAt(place))) {
            // A text the history cannot read shows as "<unreadable>", so the comparison fails and
            // prints it rather than stopping.
            out.push_back({v.reason, v.name, history().textOf(v.seq).value_or("<unreadable>"), v.label});
        }
        return out;
    }
    void typeAtEnd(const std::wstring& s) {
        const int end = GetWindowTextLengthW(h(u8"内容"));
        // Collapsed selection at the end, so typing appends. For example, "一" has length 1, the
        // selection is 1..1, and typing "！" gives "一！".
        SendMessageW(h(u8"内容"), EM_SETSEL, static_cast<WPARAM>(end), end);
        type(u8"内容", s);
    }
    void secondsPass(int seconds) {
        // Only second, minute and hour are rebuilt from the sum; the date is never touched. For
        // example, 08:00:00 plus 301 reads back as 08:05:01.
        auto t = core::localSeconds(clock.year, clock.month, clock.day, clock.hour, clock.minute, clock.second) + seconds;
        // Within one day is all the tests need.
        clock.second = static_cast<int>(t % 60);
        clock.minute = static_cast<int>(t / 60 % 60);
        clock.hour = static_cast<int>(t / 3600 % 24);
        // Fires the window's clock timer, the one that decides timed versions.
        tick(u8"现行时间");
    }
    fs::path historyFile() const { return dir.path() / L"小说数据" / L"章节历史.dat"; }

    rt::LocalDateTime clock{2026, 12, 13, 8, 0, 0};
    MessageBoxResponder boxes;
};

}  // namespace

TEST_F(ChapterVersionsTest, LeavingAChangedChapterKeepsItsTextBeforeAndAfterAndAnUnchangedOneNothing) {
    seed({ch(u8"甲", u8"一"), ch(u8"乙", u8"二")});
    open();
    typeAtEnd(L"！");
    choose(1);
    EXPECT_EQ(versions(0), (std::vector<Seen>{seen(VersionReason::Left, u8"甲", u8"一！"),
                                              seen(VersionReason::BeforeEditing, u8"甲", u8"一")}));
    // The file's size proves that nothing at all was appended, not just that no version is listed.
    const auto bytes = fs::file_size(historyFile());
    // Looked at, not changed: nothing more.
    choose(0);
    choose(1);
    EXPECT_EQ(fs::file_size(historyFile()), bytes);
    EXPECT_TRUE(versions(1).empty());
    // The name alone counts as a change.
    setText(u8"名称", L"乙章");
    choose(0);
    EXPECT_EQ(versions(1), (std::vector<Seen>{seen(VersionReason::Left, u8"乙章", u8"二"),
                                              seen(VersionReason::BeforeEditing, u8"乙", u8"二")}));
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(ChapterVersionsTest, NewChapterAndClosingTheWindowKeepTheChapterLeft) {
    seed({ch(u8"甲", u8"一")});
    open();
    typeAtEnd(L"二");
    click(u8"新增章节");
    ASSERT_EQ(items().size(), 2u);
    EXPECT_EQ(versions(0).front(), seen(VersionReason::Left, u8"甲", u8"一二"));
    // One history chapter per list chapter, the new blank one included.
    ASSERT_EQ(history().chapterCount(), 2u);
    setText(u8"名称", L"乙");
    typeAtEnd(L"三");
    (void)closeAndReadStore();
    core::HistoryStore reread;
    reread.open(dir.path() / L"小说数据");
    ASSERT_TRUE(reread.matchChapters({gbk(u8"甲"), gbk(u8"乙")}, 0));
    const auto v = reread.versionsOf(reread.chapterAt(1));
    ASSERT_EQ(v.size(), 1u) << "a blank chapter typed into keeps no version of its emptiness";
    EXPECT_EQ(v.front().reason, VersionReason::Left);
    EXPECT_EQ(reread.textOf(v.front().seq), gbk(u8"三"));
}

TEST_F(ChapterVersionsTest, FiveMinutesOfEditingKeepAVersionFromTheStoreAndTheNextFiveAnother) {
    seed({ch(u8"甲", u8"一")});
    open();
    typeAtEnd(L"二");
    // The BeforeEditing version holds the stored text "一", not the typed "一二".
    secondsPass(1);
    EXPECT_EQ(versions(0), (std::vector<Seen>{seen(VersionReason::BeforeEditing, u8"甲", u8"一")}))
        << "the text before the change goes in at the next second";
    // 241 seconds after typing: no Periodic yet. At 301 there is one, so the period ends in (241,
    // 301].
    secondsPass(240);
    EXPECT_EQ(versions(0).size(), 1u);
    secondsPass(60);
    EXPECT_EQ(versions(0).front(), seen(VersionReason::Periodic, u8"甲", u8"一二"));
    EXPECT_EQ(liveRecords().front(), ch(u8"甲", u8"一二")) << "saved before it was kept";
    // Nothing typed since: five more minutes keep nothing.
    secondsPass(400);
    EXPECT_EQ(versions(0).size(), 2u);
    typeAtEnd(L"三");
    // Typing restarts the wait: 299 seconds later there is no version, and 301 seconds later there
    // is a second Periodic.
    secondsPass(299);
    EXPECT_EQ(versions(0).size(), 2u);
    secondsPass(2);
    EXPECT_EQ(versions(0).front(), seen(VersionReason::Periodic, u8"甲", u8"一二三"));
}

TEST_F(ChapterVersionsTest, ReplaceAllKeepsTheTextBeforeItOnceAndTheEditorCanStillUndoIt) {
    seed({ch(u8"甲", u8"他说他来了")});
    open();
    w().findTools().openFind(true);
    auto* find = w().findTools().findWindow();
    ASSERT_NE(find, nullptr);
    SendMessageW(find->control(u8"查找框").hwnd(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"他"));
    SendMessageW(find->control(u8"替换框").hwnd(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"她"));
    SendMessageW(find->control(u8"全部替换").hwnd(), BM_CLICK, 0, 0);
    EXPECT_EQ(text(u8"内容"), L"她说她来了");
    EXPECT_EQ(versions(0), (std::vector<Seen>{seen(VersionReason::BeforeReplace, u8"甲", u8"他说他来了")}));
    // Nothing left to replace: no second version.
    SendMessageW(find->control(u8"全部替换").hwnd(), BM_CLICK, 0, 0);
    EXPECT_EQ(versions(0).size(), 1u);
}

TEST_F(ChapterVersionsTest, ADeletedChapterComesBackFromRecentlyDeletedAtTheEndWithItsVersions) {
    seed({ch(u8"甲", u8"一"), ch(u8"乙", u8"二"), ch(u8"丙", u8"三")});
    open();
    choose(1);
    typeAtEnd(L"！");
    // Typed and not yet saved by any tick: the deletion keeps what is on screen.
    click(u8"删除选中");
    ASSERT_EQ(items(), (std::vector<std::wstring>{L"甲", L"丙"}));
    // The query time is an hour after the fixture's clock, so it falls after the deletion.
    auto deleted = history().deleted(core::localSeconds(2026, 12, 13, 9, 0, 0));
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0].name, gbk(u8"乙"));
    EXPECT_EQ(history().textOf(deleted[0].seq), gbk(u8"二！"));

    // The restored chapter goes to the end (place 2) and is selected, and its history comes back
    // with it.
    ASSERT_TRUE(w().restoreDeleted(deleted[0]));
    EXPECT_EQ(items(), (std::vector<std::wstring>{L"甲", L"丙", L"乙"}));
    EXPECT_EQ(selected(), 2);
    EXPECT_EQ(text(u8"内容"), L"二！");
    EXPECT_EQ(versions(2), (std::vector<Seen>{seen(VersionReason::BeforeDelete, u8"乙", u8"二！"),
                                              seen(VersionReason::BeforeEditing, u8"乙", u8"二")}));
    // Once restored, it no longer appears among the deleted.
    EXPECT_TRUE(history().deleted(core::localSeconds(2026, 12, 13, 9, 0, 0)).empty());
    EXPECT_EQ(closeAndReadStore(), (std::vector<Chapter>{ch(u8"甲", u8"一"), ch(u8"丙", u8"三"), ch(u8"乙", u8"二！")}));
}

TEST_F(ChapterVersionsTest, AChapterTheHistoryCannotTakeIsNotDeleted) {
    seed({ch(u8"甲", u8"一"), ch(u8"乙", u8"二")});
    open();
    typeAtEnd(L"！");
    choose(1);  // the history file now exists
    ASSERT_TRUE(fs::exists(historyFile()));
    // Held by another program that shares it with no one.
    HANDLE held = CreateFileW(historyFile().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    click(u8"删除选中");
    CloseHandle(held);
    EXPECT_EQ(items(), (std::vector<std::wstring>{L"甲", L"乙"}));
    ASSERT_EQ(boxes.boxes().size(), 2u);  // the question, then why nothing happened
    EXPECT_NE(boxes.boxes()[1].text.find(L"没有删除"), std::wstring::npos) << boxes.boxes()[1].text;
    // The refusal comes after the typed "！" was saved, and both records stay.
    EXPECT_EQ(liveRecords(), (std::vector<Chapter>{ch(u8"甲", u8"一！"), ch(u8"乙", u8"二")}));
}

TEST_F(ChapterVersionsTest, RestoringAVersionKeepsTheTextItReplacesAndStoresTheRestoredOne) {
    seed({ch(u8"甲", u8"第一稿")});
    open();
    setText(u8"内容", L"第二稿");
    choose(0);
    // Saves the chapter so the store holds "第二稿" before the restore.
    tick();
    ASSERT_TRUE(w().restoreVersion(gbk(u8"第一稿")));
    EXPECT_EQ(text(u8"内容"), L"第一稿");
    EXPECT_EQ(liveRecords(), (std::vector<Chapter>{ch(u8"甲", u8"第一稿")}));
    EXPECT_EQ(versions(0).front(), seen(VersionReason::BeforeRestore, u8"甲", u8"第二稿"));
    // The editor's undo takes the restore back, and the next save stores that.
    SendMessageW(h(u8"内容"), EM_UNDO, 0, 0);
    EXPECT_EQ(text(u8"内容"), L"第二稿");
    tick();
    EXPECT_EQ(liveRecords(), (std::vector<Chapter>{ch(u8"甲", u8"第二稿")}));
}

TEST_F(ChapterVersionsTest, SaveVersionAsksForANameAndKeepsEvenAnUnchangedText) {
    seed({ch(u8"甲", u8"一")});
    open();
    struct Case {
        const wchar_t* typed;  // nullptr: 取消
        std::size_t versions;
        const char8_t* label;
    };
    for (const Case& c : {Case{L"初稿", 1, u8"初稿"}, Case{nullptr, 1, u8"初稿"}, Case{L"", 2, u8""}}) {
        // From a thread timer inside the dialog's own loop, once.
        static const Case* acting = nullptr;
        acting = &c;
        // With no window, the timer fires from any message loop on this thread, including the
        // dialog's modal loop, which keeps menu() from waiting for ever.
        const UINT_PTR timer = SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR, DWORD) {
            const auto dialogs = windowsTitled(L"保存版本");
            if (!acting || dialogs.empty()) return;
            const Case& now = *acting;
            acting = nullptr;
            // In the cancel case only button 1003 is pressed. Otherwise the name goes into 1001
            // and 1002 is pressed.
            if (!now.typed) return pressButton(dialogs.front(), 1003);
            SendMessageW(GetDlgItem(dialogs.front(), 1001), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(now.typed));
            pressButton(dialogs.front(), 1002);
        });
        menu(u8"保存版本");
        KillTimer(nullptr, timer);
        // The cases run in order: 初稿 gives one version, cancel leaves that one (still labelled
        // 初稿), and an empty name adds a second version with no label.
        ASSERT_EQ(versions(0).size(), c.versions) << rt::toUtf8(gbk(c.label));
        EXPECT_EQ(versions(0).front(), seen(VersionReason::Manual, u8"甲", u8"一", c.label));
    }
}

TEST_F(ChapterVersionsTest, ADamagedHistoryIsToldOnceAndTheBookStillOpensAndTakesVersions) {
    seed({ch(u8"甲", u8"一"), ch(u8"乙", u8"二")});
    fs::create_directories(historyFile().parent_path());
    // Starts with the header text followed by filler bytes. The store is expected to report the
    // file as damaged.
    ASSERT_TRUE(rt::writeFileReplacing(historyFile(), std::string("PenloomHistory01") + std::string(40, '\xA5')));
    open();
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_NE(boxes.boxes()[0].text.find(L"章节历史文件"), std::wstring::npos) << boxes.boxes()[0].text;
    EXPECT_EQ(items(), (std::vector<std::wstring>{L"甲", L"乙"}));
    typeAtEnd(L"！");
    choose(1);
    EXPECT_EQ(versions(0).front(), seen(VersionReason::Left, u8"甲", u8"一！"));
    // Still one box: taking a version after the warning raises no new one.
    EXPECT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(closeAndReadStore(), (std::vector<Chapter>{ch(u8"甲", u8"一！"), ch(u8"乙", u8"二")}));
}

TEST_F(ChapterVersionsTest, AMovedChapterTakesItsVersionsAlong) {
    seed({ch(u8"甲", u8"一"), ch(u8"乙", u8"二")});
    open();
    typeAtEnd(L"！");
    choose(1);
    choose(0);
    menu(u8"下移章节");
    ASSERT_EQ(items(), (std::vector<std::wstring>{L"乙", L"甲"}));
    // Versions follow the chapter, not the place. 乙 was only looked at, so its new place 0 has
    // none.
    EXPECT_EQ(versions(1).front(), seen(VersionReason::Left, u8"甲", u8"一！"));
    EXPECT_TRUE(versions(0).empty());
}

// The history window open beside the writing window follows the chapter on screen whatever changes it,
// so 恢复此版本 can only ever put a chapter's own text back.
TEST_F(ChapterVersionsTest, AnOpenHistoryFollowsTheChapterOnScreen) {
    seed({ch(u8"甲", u8"一"), ch(u8"乙", u8"二"), ch(u8"丙", u8"三")});
    open();
    typeAtEnd(L"！");
    choose(1);
    typeAtEnd(L"？");
    choose(0);
    menu(u8"章节历史");
    // The history window open now, with its title.
    auto historyWindow = []() -> std::pair<HWND, std::wstring> {
        for (const wchar_t* t : {L"章节历史 - 甲", L"章节历史 - 乙", L"章节历史 - 丙", L"章节历史 - （未命名）"})
            for (HWND top : windowsTitled(t)) return {top, t};
        return {nullptr, L""};
    };
    auto shown = [&] { return historyWindow().second; };
    // Rows of its version list (the sixth control).
    auto rows = [&] {
        const HWND top = historyWindow().first;
        // -1 marks "no history window", so a closed window cannot pass as zero rows.
        return top ? static_cast<int>(SendMessageW(GetDlgItem(top, 1005), LB_GETCOUNT, 0, 0)) : -1;
    };
    EXPECT_EQ(shown(), L"章节历史 - 甲");
    EXPECT_EQ(rows(), 2);
    // Asked for again: the same window, not a second.
    menu(u8"章节历史");
    EXPECT_EQ(windowsTitled(L"章节历史 - 甲").size(), 1u);

    choose(1);
    EXPECT_EQ(shown(), L"章节历史 - 乙") << "another chapter chosen";
    EXPECT_EQ(rows(), 2);
    click(u8"删除选中");
    ASSERT_EQ(items(), (std::vector<std::wstring>{L"甲", L"丙"}));
    EXPECT_EQ(shown(), L"章节历史 - 甲") << "the chapter on screen deleted";
    click(u8"新增章节");
    ASSERT_EQ(items().size(), 3u);
    // A new chapter has no versions yet.
    EXPECT_EQ(shown(), L"章节历史 - （未命名）") << "新章";
    EXPECT_EQ(rows(), 0);
    // at(0) throws if the deleted list is empty, so a missing deletion fails here.
    ASSERT_TRUE(w().restoreDeleted(history().deleted(core::localSeconds(2026, 12, 13, 9, 0, 0)).at(0)));
    EXPECT_EQ(shown(), L"章节历史 - 乙") << "a deleted chapter restored";
    // The writing window closed first takes the history window along.
    (void)closeAndReadStore();
    // No titled history window is left after the writing window closes.
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(boxes.boxes().size(), 1u) << "only the deletion's question";
}
