// The music page on the real main window: the song list file, the list, the player's end moving the
// selection on, and the history manager; real one-second MP3s made at build time play under Wine.
#include <windows.h>

#include <gtest/gtest.h>

#include "app/shell/penloom.hpp"
#include "app/shell/main_window.hpp"
#include "runtime/files.hpp"
#include "runtime/text.hpp"
#include "runtime/win/dialogs.hpp"
#include "runtime/win/media_player.hpp"
#include "runtime/win/services.hpp"
#include "support.hpp"

using namespace testing_win;

namespace {

using Items = std::vector<std::wstring>;

// Fixture that drives the real application's main window. The open-file dialog is replaced by a
// hook, so a test chooses a song by setting nextChosen and clicking. start() must run before any
// helper that reaches the main window, since they all dereference app->mainWindow().
class MusicPageTest : public ::testing::Test {
protected:
    // The hook records each filter it is asked with and answers with nextChosen, so one click on
    // the open button gives one entry in filters.
    void SetUp() override {
        // A handler that does nothing stands in while the test runs, and TearDown puts the empty
        // one back.
        rt::setLastWindowGoneHandler([] {});
        rt::setOpenFileHook([this](const std::wstring& filter) {
            filters.push_back(filter);
            return nextChosen;
        });
    }
    // The application is destroyed first, while the do-nothing handler and the hook are still in
    // place, so windows closing during its destruction still see them.
    void TearDown() override {
        app.reset();
        rt::setLastWindowGoneHandler({});
        rt::setOpenFileHook({});
    }
    // The blank store must be in the program folder before Penloom is built on it. The wait lasts
    // until the main window exists and takes input. The music button is then clicked, which also
    // loads the list, and the tests click it again to reload.
    void start() {
        dir.installBlankStore();
        app = std::make_unique<app::Penloom>(dir.path(), ui);
        app->start();
        ASSERT_TRUE(pumpUntil([&] { return app->mainWindow() && app->mainWindow()->enabled(); }));
        click(u8"按钮_音乐");
    }
    // Valid only after start(); before that mainWindow() has nothing to dereference.
    rt::Window& main() { return *app->mainWindow(); }
    HWND control(std::u8string_view name) { return main().control(name).hwnd(); }
    // BM_CLICK is sent, not posted, so whatever the button's handler does has happened when this
    // returns.
    void click(std::u8string_view name) { SendMessageW(control(name), BM_CLICK, 0, 0); }
    // The media player object behind the control's window handle, looked up through
    // rt::mediaPlayer.
    rt::MediaPlayer& player() { return *rt::mediaPlayer(control(u8"音乐播放器")); }
    // The song list file in the temporary program folder: reloads read it and each open appends to
    // it.
    fs::path songFile() const { return dir.path() / L"歌曲目录.gq"; }
    // The bytes go in as given, with no encoding step, so tests can set up GBK, UTF-8 or broken
    // content.
    void writeSongs(const std::string& bytes) { ASSERT_TRUE(rt::writeFile(songFile(), bytes)); }
    // The narrow bytes rt::fromWide makes of a path; the tests expect exactly these bytes in the
    // list file for each song opened.
    std::string gbk(const fs::path& p) { return rt::fromWide(p.wstring()); }

    // Item texts from the top of the list box down, each widened through rt::toWide for comparison
    // with paths.
    Items items() {
        Items out;
        rt::Control& list = main().control(u8"列表框1");
        for (int i = 0; i < list.itemCount(); ++i) out.push_back(rt::toWide(list.itemText(i)));
        return out;
    }
    // Index of the selected item, or -1 when nothing is selected, as the tests expect after a
    // reload.
    int selection() { return main().control(u8"列表框1").position(); }
    // Text of the label that names the picked or opened song.
    std::wstring caption() { return windowText(control(u8"音乐目录")); }
    // nextChosen must be set before the click, because the hook answers during the click itself.
    void open(const fs::path& song) {
        nextChosen = song.wstring();
        click(u8"按钮_打开");
    }
    // A one-second song of our own, copied under the name a test gives it.
    fs::path song(const std::wstring& name) {
        // Each name gets its own copy of the MP3 made at build time, under a 歌 subfolder.
        // Overwriting lets a test ask for the same name twice.
        const fs::path to = dir.path() / L"歌" / name;
        fs::create_directories(to.parent_path());
        fs::copy_file(fs::path(PENLOOM_TEST_MP3_W), to, fs::copy_options::overwrite_existing);
        return to;
    }
    // Both conditions are needed: the url changes as soon as the next song is set, before it
    // starts playing. It waits up to 15000 ms.
    bool endedAndMovedOn(const std::wstring& next) {
        return pumpUntil([&] { return player().url() == next && player().playState() == rt::kPlayPlaying; }, 15000);
    }

    // Members are destroyed in reverse order, so the temporary folder outlives the application and
    // the message box responder.
    TempProgramDir dir;
    // Records every message box the application shows, so tests can check that none appeared or
    // read the caption and text.
    MessageBoxResponder boxes;
    rt::Win32Ui ui;
    std::unique_ptr<app::Penloom> app;
    std::vector<std::wstring> filters;
    std::wstring nextChosen;
};

// The file's lines are shown last line first: A, B, C shows as C, B, A. An opened song goes to the
// bottom of the list and the end of the file, so only the next reload puts it on top.
TEST_F(MusicPageTest, ReloadShowsTheFileNewestFirstAndOpeningAppendsAtTheBottom) {
    writeSongs("A\r\nB\r\nC\r\n");
    start();
    EXPECT_EQ(items(), (Items{L"C", L"B", L"A"}));
    EXPECT_EQ(selection(), -1);
    const fs::path x = song(L"X.mp3");
    open(x);
    // One open means one dialog request, with a filter in description|pattern form.
    ASSERT_EQ(filters.size(), 1u);
    EXPECT_EQ(filters[0], L"音乐文件（*.mp3）|*.mp3");
    EXPECT_EQ(caption(), x.wstring());
    EXPECT_EQ(player().url(), x.wstring());
    EXPECT_EQ(items(), (Items{L"C", L"B", L"A", x.wstring()}));
    EXPECT_EQ(selection(), -1);
    EXPECT_EQ(readBytes(songFile()), "A\r\nB\r\nC\r\n" + gbk(x) + "\r\n");
    click(u8"按钮_音乐");
    EXPECT_EQ(items(), (Items{x.wstring(), L"C", L"B", L"A"}));
    // The same file again is a second entry.
    open(x);
    EXPECT_EQ(readBytes(songFile()), "A\r\nB\r\nC\r\n" + gbk(x) + "\r\n" + gbk(x) + "\r\n");
    EXPECT_EQ(items(), (Items{x.wstring(), L"C", L"B", L"A", x.wstring()}));
    EXPECT_TRUE(boxes.boxes().empty());
}

// An empty chosen path acts as a cancelled dialog. No list file is created and the player is never
// started, so its state stays undefined.
TEST_F(MusicPageTest, CancelChangesNothingAndAMissingFileIsAnEmptyList) {
    start();
    EXPECT_TRUE(items().empty());
    open(fs::path());
    EXPECT_EQ(filters.size(), 1u);
    EXPECT_TRUE(caption().empty());
    EXPECT_TRUE(items().empty());
    EXPECT_FALSE(fs::exists(songFile()));
    EXPECT_EQ(player().playState(), rt::kPlayUndefined);
}

// With no line end after B, the appended path joins B's line: "A\r\nB" becomes "A\r\nB" + X +
// "\r\n".
TEST_F(MusicPageTest, AnEditWithoutTheFinalLineEndMergesTheNextPath) {
    writeSongs("A\r\nB");
    start();
    EXPECT_EQ(items(), (Items{L"B", L"A"}));
    const fs::path x = song(L"X.mp3");
    open(x);
    EXPECT_EQ(readBytes(songFile()), "A\r\nB" + gbk(x) + "\r\n");
}

// The file holds a then b, so the list shows b, a: index 1 is a, and index 0 is b.
TEST_F(MusicPageTest, PickingNamesTheSongAndDoubleClickOrEnterPlaysIt) {
    const fs::path a = song(L"a.mp3"), b = song(L"b.mp3");
    writeSongs(gbk(a) + "\r\n" + gbk(b) + "\r\n");
    start();
    HWND list = control(u8"列表框1");
    SendMessageW(list, LB_SETCURSEL, 1, 0);
    // LB_SETCURSEL does not notify the parent, so the selection-change notification is sent by
    // hand as the list would send it.
    SendMessageW(main().hwnd(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    EXPECT_EQ(caption(), a.wstring());
    EXPECT_EQ(player().playState(), rt::kPlayUndefined) << "picking does not play";
    // A double-click plays the selected item but leaves the caption as it is.
    SendMessageW(main().hwnd(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), LBN_DBLCLK), reinterpret_cast<LPARAM>(list));
    EXPECT_EQ(player().url(), a.wstring());
    SendMessageW(list, LB_SETCURSEL, 0, 0);
    SetFocus(list);
    // Key-up lParam carries repeat count 1 with the previous-state and transition bits set, as a
    // real key release does.
    SendMessageW(list, WM_KEYDOWN, VK_RETURN, 1);
    SendMessageW(list, WM_KEYUP, VK_RETURN, 0xC0000001);
    EXPECT_EQ(player().url(), b.wstring());
    EXPECT_EQ(caption(), a.wstring()) << "Enter leaves the caption as the pick set it";
}

TEST_F(MusicPageTest, TheEndOfASongMovesTheSelectionOnAndTheListEndsWithoutWrapping) {
    const fs::path a = song(L"a.mp3"), b = song(L"b.mp3"), c = song(L"c.mp3"), x = song(L"x.mp3");
    // The file lists c, b, a, so the list shows a, b, c from the top.
    writeSongs(gbk(c) + "\r\n" + gbk(b) + "\r\n" + gbk(a) + "\r\n");  // shown a, b, c
    start();
    ASSERT_EQ(items(), (Items{a.wstring(), b.wstring(), c.wstring()}));
    // Opened with nothing selected: its end plays the top item.
    open(x);
    ASSERT_TRUE(endedAndMovedOn(a.wstring()));
    EXPECT_EQ(selection(), 0);
    EXPECT_EQ(caption(), a.wstring());
    ASSERT_TRUE(endedAndMovedOn(b.wstring()));
    EXPECT_EQ(selection(), 1);
    ASSERT_TRUE(endedAndMovedOn(c.wstring()));
    EXPECT_EQ(selection(), 2);
    // After the last one: no song, no selection, no caption.
    ASSERT_TRUE(pumpUntil([&] { return player().playState() == rt::kPlayMediaEnded; }, 15000));
    // Gives the end handler time to clear the selection and caption before they are read.
    pumpFor(300);
    EXPECT_EQ(selection(), -1);
    EXPECT_TRUE(caption().empty());
    EXPECT_EQ(player().playState(), rt::kPlayMediaEnded);
}

// b, at index 1, plays, then a reload clears the selection. The end of b therefore plays the top
// item a, not the item after b.
TEST_F(MusicPageTest, ReloadDuringPlaybackClearsTheSelectionSoTheTopItemFollows) {
    const fs::path a = song(L"a.mp3"), b = song(L"b.mp3");
    writeSongs(gbk(b) + "\r\n" + gbk(a) + "\r\n");  // shown a, b
    start();
    HWND list = control(u8"列表框1");
    SendMessageW(list, LB_SETCURSEL, 1, 0);
    SendMessageW(main().hwnd(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), LBN_DBLCLK), reinterpret_cast<LPARAM>(list));
    ASSERT_EQ(player().url(), b.wstring());
    click(u8"按钮_音乐");
    EXPECT_EQ(selection(), -1);
    ASSERT_TRUE(endedAndMovedOn(a.wstring()));
    EXPECT_EQ(selection(), 0);
}

TEST_F(MusicPageTest, PausedOrStoppedSongsDoNotMoveOn) {
    const fs::path a = song(L"a.mp3"), b = song(L"b.mp3");
    writeSongs(gbk(b) + "\r\n" + gbk(a) + "\r\n");
    start();
    open(a);
    // Open plays the song; Space on the focused player then pauses it.
    ASSERT_TRUE(pumpUntil([&] { return player().playState() == rt::kPlayPlaying; }, 10000));
    HWND p = control(u8"音乐播放器");
    SetFocus(p);
    SendMessageW(p, WM_KEYDOWN, VK_SPACE, 1);
    SendMessageW(p, WM_KEYUP, VK_SPACE, 0xC0000001);
    ASSERT_TRUE(pumpUntil([&] { return player().playState() == rt::kPlayPaused; }, 5000));
    // If the pause had not held, a one-second song would have ended and moved the selection within
    // this wait.
    pumpFor(1500);  // longer than the song
    EXPECT_EQ(player().url(), a.wstring());
    EXPECT_EQ(selection(), -1);
}

TEST_F(MusicPageTest, MissingAndDamagedSongsShowTheErrorAndStayInTheList) {
    const fs::path garbage = dir.path() / L"坏.mp3";
    // 4096 copies of one byte: a file that exists but holds no playable audio.
    ASSERT_TRUE(rt::writeFile(garbage, std::string(4096, '\x5A')));
    const fs::path missing = dir.path() / L"没有这首.mp3";
    writeSongs(gbk(missing) + "\r\n" + gbk(garbage) + "\r\n");
    start();
    HWND list = control(u8"列表框1");
    // Each entry is double-clicked in turn. Both must fail without ever reaching the playing
    // state, and both stay in the list.
    for (int at : {0, 1}) {
        SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
        SendMessageW(main().hwnd(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), LBN_DBLCLK), reinterpret_cast<LPARAM>(list));
        EXPECT_TRUE(pumpUntil([&] { return player().failed(); }, 10000)) << at;
        EXPECT_NE(player().playState(), rt::kPlayPlaying);
    }
    EXPECT_EQ(items().size(), 2u);
}

TEST_F(MusicPageTest, ANameOutsideGbkGoesInWholeAndPlays) {
    start();
    // Hangul and an emoji: the list keeps them in GB18030's four-byte codes, the name as it is.
    const fs::path named = song(L"노래🎵.mp3");
    open(named);
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(caption(), named.wstring());
    EXPECT_EQ(player().url(), named.wstring());
    const std::string file = readBytes(songFile());
    // Only the tail is checked, so the temporary folder's part of the path does not matter. The
    // bytes are printed on failure.
    EXPECT_TRUE(file.ends_with("\x82\x38\xDD\x35\x82\x39\xFC\x33\x94\x39\xC1\x39.mp3\r\n")) << ::testing::PrintToString(file);
    click(u8"按钮_音乐");
    ASSERT_EQ(items().size(), 1u);
    EXPECT_EQ(items()[0], named.wstring()) << "read back as the same name";
    // The reload must not stop the song that open started.
    EXPECT_TRUE(pumpUntil([&] { return player().playState() == rt::kPlayPlaying || player().failed(); }, 10000));
    EXPECT_FALSE(player().failed());
}

// With a byte-order mark the file is read as UTF-8. Shown newest first, b is at index 0 and a at
// index 1.
TEST_F(MusicPageTest, AListSavedAsUtf8ByAnEditorIsReadPlayedAndAddedToInUtf8) {
    const fs::path a = song(L"晴天.mp3"), b = song(L"노래.mp3");
    // As an editor saves it: UTF-8 with a byte-order mark, one name GBK cannot spell.
    const std::string before = "\xEF\xBB\xBF" + rt::encodeUtf8(a.wstring()) + "\r\n" + rt::encodeUtf8(b.wstring()) + "\r\n";
    writeSongs(before);
    start();
    const Items shown = items();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], a.wstring()) << "read as UTF-8, not as GBK";
    EXPECT_EQ(shown[0], b.wstring()) << "the Hangul name as it is";
    HWND list = control(u8"列表框1");
    SendMessageW(list, LB_SETCURSEL, 1, 0);
    SendMessageW(main().hwnd(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), LBN_DBLCLK), reinterpret_cast<LPARAM>(list));
    EXPECT_EQ(player().url(), a.wstring());
    EXPECT_TRUE(pumpUntil([&] { return player().playState() == rt::kPlayPlaying || player().failed(); }, 10000));
    EXPECT_FALSE(player().failed()) << "the song the line names plays";
    // A song opened now goes in as UTF-8 too, so the file stays one text.
    const fs::path x = song(L"夜雨.mp3");
    open(x);
    // The new line is appended as UTF-8 bytes, and no second byte-order mark is added.
    EXPECT_EQ(readBytes(songFile()), before + rt::encodeUtf8(x.wstring()) + "\r\n");
    EXPECT_EQ(items().back(), x.wstring());
    click(u8"按钮_音乐");
    EXPECT_EQ(items().front(), x.wstring());
    EXPECT_TRUE(boxes.boxes().empty());
}

// Two failed writes give one warning box, not two. The list still takes both entries.
TEST_F(MusicPageTest, AListThatCannotBeWrittenIsToldOnce) {
    // A folder where the file should be: no write can replace it.
    fs::create_directory(songFile());
    start();
    const fs::path x = song(L"X.mp3");
    open(x);
    open(x);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_NE(boxes.boxes()[0].text.find(L"无法保存歌曲列表"), std::wstring::npos);
    EXPECT_EQ(boxes.boxes()[0].caption, L"警告");
    EXPECT_TRUE(fs::is_directory(songFile()));
    EXPECT_EQ(items(), (Items{x.wstring(), x.wstring()})) << "the list still shows what was opened";
}

// The history manager runs its own loop; what it shows and what is typed there is done from a timer
// inside that loop, as a user would while it is open.
struct HistoryVisit {
    // Runs once on the history manager's edit box, inside that window's loop.
    std::function<void(HWND box)> act;
    // Text of the edit box when the timer first found the window.
    std::wstring shown;
    bool seen = false;
    // The main window whose enabled state is sampled while the history manager is open.
    HWND main = nullptr;
    bool mainEnabled = true;
    bool closeAfter = true;  // false: the act closes the window itself
};
// Set only for the length of visit(); a thread timer with no window carries no user data, so the
// callback reaches the visit through this pointer.
HistoryVisit* g_visit = nullptr;

// Called every 20 ms from whatever loop is running on the thread. Until a window titled 历史管理
// exists it returns and keeps ticking; once one does, the timer is killed so the act runs only
// once. WM_CLOSE is posted after the act, so any messages the act posted are handled first.
void CALLBACK visitHistory(HWND, UINT, UINT_PTR id, DWORD) {
    auto found = windowsTitled(L"历史管理");
    if (found.empty() || !g_visit) return;
    KillTimer(nullptr, id);
    HWND box = FindWindowExW(found[0], nullptr, L"Edit", nullptr);
    g_visit->seen = true;
    g_visit->shown = windowText(box);
    g_visit->mainEnabled = IsWindowEnabled(g_visit->main) != FALSE;
    if (g_visit->act) g_visit->act(box);
    if (g_visit->closeAfter) PostMessageW(found[0], WM_CLOSE, 0, 0);
}

class HistoryTest : public MusicPageTest {
protected:
    // The timer is started before the click because BM_CLICK runs the history manager's own loop
    // synchronously, and the click returns only once that window has closed. The visit lives on
    // this stack frame for that whole time.
    HistoryVisit visit(std::function<void(HWND)> act = {}, bool closeAfter = true) {
        HistoryVisit v;
        v.act = std::move(act);
        v.closeAfter = closeAfter;
        v.main = main().hwnd();
        g_visit = &v;
        SetTimer(nullptr, 0, 20, visitHistory);
        click(u8"历史记录管理器");
        g_visit = nullptr;
        return v;
    }
};

// Only the first two lines of what is shown are compared; the line with the odd bytes is checked
// only through the bytes written back.
TEST_F(HistoryTest, ShowsTheFileInFileOrderAndWritesItBackOnEveryClose) {
    // Bytes no text box can hold come back as they were when nothing was changed.
    const std::string file = "A\r\nB\r\n\xFF\xFE odd\r\nC\r\n";
    writeSongs(file);
    start();
    const HistoryVisit v = visit();
    ASSERT_TRUE(v.seen);
    EXPECT_FALSE(v.mainEnabled) << "the main window takes no input while the box is open";
    EXPECT_EQ(v.shown.substr(0, 6), L"A\r\nB\r\n");
    EXPECT_EQ(readBytes(songFile()), file);
    EXPECT_TRUE(main().enabled());
}

// Closing writes the text as typed. The list changes only at the next reload, which then shows C,
// A reversed: A, C.
TEST_F(HistoryTest, EditsAreWrittenAsTypedAndReachTheListAtTheNextReload) {
    writeSongs("A\r\nB\r\nC\r\n");
    start();
    visit([](HWND box) {
        SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"C\r\nA\r\n"));
        SendMessageW(box, EM_SETMODIFY, TRUE, 0);
    });
    EXPECT_EQ(readBytes(songFile()), "C\r\nA\r\n");
    EXPECT_EQ(items(), (Items{L"C", L"B", L"A"})) << "the list waits for the next reload";
    click(u8"按钮_音乐");
    EXPECT_EQ(items(), (Items{L"A", L"C"}));
    // Emptied: a file of no bytes.
    visit([](HWND box) {
        SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
        SendMessageW(box, EM_SETMODIFY, TRUE, 0);
    });
    EXPECT_TRUE(fs::exists(songFile()));
    EXPECT_EQ(fs::file_size(songFile()), 0u);
}

TEST_F(HistoryTest, TabStaysInTheBoxEnterBreaksTheLineAndEscClosesWritingItBack) {
    writeSongs("A\r\n");
    start();
    // Timer callbacks must be lambdas without captures to convert to TIMERPROC, so their state is
    // kept in statics and reset for each run.
    static bool fallback = false;
    static UINT_PTR fallbackTimer = 0;
    fallback = false;
    visit(
        [](HWND box) {
            SetFocus(box);
            // The caret goes after "A\r\n", at the start of the empty line that follows.
            SendMessageW(box, EM_SETSEL, 3, 3);
            // The keys are posted, not sent, so they pass through the history manager's own loop
            // in order before the close.
            for (UINT key : {VK_TAB, VK_RETURN, VK_ESCAPE}) PostMessageW(box, WM_KEYDOWN, key, 1);
            // Were Esc not to close it, the test would wait here for ever.
            fallbackTimer = SetTimer(nullptr, 0, 3000, [](HWND, UINT, UINT_PTR id, DWORD) {
                KillTimer(nullptr, id);
                for (HWND h : windowsTitled(L"历史管理")) {
                    fallback = true;
                    PostMessageW(h, WM_CLOSE, 0, 0);
                }
            });
        },
        false);
    // Left running it would close the next test's history manager.
    KillTimer(nullptr, fallbackTimer);
    EXPECT_FALSE(fallback) << "Esc closed the window";
    EXPECT_EQ(readBytes(songFile()), "A\r\n\r\n") << "no tab typed, one line break, written back on Esc";
}

TEST_F(HistoryTest, LinesOutsideGbkGoInWholeAndHalfACharacterKeepsTheBoxOpenUntilMended) {
    writeSongs("A\r\n");
    start();
    // A song named in Hangul with an emoji, a line of the same that names no file, and a line with half
    // a surrogate pair (pasted from a broken source), which is no character and names no file either.
    const fs::path named = song(L"노래🎵.mp3");
    // Statics again, because the captureless timer callbacks below read and write them.
    static std::wstring typed, mended;
    static DWORD selStart = 0, selEnd = 0;
    static bool stayedOpen = false;
    static const MessageBoxResponder* seen = nullptr;
    static UINT_PTR mendTimer = 0;
    const std::wstring broken = std::wstring(L"半个") + static_cast<wchar_t>(0xD83D) + L"字";
    typed = L"A\r\n가사 🎵\r\n" + broken + L"\r\n" + named.wstring() + L"\r\n";
    mended = L"A\r\n가사 🎵\r\n" + named.wstring() + L"\r\n";
    stayedOpen = false;
    seen = &boxes;
    visit(
        [](HWND box) {
            SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typed.c_str()));
            SendMessageW(box, EM_SETMODIFY, TRUE, 0);
            PostMessageW(GetAncestor(box, GA_ROOT), WM_CLOSE, 0, 0);
            // Once the refusal is answered the author mends the text and closes again.
            mendTimer = SetTimer(nullptr, 0, 30, [](HWND, UINT, UINT_PTR id, DWORD) {
                // 300 ticks of 30 ms cap the wait at about nine seconds. After that, any window
                // still open is destroyed so the test cannot hang.
                static int ticks = 0;
                auto found = windowsTitled(L"历史管理");
                if (found.empty() || ++ticks > 300) {
                    KillTimer(nullptr, id);
                    ticks = 0;
                    for (HWND h : found) DestroyWindow(h);
                    return;
                }
                // Still answering: the box owns the window and keeps it disabled.
                if (seen->boxes().empty() || stayedOpen || !IsWindowEnabled(found[0])) return;
                stayedOpen = true;
                HWND edit = FindWindowExW(found[0], nullptr, L"Edit", nullptr);
                // The selection is read before WM_SETTEXT replaces the text and moves it.
                SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&selStart), reinterpret_cast<LPARAM>(&selEnd));
                SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(mended.c_str()));
                SendMessageW(edit, EM_SETMODIFY, TRUE, 0);
                PostMessageW(found[0], WM_CLOSE, 0, 0);
            });
        },
        false);
    // Stops the timer in case it is still running after the window is gone.
    KillTimer(nullptr, mendTimer);
    ASSERT_TRUE(stayedOpen) << "the close was refused with a message";
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_NE(boxes.boxes()[0].text.find(L"无法保存"), std::wstring::npos);
    EXPECT_EQ(boxes.boxes()[0].caption, L"警告");
    // The selection offsets index into the text as typed, so they must cover exactly the broken
    // line.
    EXPECT_EQ(typed.substr(selStart, selEnd - selStart), broken) << "the line that cannot go in is selected";
    const std::string file = readBytes(songFile());
    EXPECT_TRUE(file.starts_with("A\r\n\x82\x37\xCF\x35\x83\x31\xE8\x37 \x94\x39\xC1\x39\r\n")) << ::testing::PrintToString(file);
    EXPECT_TRUE(file.ends_with("\x82\x38\xDD\x35\x82\x39\xFC\x33\x94\x39\xC1\x39.mp3\r\n")) << ::testing::PrintToString(file);
    // The list reads it back: the song by its whole name.
    click(u8"按钮_音乐");
    ASSERT_EQ(items().size(), 3u);
    EXPECT_EQ(items()[0], named.wstring());
    EXPECT_EQ(items()[1], L"가사 🎵");
}

TEST_F(HistoryTest, AListSavedAsUtf8IsShownAsTextAndWrittenBackInUtf8) {
    // Without a byte-order mark, as some editors save it.
    const std::string file = rt::encodeUtf8(L"D:\\音乐\\晴天.mp3\r\nD:\\노래\\봄.mp3\r\n");
    writeSongs(file);
    start();
    HistoryVisit v = visit();
    EXPECT_EQ(v.shown, L"D:\\音乐\\晴天.mp3\r\nD:\\노래\\봄.mp3\r\n");
    EXPECT_EQ(readBytes(songFile()), file) << "closed unchanged: the same bytes";
    // Appending at the end through EM_REPLACESEL, as typing would; the written file must stay
    // UTF-8.
    v = visit([](HWND box) {
        const int end = GetWindowTextLengthW(box);
        SendMessageW(box, EM_SETSEL, end, end);
        SendMessageW(box, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"E:\\歌\\🎵.mp3\r\n"));
    });
    EXPECT_EQ(readBytes(songFile()), file + rt::encodeUtf8(L"E:\\歌\\🎵.mp3\r\n")) << "edited: UTF-8 still, nothing lost";
    EXPECT_TRUE(boxes.boxes().empty());
}

// With no list file, opening the history manager and closing it creates one of zero bytes.
TEST_F(HistoryTest, WithoutAFileOpeningAndClosingMakesAnEmptyOne) {
    start();
    const HistoryVisit v = visit();
    EXPECT_TRUE(v.shown.empty());
    ASSERT_TRUE(fs::exists(songFile()));
    EXPECT_EQ(fs::file_size(songFile()), 0u);
}

TEST_F(HistoryTest, WhatWasTypedIsWrittenWhenWindowsEndsWithTheBoxStillOpen) {
    writeSongs("A\r\nB\r\n");
    start();
    // Statics, because the act lambda has no captures; the file path is copied into one for the
    // same reason.
    static std::string atQuery, atEnd;
    static LRESULT answer = 0;
    atQuery.clear();
    atEnd.clear();
    static fs::path file;
    file = songFile();
    visit([](HWND box) {
        SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"A\r\n新歌\r\n"));
        SendMessageW(box, EM_SETMODIFY, TRUE, 0);
        HWND history = GetAncestor(box, GA_ROOT);
        // The answer and the file's bytes are both taken right after the query, before the
        // session-end messages.
        answer = SendMessageW(history, WM_QUERYENDSESSION, 0, 0);
        atQuery = readBytes(file);
        // The session goes on after all: the author types more and closes the box.
        SendMessageW(history, WM_ENDSESSION, FALSE, 0);
        SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"C\r\n"));
        SendMessageW(box, EM_SETMODIFY, TRUE, 0);
        SendMessageW(history, WM_ENDSESSION, TRUE, 0);
        atEnd = readBytes(file);
    });
    EXPECT_EQ(answer, TRUE) << "the box does not hold Windows up";
    EXPECT_EQ(atQuery, "A\r\n" + rt::gbk(u8"新歌") + "\r\n") << "written when Windows asks to end";
    EXPECT_EQ(atEnd, "C\r\n") << "written again when Windows ends";
    EXPECT_EQ(readBytes(songFile()), "C\r\n");
}

// b is opened and plays while a sits at the top of the list. The end of b must still select and
// play a while the history manager holds the main window disabled.
TEST_F(HistoryTest, ASongEndingWhileTheBoxIsOpenStillMovesTheListOn) {
    const fs::path a = song(L"a.mp3"), b = song(L"b.mp3");
    writeSongs(gbk(b) + "\r\n" + gbk(a) + "\r\n");  // shown a, b
    start();
    open(b);
    ASSERT_TRUE(pumpUntil([&] { return player().playState() == rt::kPlayPlaying; }, 10000));
    static rt::MediaPlayer* watched = nullptr;
    static std::wstring awaited;
    static bool followedWhileOpen = false;
    static UINT_PTR watchTimer = 0;
    watched = &player();
    awaited = a.wstring();
    followedWhileOpen = false;
    // The box stays open until the next song plays, or ten seconds pass.
    visit(
        [](HWND) {
            // Checks every 50 ms, up to 200 ticks, about ten seconds. It closes the history
            // manager as soon as a plays, or when time runs out.
            watchTimer = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR id, DWORD) {
                static int ticks = 0;
                followedWhileOpen = watched->url() == awaited && watched->playState() == rt::kPlayPlaying;
                if (!followedWhileOpen && ++ticks < 200) return;
                KillTimer(nullptr, id);
                ticks = 0;
                for (HWND h : windowsTitled(L"历史管理")) PostMessageW(h, WM_CLOSE, 0, 0);
            });
        },
        false);
    KillTimer(nullptr, watchTimer);
    EXPECT_TRUE(followedWhileOpen) << "the top item followed while the box was open";
    EXPECT_EQ(player().url(), a.wstring()) << "the top item followed while the box was open";
    EXPECT_EQ(selection(), 0);
}

}  // namespace
