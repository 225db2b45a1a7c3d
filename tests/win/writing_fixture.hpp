#pragma once
// The writing window on a program folder of its own, with a chapter store the test fills: what the test
// programs of the writing window and its tools share.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/penloom.hpp"
#include "app/store/chapter_store.hpp"
#include "app/writing/writing_window.hpp"
#include "runtime/win/services.hpp"
#include "support.hpp"

namespace testing_win {

struct Chapter {
    std::string name, text;  // GBK, or any bytes
    bool deleted = false;
    bool operator==(const Chapter&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Chapter& c);
Chapter ch(const char8_t* name, const char8_t* text, bool deleted = false);
// Every record in order; the cursor ends past the last.
std::vector<Chapter> readAll(core::ChapterStore& store);

// Records the items of every popup menu this thread opens, and chooses one by the keyboard.
class PopupWatch {
public:
    PopupWatch();
    ~PopupWatch();
    PopupWatch(const PopupWatch&) = delete;
    PopupWatch& operator=(const PopupWatch&) = delete;
    std::vector<std::vector<std::wstring>> popups;
    std::wstring choose;  // the item to choose in the next popup; none when empty

private:
    static LRESULT CALLBACK hook(int code, WPARAM wp, LPARAM lp);
    static inline PopupWatch* current_ = nullptr;
    HHOOK hook_ = nullptr;
};

class WritingWindowFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    fs::path storeFile() const { return dir.path() / L"小说数据" / L"data.edb"; }
    // The shipped store with these chapters: the first fills its blank record. None leaves no record at all.
    void seed(const std::vector<Chapter>& chapters);
    // Ticks are sent by the tests themselves (unless told otherwise), so each step is exact.
    void open(bool manualTimers = true);
    // For tests of keys: the window made the display's active one, where the keyboard goes.
    void bringForward() {
        SetForegroundWindow(w().hwnd());
        pumpFor(50);
    }
    // The store after the window is gone and the program has let go of it (closing compacts it).
    std::vector<Chapter> closeAndReadStore();
    // The store while the window is open, through the program's own store; the cursor is put back after.
    std::vector<Chapter> liveRecords();

    app::WritingWindow& w() { return *app->writingWindow(); }
    HWND h(std::u8string_view name) { return w().control(name).hwnd(); }
    std::wstring text(std::u8string_view name) { return windowText(h(name)); }
    void setText(std::u8string_view name, const std::wstring& t) {
        SendMessageW(h(name), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(t.c_str()));
    }
    void tick(std::u8string_view timer = u8"时钟_保存") {
        SendMessageW(w().hwnd(), WM_TIMER, static_cast<WPARAM>(w().control(timer).timerId()), 0);
    }
    void click(std::u8string_view name) { SendMessageW(h(name), BM_CLICK, 0, 0); }
    void type(std::u8string_view name, std::wstring_view s) {
        for (wchar_t c : s) SendMessageW(h(name), WM_CHAR, c, 1);
    }
    // A menu item's choice as it arrives.
    void menu(std::u8string_view item) { SendMessageW(w().hwnd(), WM_COMMAND, MAKEWPARAM(w().menuItemId(item), 0), 0); }
    std::vector<std::wstring> items();
    int selected() { return static_cast<int>(SendMessageW(h(u8"目录框"), LB_GETCURSEL, 0, 0)); }
    // The author clicks an item of the chapter list.
    void choose(int index);

    TempProgramDir dir;
    rt::Win32Ui ui;
    std::unique_ptr<app::Penloom> app;
    int endedWith = -1;
};

}  // namespace testing_win
