/*
 * Helpers shared by writing-window tests: Chapter values built from UTF-8 literals and stored as
 * GBK, printed back as UTF-8 for failure messages, and read from a ChapterStore record by record.
 * PopupWatch installs a thread hook that records each popup menu's item texts as it opens and can
 * pick one by posting keys into the popup's own loop. The fixture seeds the store file before open
 * builds the program and its writing window, then drives the window by sending messages;
 * closeAndReadStore must destroy the window and release the program before reopening the store
 * file.
 */
#include "writing_fixture.hpp"

#include "app/store/store_file.hpp"
#include "runtime/datetime.hpp"
#include "runtime/text.hpp"
#include "runtime/win/services.hpp"

namespace testing_win {

using rt::gbk;

std::ostream& operator<<(std::ostream& os, const Chapter& c) {
    // GBK fields are converted to UTF-8 so gtest shows readable text; deleted records are tagged.
    return os << "{" << rt::toUtf8(c.name) << " | " << rt::toUtf8(c.text) << (c.deleted ? " | marked" : "") << "}";
}

Chapter ch(const char8_t* name, const char8_t* text, bool deleted) { return {gbk(name), gbk(text), deleted}; }

std::vector<Chapter> readAll(core::ChapterStore& store) {
    std::vector<Chapter> out;
    // The cursor is left past the last record, which liveRecords corrects.
    for (store.GoFirst(); !store.IsPastEnd(); store.Skip(1)) {
        out.push_back({store.ReadField(core::nameFieldName()), store.ReadField(core::contentFieldName()), store.IsDeleted()});
    }
    return out;
}

PopupWatch::PopupWatch() {
    // The static hook function reaches the instance through current_, which holds the most
    // recently constructed watch.
    current_ = this;
    // A WH_CALLWNDPROC hook on this thread sees each message sent to this thread's windows before
    // the window procedure handles it.
    hook_ = SetWindowsHookExW(WH_CALLWNDPROC, hook, nullptr, GetCurrentThreadId());
}

PopupWatch::~PopupWatch() {
    UnhookWindowsHookEx(hook_);
    current_ = nullptr;
}

LRESULT CALLBACK PopupWatch::hook(int code, WPARAM wp, LPARAM lp) {
    const auto* m = reinterpret_cast<CWPSTRUCT*>(lp);
    // WM_INITMENUPOPUP arrives as the popup is about to show; its wParam is the menu's handle.
    if (code == HC_ACTION && current_ && m->message == WM_INITMENUPOPUP) {
        auto menu = reinterpret_cast<HMENU>(m->wParam);
        std::vector<std::wstring> items;
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            wchar_t buf[64] = {};
            GetMenuStringW(menu, static_cast<UINT>(i), buf, 64, MF_BYPOSITION);
            items.emplace_back(buf);
            // The popup's own loop reads these keys: down to the item, chosen.
            if (!current_->choose.empty() && items.back() == current_->choose) {
                // One more down than the index, since the first down highlights item 0; choosing
                // index 2 posts three downs then Enter. Posting, not sending, lets the popup's
                // loop read them once it runs.
                for (int k = 0; k <= i; ++k) PostMessageW(m->hwnd, WM_KEYDOWN, VK_DOWN, 1);
                PostMessageW(m->hwnd, WM_KEYDOWN, VK_RETURN, 1);
            }
        }
        current_->popups.push_back(items);
    }
    // The message is always passed on, so the menu opens as usual.
    return CallNextHookEx(nullptr, code, wp, lp);
}

void WritingWindowFixture::SetUp() {
    rt::setLastWindowGoneHandler([] {});
    // The code the program ends with is kept in endedWith instead of ending the process.
    rt::Win32Ui::setEndHook([this](int code) { endedWith = code; });
    fs::create_directory(dir.path() / L"小说文件");
    // Each test starts from the shipped blank store in its own program folder.
    dir.installBlankStore();
}

void WritingWindowFixture::TearDown() {
    app.reset();
    core::store_testing::setIoHook(nullptr);
    rt::setClock({});
    rt::setLastWindowGoneHandler({});
    rt::Win32Ui::setEndHook({});
}

void WritingWindowFixture::seed(const std::vector<Chapter>& chapters) {
    core::ChapterStore s;
    ASSERT_TRUE(s.Open(storeFile()));
    // The shipped store holds one blank record; the first chapter fills it and each later one gets
    // an appended record.
    s.GoFirst();
    if (chapters.empty()) {
        ASSERT_TRUE(s.DeleteCurrent());
        // Compact removes the deleted record so the store is left with none.
        ASSERT_TRUE(s.Compact());
        return;
    }
    for (std::size_t i = 0; i < chapters.size(); ++i) {
        if (i > 0) {
            ASSERT_TRUE(s.AppendBlank());
        }
        ASSERT_TRUE(s.ModifyCurrent({{core::contentFieldName(), chapters[i].text}, {core::nameFieldName(), chapters[i].name}}));
        if (chapters[i].deleted) {
            // A chapter is written before it is marked deleted, so its name and text remain in the
            // record.
            ASSERT_TRUE(s.DeleteCurrent());
        }
    }
}

void WritingWindowFixture::open(bool manualTimers) {
    app = std::make_unique<app::Penloom>(dir.path(), ui);
    app->openChapterStore();
    app->openWritingWindow();
    ASSERT_NE(app->writingWindow(), nullptr);
    ASSERT_TRUE(w().alive());
    if (manualTimers) {
        // The three timers get a period of 0, and the tests send ticks through tick() instead.
        for (auto t : {u8"时钟_保存", u8"时钟_自动保存", u8"现行时间"}) w().control(t).setTimerPeriod(0);
    }
}

std::vector<Chapter> WritingWindowFixture::closeAndReadStore() {
    // The guard lets this run when the window was never opened or is already gone.
    if (app && app->writingWindow() && w().alive()) {
        w().requestDestroy();
        EXPECT_TRUE(pumpUntil([&] { return !w().alive(); }));
    }
    // The program is released before the file is reopened here.
    app.reset();
    core::ChapterStore s;
    EXPECT_TRUE(s.Open(storeFile()));
    return readAll(s);
}

std::vector<Chapter> WritingWindowFixture::liveRecords() {
    auto& s = app->store();
    auto all = readAll(s);
    // LB_GETCURSEL gives -1 when nothing is selected, and then the cursor is left past the end.
    const int sel = selected();
    if (sel >= 0) {
        // readAll moved the cursor; this puts it back on the record of the selected item, counting
        // live records from 1.
        EXPECT_TRUE(core::SeekLiveRecord(s, sel + 1));
    }
    return all;
}

std::vector<std::wstring> WritingWindowFixture::items() {
    std::vector<std::wstring> out;
    HWND list = h(u8"目录框");
    const auto n = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        // Room for the terminator; the string is then cut to the length LB_GETTEXT reports.
        std::wstring t(static_cast<std::size_t>(SendMessageW(list, LB_GETTEXTLEN, i, 0)) + 1, L'\0');
        t.resize(static_cast<std::size_t>(SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(t.data()))));
        out.push_back(t);
    }
    return out;
}

void WritingWindowFixture::choose(int index) {
    HWND list = h(u8"目录框");
    // Scrolling the item to the top keeps its rectangle inside the list, so the click lands on it.
    SendMessageW(list, LB_SETTOPINDEX, index, 0);
    RECT r{};
    SendMessageW(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r));
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    // A press and release at the item's centre, as the author's click would be.
    SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(list, WM_LBUTTONUP, 0, at);
}

}  // namespace testing_win
