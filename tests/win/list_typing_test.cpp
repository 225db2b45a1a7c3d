// Typing in the owner-data lists, as in any list box: the chapter list of the writing window and the song
// list of the music page, driven with keys and with an input method's characters on the real windows.
#include <windows.h>

#include <gtest/gtest.h>

#include <cwctype>
#include <vector>

#include "app/shell/penloom.hpp"
#include "app/shell/main_window.hpp"
#include "runtime/files.hpp"
#include "runtime/text.hpp"
#include "runtime/win/handle.hpp"
#include "runtime/win/media_player.hpp"
#include "runtime/win/window.hpp"
#include "support.hpp"
#include "writing_fixture.hpp"

using namespace testing_win;

namespace {

// The selection changes a list reports to its window, as an arrow key's are.
class SelectionReports {
public:
    explicit SelectionReports(HWND list) : list_(list) {
        current_ = this;
        hook_ = SetWindowsHookExW(WH_CALLWNDPROC, hook, nullptr, GetCurrentThreadId());
    }
    ~SelectionReports() {
        UnhookWindowsHookEx(hook_);
        current_ = nullptr;
    }
    int count = 0;

private:
    static LRESULT CALLBACK hook(int code, WPARAM wp, LPARAM lp) {
        const auto* m = reinterpret_cast<CWPSTRUCT*>(lp);
        if (code == HC_ACTION && current_ && m->message == WM_COMMAND && HIWORD(m->wParam) == LBN_SELCHANGE &&
            reinterpret_cast<HWND>(m->lParam) == current_->list_ && GetParent(current_->list_) == m->hwnd) {
            ++current_->count;
        }
        return CallNextHookEx(nullptr, code, wp, lp);
    }
    static inline SelectionReports* current_ = nullptr;
    HWND list_;
    HHOOK hook_ = nullptr;
};

enum class Via {
    Keys,         // key by key, down and up through the program's message loop, which makes the characters
    InputMethod,  // a word an input method hands over: WM_IME_CHAR for each character, all queued at once
};
struct Typing {
    Via via;
    std::wstring text;  // on keys: letters, ' ', '\r', and ↓ for the arrow key
    bool pauseFirst = false;
};

UINT keyFor(wchar_t c) {
    switch (c) {
        case L' ': return VK_SPACE;
        case L'\r': return VK_RETURN;
        case L'↓': return VK_DOWN;
        default: return static_cast<UINT>(std::towupper(c));
    }
}

void typeInto(HWND list, const Typing& t) {
    // Longer than the wait after which lists start a new search (four double-click times).
    if (t.pauseFirst) Sleep(4 * GetDoubleClickTime() + 300);
    if (t.via == Via::Keys) {
        for (wchar_t c : t.text) {
            PostMessageW(list, WM_KEYDOWN, keyFor(c), 1);
            (void)rt::pumpMessages();
            PostMessageW(list, WM_KEYUP, keyFor(c), static_cast<LPARAM>(0xC0000001u));
            (void)rt::pumpMessages();
        }
        return;
    }
    for (wchar_t c : t.text) PostMessageW(list, WM_IME_CHAR, c, 1);
    (void)rt::pumpMessages();
}

// The author clicks an item of a list; -1 leaves none selected.
void clickItem(HWND list, int index) {
    if (index < 0) {
        SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        return;
    }
    SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);
    RECT r{};
    SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(list, WM_LBUTTONUP, 0, at);
}

// The window's client area as it has painted it.
bool saveClientPng(HWND window, const fs::path& png) {
    RECT rc{};
    GetClientRect(window, &rc);
    HDC dc = GetDC(window);
    HDC mem = CreateCompatibleDC(dc);
    rt::UniqueBitmap bitmap(CreateCompatibleBitmap(dc, rc.right, rc.bottom));
    HGDIOBJ old = SelectObject(mem, bitmap.get());
    BitBlt(mem, 0, 0, rc.right, rc.bottom, dc, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(window, dc);
    return savePng(bitmap.get(), rc.right, rc.bottom, png);
}

struct Case {
    const char* what;
    int from;  // the item clicked first (-1: none selected)
    std::vector<Typing> typing;
    int selected;  // afterwards
    int reports;   // selection changes the window was told of while typing
};

// ---------------------------------------------------------------- the chapter list

class ChapterListTypingTest : public WritingWindowFixture {
protected:
    const std::vector<Chapter> chapters = {
        ch(u8"序章 风起", u8"序章正文"), ch(u8"第一章 Alpha", u8"一"), ch(u8"第二章 归来", u8"二"),
        ch(u8"Beta 番外", u8"番外正文"), ch(u8"  第三章 重逢", u8"三"), ch(u8"\t插曲", u8"插曲正文"),
        ch(u8"alpha 终章", u8"终"),      ch(u8"Bell 钟声", u8"钟"),
    };
};

TEST_F(ChapterListTypingTest, ATypedCharacterSelectsTheNextChapterBeginningWithItAndTheWindowShowsIt) {
    seed(chapters);
    open();
    MessageBoxResponder boxes;
    HWND list = h(u8"目录框");
    ASSERT_EQ(items().size(), chapters.size());
    EXPECT_EQ(items()[4], L"第三章 重逢") << "the list shows names without their leading spaces";
    EXPECT_EQ(items()[5], L"\t插曲");
    const Case cases[] = {
        {"a letter on the keyboard finds a capital", 0, {{Via::Keys, L"b"}}, 3, 1},
        {"a Chinese first character from the input method", 0, {{Via::InputMethod, L"第"}}, 1, 1},
        {"the next one after the current", 1, {{Via::InputMethod, L"第"}}, 2, 1},
        {"past the end the list goes round", 7, {{Via::InputMethod, L"序"}}, 0, 1},
        {"an input method's word moves the list once", 0, {{Via::InputMethod, L"第二"}}, 2, 1},
        {"a name shown without its leading spaces", 2, {{Via::InputMethod, L"第三"}}, 4, 1},
        {"a tab before a name does not hide its first character", 0, {{Via::InputMethod, L"插"}}, 5, 1},
        {"letters typed quickly make a longer beginning", 0, {{Via::Keys, L"bel"}}, 7, 2},
        {"a pause starts a new beginning", 0, {{Via::Keys, L"b"}, {Via::Keys, L"b", true}}, 7, 2},
        {"an arrow key in between starts anew", 0, {{Via::Keys, L"b↓b"}}, 7, 3},
        {"a character no name begins with leaves the selection", 2, {{Via::InputMethod, L"无"}}, 2, 0},
        {"Space is no character to look for", 3, {{Via::Keys, L" "}}, 3, 0},
    };
    for (const Case& c : cases) {
        clickItem(list, c.from);
        ASSERT_EQ(selected(), c.from) << c.what;
        SelectionReports reports(list);
        for (const Typing& t : c.typing) typeInto(list, t);
        EXPECT_EQ(selected(), c.selected) << c.what;
        EXPECT_EQ(reports.count, c.reports) << c.what;
        // The window switched chapters as it does for ↓: the chapter's name and text are on screen.
        const Chapter& shown = chapters[static_cast<std::size_t>(c.selected)];
        EXPECT_EQ(text(u8"名称"), rt::toWide(shown.name)) << c.what;
        EXPECT_EQ(text(u8"内容"), rt::toWide(shown.text)) << c.what;
    }
    EXPECT_TRUE(boxes.boxes().empty());
    // What an author sees after typing 插: the chapter chosen in the list, its text beside it.
    w().setState(0);
    SetWindowPos(w().hwnd(), nullptr, 0, 0, w().scale(900), w().scale(600), SWP_NOZORDER | SWP_NOACTIVATE);
    clickItem(list, 0);
    typeInto(list, {Via::InputMethod, L"插"});
    RedrawWindow(w().hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    pumpFor(200);
    EXPECT_TRUE(saveClientPng(w().hwnd(), fs::path(PENLOOM_SCREENSHOTS_W) / L"chapter-list-typed.png"));
}

TEST_F(ChapterListTypingTest, WhatWasTypedIntoTheLeftChapterIsStoredBeforeTypingInTheListSwitches) {
    seed(chapters);
    open();
    HWND list = h(u8"目录框");
    clickItem(list, 0);
    setText(u8"内容", L"序章改写");
    typeInto(list, {Via::InputMethod, L"插"});
    EXPECT_EQ(selected(), 5);
    EXPECT_EQ(text(u8"内容"), L"插曲正文");
    std::vector<Chapter> stored = closeAndReadStore();
    ASSERT_EQ(stored.size(), chapters.size());
    EXPECT_EQ(stored[0], ch(u8"序章 风起", u8"序章改写"));
}

// ---------------------------------------------------------------- the song list

class SongListTypingTest : public ::testing::Test {
protected:
    void SetUp() override { rt::setLastWindowGoneHandler([] {}); }
    void TearDown() override {
        app.reset();
        rt::setLastWindowGoneHandler({});
    }
    void start(const std::u8string& songs) {
        dir.installBlankStore();
        ASSERT_TRUE(rt::writeFile(dir.path() / L"歌曲目录.gq", rt::gbk(songs)));
        app = std::make_unique<app::Penloom>(dir.path(), ui);
        app->start();
        ASSERT_TRUE(pumpUntil([&] { return app->mainWindow() && app->mainWindow()->enabled(); }));
        SendMessageW(main().control(u8"按钮_音乐").hwnd(), BM_CLICK, 0, 0);
    }
    rt::Window& main() { return *app->mainWindow(); }
    HWND list() { return main().control(u8"列表框1").hwnd(); }
    int selected() { return main().control(u8"列表框1").position(); }
    std::wstring item(int i) { return rt::toWide(main().control(u8"列表框1").itemText(i)); }

    TempProgramDir dir;
    MessageBoxResponder boxes;
    rt::Win32Ui ui;
    std::unique_ptr<app::Penloom> app;
};

TEST_F(SongListTypingTest, ATypedCharacterSelectsTheNextSongBeginningWithItAndNamesItAndEnterStillPlays) {
    // The file lists the newest last; the list shows it first.
    start(u8"D:\\音乐\\夜曲.mp3\r\nE:\\Music\\Yesterday.mp3\r\nd:\\歌\\青花瓷.mp3\r\n稻香.mp3\r\n");
    ASSERT_EQ(item(0), L"稻香.mp3");
    ASSERT_EQ(item(3), L"D:\\音乐\\夜曲.mp3");
    const Case cases[] = {
        {"nothing selected: from the top", -1, {{Via::Keys, L"d"}}, 1, 1},
        {"the next one in either case", 1, {{Via::Keys, L"d"}}, 3, 1},
        {"past the end the list goes round", 3, {{Via::Keys, L"d"}}, 1, 1},
        {"a Chinese first character from the input method", 2, {{Via::InputMethod, L"稻"}}, 0, 1},
        {"characters typed quickly make a longer beginning", -1, {{Via::InputMethod, L"d:\\音"}}, 3, 1},
        {"a character no song begins with leaves the selection", 1, {{Via::Keys, L"x"}}, 1, 0},
    };
    for (const Case& c : cases) {
        clickItem(list(), c.from);
        ASSERT_EQ(selected(), c.from) << c.what;
        SelectionReports reports(list());
        for (const Typing& t : c.typing) typeInto(list(), t);
        EXPECT_EQ(selected(), c.selected) << c.what;
        EXPECT_EQ(reports.count, c.reports) << c.what;
        // The page names the song picked, as for ↓.
        EXPECT_EQ(windowText(main().control(u8"音乐目录").hwnd()), item(c.selected)) << c.what;
    }
    // Enter after typing plays the song typed to, as it plays one chosen with the arrows.
    clickItem(list(), 1);
    typeInto(list(), {Via::InputMethod, L"稻"});
    typeInto(list(), {Via::Keys, L"\r"});
    EXPECT_EQ(rt::mediaPlayer(main().control(u8"音乐播放器").hwnd())->url(), L"稻香.mp3");
    EXPECT_EQ(selected(), 0);
}

}  // namespace
