// 一键排版 and 发布检查 on the real writing window over a real store and history: what the dialogs change,
// the versions they keep, the editor's undo, a whole-book run stopped half-way, and the check's rows
// opening their chapters and following the typing.
#include <windows.h>

#include <richedit.h>

#include <gtest/gtest.h>

#include <fstream>

#include "app/history/history_store.hpp"
#include "app/shell/penloom.hpp"
#include "app/store/chapter_store.hpp"
#include "app/writing/layout_text.hpp"
#include "app/writing/publish_window.hpp"
#include "app/writing/writing_window.hpp"
#include "runtime/charsets.hpp"
#include "runtime/text.hpp"
#include "runtime/win/services.hpp"
#include "support.hpp"
#include "writing_fixture.hpp"

using namespace testing_win;
using core::VersionReason;
using rt::gbk;

namespace {

// What an input method left in English mode types: half-width marks, straight quotes, dots for ……
constexpr char8_t kTyped[] = u8"    他说,\"你来了...\"\r\n\r\n\r\n她没有回答.只是笑--笑得很轻.";

// The expected result of a layout: stored bytes to UTF-16, layoutText with the given rules, and
// back to stored bytes.
std::string laidOut(const std::string& stored, const core::LayoutRules& rules = {}) {
    return rt::utf16ToStored(core::layoutText(rt::storedToUtf16(stored), rules));
}

class PublishTest : public WritingWindowFixture {
protected:
    core::HistoryStore& history() { return app->history(); }
    // Reason and text of the versions of the chapter at `place`, newest first.
    std::vector<std::pair<VersionReason, std::string>> versions(std::size_t place) {
        // A place beyond the history's chapter count gives an empty list, so a chapter that never
        // had a version reads as none.
        std::vector<std::pair<VersionReason, std::string>> out;
        if (place >= history().chapterCount()) return out;
        for (const auto& v : history().versionsOf(history().chapterAt(place))) {
            // A version whose text cannot be read shows as "<unreadable>", which no expectation
            // matches.
            out.emplace_back(v.reason, history().textOf(v.seq).value_or("<unreadable>"));
        }
        return out;
    }
    app::PublishTools& tools() { return w().publishTools(); }
    app::LayoutDialog& layout() {
        tools().openLayout();
        EXPECT_NE(tools().layoutDialog(), nullptr);
        return *tools().layoutDialog();
    }
    app::CheckWindow* check() { return tools().checkWindow(); }
    static void clickIn(rt::Window& win, std::u8string_view name) {
        SendMessageW(win.control(name).hwnd(), BM_CLICK, 0, 0);
    }
    static std::wstring textIn(rt::Window& win, std::u8string_view name) { return windowText(win.control(name).hwnd()); }
    void writeList(const wchar_t* file, std::u8string_view utf8) {
        // Writes the bytes as given into 小说数据, where the check's word lists are read from.
        std::ofstream(dir.path() / L"小说数据" / file, std::ios::binary) << std::string(utf8.begin(), utf8.end());
    }
    std::pair<DWORD, DWORD> editorSelection() {
        DWORD from = 0, to = 0;
        // EM_GETSEL fills the start and end of the editor's selection through the two pointers.
        SendMessageW(h(u8"内容"), EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
        return {from, to};
    }
    std::wstring selectedText() {
        const auto [from, to] = editorSelection();
        // Cuts the editor text by the selection offsets, which assumes that text() and EM_GETSEL
        // count the same UTF-16 units.
        return text(u8"内容").substr(from, to - from);
    }

    // Most tests end by requiring that no box was shown at all.
    MessageBoxResponder boxes;
};

// ---- 一键排版 ----

TEST_F(PublishTest, CtrlShiftLPreviewsTheChapterOnScreenAndApplyingKeepsAVersionAndIsOneUndo) {
    seed({ch(u8"甲", u8"开头。"), ch(u8"乙", kTyped)});
    open();
    choose(1);
    // The stored form of the chapter, as GBK bytes.
    const std::string before = gbk(kTyped);
    const std::wstring shownBefore = text(u8"内容");
    bringForward();
    SetFocus(h(u8"内容"));
    pressKey('L', {VK_CONTROL, VK_SHIFT});
    auto* dialog = tools().layoutDialog();
    ASSERT_NE(dialog, nullptr) << "Ctrl+Shift+L opens it";
    EXPECT_EQ(text(u8"内容"), shownBefore) << "the preview changes nothing";
    // The preview is the comparison of the editor's text with the result: the result's characters are in it.
    const std::wstring preview = textIn(*dialog, u8"预览");
    EXPECT_NE(preview.find(L"，"), std::wstring::npos) << preview;
    EXPECT_NE(preview.find(L"……"), std::wstring::npos) << preview;
    EXPECT_NE(textIn(*dialog, u8"状态").find(L"将改动"), std::wstring::npos);

    clickIn(*dialog, u8"应用");
    // The expected text is built from what the editor showed, not from the store, since the
    // editor's text carries the indent.
    const std::string after = laidOut(rt::fromWide(shownBefore));
    EXPECT_EQ(rt::fromWide(text(u8"内容")), after);
    EXPECT_NE(text(u8"内容").find(L"他说，“你来了……”"), std::wstring::npos) << text(u8"内容");
    // The text before is a version of its own, for 章节历史 to give back.
    const auto kept = versions(1);
    ASSERT_FALSE(kept.empty());
    // The newest version is the text before the layout, marked BeforeBulk; both sides drop leading
    // spaces, as the store does.
    EXPECT_EQ(kept.front(), std::make_pair(VersionReason::BeforeBulk, rt::trimLeadingSpaces(before)));
    // In the store at once, as the store keeps a chapter.
    EXPECT_EQ(liveRecords()[1].text, rt::trimLeadingSpaces(after));
    EXPECT_NE(textIn(*dialog, u8"状态").find(L"Ctrl+Z"), std::wstring::npos);
    // Applying again finds nothing more to do and keeps no second version.
    clickIn(*dialog, u8"应用");
    // Nothing left to change, so no second version is kept.
    EXPECT_EQ(versions(1).size(), kept.size());

    // One step back in the editor is the whole layout.
    SetFocus(h(u8"内容"));
    // One Ctrl+Z undoes the whole layout, not its separate changes.
    pressKey('Z', {VK_CONTROL});
    EXPECT_EQ(text(u8"内容"), shownBefore);
    // Lets the editor's save run, so the store catches up with the undo.
    tick();
    EXPECT_EQ(liveRecords()[1].text, rt::trimLeadingSpaces(before));
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(PublishTest, TheRulesChosenAreRememberedInTheSettingsFileAndUsedNextTime) {
    seed({ch(u8"甲", u8"他说:\"好.\"")});
    open();
    auto& dialog = layout();
    // Full-width indent and corner quotes, instead of the defaults.
    clickIn(dialog, u8"缩进_全角");
    clickIn(dialog, u8"引号_直角");
    clickIn(dialog, u8"应用");
    core::LayoutRules corner;
    corner.indent = core::Indent::TwoIdeographicSpaces;
    corner.quoteStyle = core::QuoteStyle::Corner;
    // The editor matches layoutText run with the same two rules.
    EXPECT_EQ(rt::fromWide(text(u8"内容")), laidOut(gbk(u8"他说:\"好.\""), corner));
    EXPECT_NE(text(u8"内容").find(L"「"), std::wstring::npos) << text(u8"内容");
    // The choices are written to 发布设置.ini in the program folder; only that it is not empty is
    // checked.
    const std::string ini = readBytes(dir.path() / L"发布设置.ini");
    EXPECT_FALSE(ini.empty());

    // A second start reads them back.
    closeAndReadStore();
    open();
    auto& again = layout();
    EXPECT_EQ(SendMessageW(again.control(u8"缩进_全角").hwnd(), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(again.control(u8"引号_直角").hwnd(), BM_GETCHECK, 0, 0), BST_CHECKED);
}

TEST_F(PublishTest, ThePreviewFollowsTheChapterOnScreenWhenTheAuthorComesBackToTheDialog) {
    seed({ch(u8"一", u8"他来了."), ch(u8"二", u8"雨停了...")});
    open();
    auto& dialog = layout();
    EXPECT_NE(textIn(dialog, u8"预览").find(L"他来了"), std::wstring::npos);
    // Another chapter chosen in the writing window while the dialog stays open.
    choose(1);
    // WM_ACTIVATE as the dialog gets when the author comes back to it; the preview is then rebuilt
    // from the chapter now on screen.
    SendMessageW(dialog.hwnd(), WM_ACTIVATE, WA_ACTIVE, 0);
    const std::wstring preview = textIn(dialog, u8"预览");
    EXPECT_NE(preview.find(L"雨停了"), std::wstring::npos) << preview;
    EXPECT_EQ(preview.find(L"他来了"), std::wstring::npos) << preview;
    // 应用 lays out the chapter the preview shows.
    clickIn(dialog, u8"应用");
    // The chapter on screen is laid out: a four-blank indent and the dots turned into ……
    EXPECT_EQ(text(u8"内容"), L"    雨停了……");
    // The chapter shown when the dialog opened is untouched.
    EXPECT_EQ(liveRecords()[0].text, gbk(u8"他来了."));
}

TEST_F(PublishTest, AWholeBookRunStoppedHalfWayLeavesEveryChapterWholeEitherWayAndSaysWhatWasDone) {
    std::vector<Chapter> book;
    std::string body;
    // 60 lines a chapter and 1500 chapters, so a single slice cannot finish the book.
    for (int i = 0; i < 60; ++i) body += gbk(u8"他说,\"今天下雨了...\"她点头.\r\n");
    for (int i = 1; i <= 1500; ++i) book.push_back({gbk(u8"第") + std::to_string(i) + gbk(u8"章"), body});
    seed(book);
    open();
    auto& dialog = layout();
    clickIn(dialog, u8"范围_全书");
    // The run starts, and the same button turns into 取消.
    clickIn(dialog, u8"应用");
    EXPECT_EQ(textIn(dialog, u8"应用"), L"取消");
    // One slice, then 取消 as the author would click it.
    SendMessageW(dialog.hwnd(), WM_TIMER, static_cast<WPARAM>(dialog.control(u8"时钟_分段").timerId()), 0);
    // The second click on that button cancels.
    clickIn(dialog, u8"应用");
    EXPECT_EQ(textIn(dialog, u8"应用"), L"应用");
    const std::wstring said = textIn(dialog, u8"状态");
    EXPECT_NE(said.find(L"已取消"), std::wstring::npos) << said;

    const std::string after = rt::trimLeadingSpaces(laidOut(body));
    const auto records = liveRecords();
    ASSERT_EQ(records.size(), book.size());
    std::size_t changed = 0;
    while (changed < records.size() && records[changed].text == after) ++changed;
    for (std::size_t i = changed; i < records.size(); ++i) EXPECT_EQ(records[i].text, body) << "chapter " << i + 1;
    ASSERT_GT(changed, 0u);
    // With none or all changed the test proves nothing, so both ends are ruled out.
    ASSERT_LT(changed, records.size()) << "the slice did the whole book: make the book bigger";
    // With 40 chapters changed, for example, the status must say 改动 40 章 and 第 41 章起没有动.
    EXPECT_NE(said.find(L"改动 " + std::to_wstring(changed) + L" 章"), std::wstring::npos) << said;
    EXPECT_NE(said.find(L"第 " + std::to_wstring(changed + 1) + L" 章起没有动"), std::wstring::npos) << said;
    // Each chapter changed kept its text before; the others none.
    ASSERT_EQ(versions(changed - 1).size(), 1u);
    EXPECT_EQ(versions(changed - 1).front(), std::make_pair(VersionReason::BeforeBulk, body));
    EXPECT_TRUE(versions(changed).empty());
    // The editor shows the first chapter as the store has it now.
    EXPECT_TRUE(rt::trimLeadingSpaces(rt::fromWide(text(u8"内容"))) == records[0].text);
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(PublishTest, ABookRunWhileTheAuthorTypesKeepsTheTypingAndFormatsTheChapterOnScreenThroughTheEditor) {
    seed({ch(u8"一", u8"他来了."), ch(u8"二", u8"她走了."), ch(u8"三", u8"雨停了.")});
    open();
    choose(1);
    // Typed and not yet saved by the 100 ms tick.
    SendMessageW(h(u8"内容"), EM_SETSEL, 0, 0);
    type(u8"内容", L"那天,");
    auto& dialog = layout();
    clickIn(dialog, u8"范围_全书");
    clickIn(dialog, u8"应用");
    // Pumps until the run is over; here nothing cancels it.
    ASSERT_TRUE(pumpUntil([&] { return !dialog.running(); }));
    // The chapter on screen is laid out through the editor, the unsaved typing included.
    EXPECT_EQ(text(u8"内容"), L"    那天，她走了。");
    const auto records = liveRecords();
    EXPECT_EQ(records, (std::vector<Chapter>{ch(u8"一", u8"他来了。"), ch(u8"二", u8"那天，她走了。"), ch(u8"三", u8"雨停了。")}));
    // The chapter on screen kept what was typed before the layout.
    ASSERT_FALSE(versions(1).empty());
    // Its version holds the typed text, so the run took the editor's text and not the older stored
    // one.
    EXPECT_EQ(versions(1).front(), std::make_pair(VersionReason::BeforeBulk, gbk(u8"那天,她走了.")));
    EXPECT_NE(textIn(dialog, u8"状态").find(L"排版完成"), std::wstring::npos) << textIn(dialog, u8"状态");
}

TEST_F(PublishTest, ABookRunLeavesAChapterWhoseBytesAreNoTextAsItIsAndNamesIt) {
    // Written by another program: a lead byte with no character after it.
    const std::string broken = gbk(u8"她走了.") + "\x81\x20" + gbk(u8"雨停了.");
    seed({ch(u8"一", u8"他来了."), {gbk(u8"二 坏了"), broken}, ch(u8"三", u8"天亮了.")});
    open();
    auto& dialog = layout();
    clickIn(dialog, u8"范围_全书");
    clickIn(dialog, u8"应用");
    ASSERT_TRUE(pumpUntil([&] { return !dialog.running(); }));
    const auto records = liveRecords();
    ASSERT_EQ(records.size(), 3u);
    // The broken chapter is left byte for byte, and the chapter after it is still laid out.
    EXPECT_EQ(records[1].text, broken) << "not one byte of it changed";
    EXPECT_EQ(records[2].text, gbk(u8"天亮了。"));
    // No version is kept for a chapter that was left alone.
    EXPECT_TRUE(versions(1).empty());
    const std::wstring said = textIn(dialog, u8"状态");
    EXPECT_NE(said.find(L"1 章无法读成文字，没有动：二 坏了"), std::wstring::npos) << said;
}

TEST_F(PublishTest, ABookRunStopsBeforeAChapterWhoseVersionTheHistoryCannotTake) {
    seed({ch(u8"一", u8"他来了."), ch(u8"二", u8"她走了.")});
    open();
    choose(1);
    choose(0);  // the history file now exists
    const fs::path historyFile = dir.path() / L"小说数据" / L"章节历史.dat";
    ASSERT_TRUE(fs::exists(historyFile));
    // Held with share mode 0, so the history cannot write a version while the run goes on.
    HANDLE held = CreateFileW(historyFile.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    auto& dialog = layout();
    // The range is given as 1-based chapter numbers, here only the second chapter.
    clickIn(dialog, u8"范围_章节");
    SendMessageW(dialog.control(u8"起始章").hwnd(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"2"));
    SendMessageW(dialog.control(u8"结束章").hwnd(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"2"));
    clickIn(dialog, u8"应用");
    EXPECT_TRUE(pumpUntil([&] { return !dialog.running(); }));
    CloseHandle(held);
    // Both chapters are unchanged: no chapter is laid out once its version cannot be kept first.
    EXPECT_EQ(liveRecords(), (std::vector<Chapter>{ch(u8"一", u8"他来了."), ch(u8"二", u8"她走了.")}));
    const std::wstring said = textIn(dialog, u8"状态");
    // The status names the history file and says 改动 0 章.
    EXPECT_NE(said.find(L"章节历史.dat"), std::wstring::npos) << said;
    EXPECT_NE(said.find(L"改动 0 章"), std::wstring::npos) << said;
}

TEST_F(PublishTest, TheWritingWindowClosedUnderAnOpenDialogTakesItAlongAndLosesNothing) {
    seed({ch(u8"一", u8"他来了.")});
    open();
    auto& dialog = layout();
    // A layout is applied, the check is opened on top, and then the writing window is closed with
    // both still open.
    clickIn(dialog, u8"应用");
    tools().openCheck();
    ASSERT_NE(check(), nullptr);
    const auto records = closeAndReadStore();
    // The store holds the laid-out text, and no box asked anything.
    EXPECT_EQ(records, (std::vector<Chapter>{ch(u8"一", u8"他来了。")}));
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(PublishTest, TheListsMenuOpensEachOnceAndAGoneDialogComesBackFresh) {
    seed({ch(u8"一", u8"他来了.")});
    open();
    menu(u8"一键排版");
    auto* first = tools().layoutDialog();
    ASSERT_NE(first, nullptr);
    menu(u8"一键排版");
    // The second menu command returns the same dialog rather than a second one.
    EXPECT_EQ(tools().layoutDialog(), first);
    EXPECT_EQ(windowsTitled(L"一键排版").size(), 1u) << "the one open is brought forward";
    menu(u8"发布检查");
    ASSERT_NE(check(), nullptr);
    // The check's first run must end before the layout dialog is closed.
    ASSERT_TRUE(pumpUntil([&] { return !check()->running(); }));
    // Closed by its close box, then asked for again: a new one, working.
    SendMessageW(first->hwnd(), WM_CLOSE, 0, 0);
    // Pumps so the close completes and the tools let go of the dialog.
    pumpFor(50);
    EXPECT_EQ(tools().layoutDialog(), nullptr);
    menu(u8"一键排版");
    ASSERT_NE(tools().layoutDialog(), nullptr);
    // The new dialog is working: applying lays out the chapter on screen.
    clickIn(*tools().layoutDialog(), u8"应用");
    EXPECT_EQ(text(u8"内容"), L"    他来了。");
    EXPECT_EQ(windowsTitled(L"发布检查").size(), 1u);
}

// ---- 发布检查 ----

TEST_F(PublishTest, F7ChecksTheChapterOnScreenAndTheBookAndARowOpensItsChapterWithTheHitSelected) {
    seed({ch(u8"一", u8"今天天气很好。"), ch(u8"二", u8"他满身血 腥地走来。"), ch(u8"三", u8"他以经走了。\r\n我们的的确确赢了。")});
    // The sensitive list starts with a UTF-8 BOM and a comment line starting with #; a typo line
    // is the wrong form, a blank, then the right one.
    writeList(L"敏感词.txt", u8"\xEF\xBB\xBF# 我的词\r\n血腥\r\n");
    writeList(L"错别字.txt", u8"以经 已经\r\n");
    open();
    bringForward();
    SetFocus(h(u8"内容"));
    // F7 checks only the chapter on screen, with the focus in the result list.
    pressKey(VK_F7);
    ASSERT_NE(check(), nullptr) << "F7 opens it";
    auto& win = *check();
    EXPECT_EQ(focusedName(win), u8"结果列表");
    EXPECT_EQ(SendMessageW(win.control(u8"范围_本章").hwnd(), BM_GETCHECK, 0, 0), BST_CHECKED);
    ASSERT_TRUE(pumpUntil([&] { return !win.running(); }));
    EXPECT_TRUE(win.rows().empty());
    EXPECT_EQ(textIn(win, u8"状态"), L"这一章没有查到问题。");

    clickIn(win, u8"范围_全书");
    clickIn(win, u8"检查");
    ASSERT_TRUE(pumpUntil([&] { return !win.running(); }));
    // Two rows: 血 腥 with its blank still matches 血腥, and 以经 is a typo, while 的的确确 gives none.
    ASSERT_EQ(win.rows().size(), 2u) << textIn(win, u8"状态");
    EXPECT_EQ(win.rows()[0].chapter, 1);
    EXPECT_EQ(win.rows()[0].hit.kind, core::HitKind::Sensitive);
    EXPECT_EQ(win.rows()[1].chapter, 2);
    EXPECT_EQ(win.rows()[1].hit.kind, core::HitKind::Typo);
    HWND results = win.control(u8"结果列表").hwnd();
    wchar_t row[256] = {};
    // Reads the second row's text into a fixed 256-character buffer.
    SendMessageW(results, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(row));
    EXPECT_NE(std::wstring(row).find(L"【以经】"), std::wstring::npos) << row;
    EXPECT_NE(std::wstring(row).find(L"已经"), std::wstring::npos) << row;
    EXPECT_NE(textIn(win, u8"状态").find(L"其余 1 章没有查到问题"), std::wstring::npos) << textIn(win, u8"状态");

    // Enter on the first row: its chapter on screen, the hit selected, blanks between its characters and all.
    SetForegroundWindow(win.hwnd());
    SetFocus(results);
    SendMessageW(results, LB_SETCURSEL, 0, 0);
    pressKey(VK_RETURN);
    EXPECT_EQ(selected(), 1);
    // The selection covers the whole hit, the blank between its characters included.
    EXPECT_EQ(selectedText(), L"血 腥");
    EXPECT_EQ(GetFocus(), h(u8"内容"));

    // A double click on the second.
    SendMessageW(results, LB_SETCURSEL, 1, 0);
    // The LBN_DBLCLK notification a double click gives, sent straight to the check window.
    SendMessageW(win.hwnd(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(results), LBN_DBLCLK), reinterpret_cast<LPARAM>(results));
    EXPECT_EQ(selected(), 2);
    EXPECT_EQ(selectedText(), L"以经");

    // The author fixes it: after a pause the rows follow, the other chapter's row stays as found.
    type(u8"内容", L"已经");
    ASSERT_TRUE(pumpUntil([&] { return win.rows().size() == 1; }, 5000)) << textIn(win, u8"状态");
    EXPECT_EQ(win.rows()[0].chapter, 1);
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(PublishTest, ABookCheckCancelledHalfWayShowsWhatItFoundAndSaysHowFarItGot) {
    std::vector<Chapter> book;
    // One hit a chapter, so no count of rows is cut by the list's limit.
    std::string body = gbk(u8"他以经走了。\r\n");
    for (int i = 0; i < 60; ++i) body += gbk(u8"天色已晚，雨还没有停下来的意思。\r\n");
    for (int i = 1; i <= 1500; ++i) book.push_back({gbk(u8"第") + std::to_string(i) + gbk(u8"章"), body});
    seed(book);
    writeList(L"错别字.txt", u8"以经 已经\r\n");
    open();
    // 0 to 1499 are zero-based, so the whole book.
    tools().openCheck(app::ChapterSpan{0, 1499});
    auto& win = *check();
    // The first slice runs inside openCheck, so if it is still running, the book was not done in
    // one slice.
    ASSERT_TRUE(win.running()) << "the first slice did the whole book: make the book bigger";
    EXPECT_EQ(textIn(win, u8"检查"), L"取消");
    clickIn(win, u8"检查");
    EXPECT_FALSE(win.running());
    EXPECT_EQ(textIn(win, u8"检查"), L"检查");
    const std::wstring said = textIn(win, u8"状态");
    // rfind at 0 returning 0 means the status starts with that text.
    EXPECT_EQ(said.rfind(L"已取消，只查了 ", 0), 0u) << said;
    ASSERT_FALSE(win.rows().empty());
    // Every chapter it got to, and none past it.
    const int reached = win.rows().back().chapter + 1;
    EXPECT_EQ(win.rows().size(), static_cast<std::size_t>(reached));
    EXPECT_NE(said.find(L"只查了 " + std::to_wstring(reached) + L" 章"), std::wstring::npos) << said;
    EXPECT_LT(reached, 1500);
}

TEST_F(PublishTest, ARowWhoseChapterWasMovedOrWhoseHitWasFixedIsNotOpenedBlindly) {
    seed({ch(u8"一", u8"他以经走了。"), ch(u8"二", u8"她以经来了。")});
    writeList(L"错别字.txt", u8"以经 已经\r\n");
    open();
    tools().openCheck(app::ChapterSpan{0, 1});
    auto& win = *check();
    ASSERT_TRUE(pumpUntil([&] { return !win.running(); }));
    ASSERT_EQ(win.rows().size(), 2u);
    // The second chapter fixed by the author since the check: nothing of it to select.
    choose(1);
    // The typo is fixed with WM_SETTEXT, and moving back to the first chapter leaves it fixed.
    SendMessageW(h(u8"内容"), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"她已经来了。"));
    choose(0);
    HWND results = win.control(u8"结果列表").hwnd();
    SendMessageW(results, LB_SETCURSEL, 1, 0);
    SendMessageW(win.hwnd(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(results), LBN_DBLCLK), reinterpret_cast<LPARAM>(results));
    // The row's chapter is opened, but with no selection, and the status says the hit is gone.
    EXPECT_EQ(selected(), 1);
    EXPECT_EQ(editorSelection().first, editorSelection().second) << "nothing selected";
    EXPECT_EQ(textIn(win, u8"状态"), L"这一处已经改掉了。");
}

TEST_F(PublishTest, WordListButtonsMakeAListWithItsExplanationOnceAndOpenIt) {
    seed({ch(u8"一", u8"内容")});
    open();
    std::vector<fs::path> opened;
    // Records each path instead of opening an editor, and reports success.
    tools().openForEditing = [&](const fs::path& f) {
        opened.push_back(f);
        return true;
    };
    tools().openCheck();
    auto& win = *check();
    const fs::path list = dir.path() / L"小说数据" / L"敏感词.txt";
    clickIn(win, u8"敏感词表");
    ASSERT_TRUE(fs::exists(list));
    const std::string made = readBytes(list);
    // A list the program makes begins with a UTF-8 BOM.
    EXPECT_EQ(made.substr(0, 3), "\xEF\xBB\xBF");
    // The author's own words are never written over.
    writeList(L"敏感词.txt", u8"内容\r\n");
    clickIn(win, u8"敏感词表");
    EXPECT_EQ(readBytes(list), "内容\r\n");
    EXPECT_EQ(opened, (std::vector<fs::path>{list, list}));
    clickIn(win, u8"检查");
    ASSERT_TRUE(pumpUntil([&] { return !win.running(); }));
    // The check uses the author's list: 内容 is found once, in the chapter of that name.
    EXPECT_EQ(win.rows().size(), 1u);
}

TEST_F(PublishTest, AListInGbkAndAListWithBadBytesAreReadAndTheBadLineIsNamed) {
    seed({ch(u8"一", u8"甲乙丙丁")});
    {
        std::ofstream f(dir.path() / L"小说数据" / L"敏感词.txt", std::ios::binary);
        f << gbk(u8"乙丙\r\n") << "\x81\x20\r\n" << gbk(u8"丁\r\n");
    }
    open();
    tools().openCheck();
    auto& win = *check();
    ASSERT_TRUE(pumpUntil([&] { return !win.running(); }));
    ASSERT_EQ(win.rows().size(), 2u) << textIn(win, u8"状态");
    EXPECT_NE(textIn(win, u8"状态").find(L"第 2 行"), std::wstring::npos) << textIn(win, u8"状态");
}

// ---- Pictures ----

TEST_F(PublishTest, PictureOfBothDialogs) {
    seed({ch(u8"第一章 雨夜", kTyped), ch(u8"第二章 旧城", u8"他以经走了。")});
    writeList(L"错别字.txt", u8"以经 已经\r\n");
    open();
    auto& dialog = layout();
    // Forces a full repaint, frame and children included, and pumps so the capture has everything
    // drawn.
    RedrawWindow(dialog.hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    pumpFor(150);
    // The DPI goes into the file names, so pictures taken at different scales never overwrite each
    // other.
    const UINT dpi = GetDpiForWindow(dialog.hwnd());
    EXPECT_TRUE(saveWindowPng(dialog.hwnd(), fs::path(PENLOOM_SCREENSHOTS_W) / (L"layout-dialog-" + std::to_wstring(dpi) + L"dpi.png")));
    // The dialog is owned by the writing window.
    EXPECT_EQ(GetWindow(dialog.hwnd(), GW_OWNER), w().hwnd());
    clickIn(dialog, u8"关闭");
    pumpFor(50);

    tools().openCheck(app::ChapterSpan{0, 1});
    auto& win = *check();
    ASSERT_TRUE(pumpUntil([&] { return !win.running(); }));
    RedrawWindow(win.hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    pumpFor(150);
    EXPECT_TRUE(saveWindowPng(win.hwnd(), fs::path(PENLOOM_SCREENSHOTS_W) / (L"check-window-" + std::to_wstring(dpi) + L"dpi.png")));
    // Both within the work area.
    RECT r{}, work{};
    // The work area leaves out the taskbar, so the check window must fit within what is free.
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    GetWindowRect(win.hwnd(), &r);
    EXPECT_GE(r.left, work.left);
    EXPECT_LE(r.right, work.right);
    EXPECT_GE(r.top, work.top);
    EXPECT_LE(r.bottom, work.bottom);
}

}  // namespace
