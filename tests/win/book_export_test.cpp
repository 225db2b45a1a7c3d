// 导出全书 on real windows: opened from the writing window by Ctrl+E and by the list's menu, driven inside
// its own loop as the author would, and the files it writes compared byte for byte.
#include <windows.h>

#include <wincodec.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>

#include "app/shell/penloom.hpp"
#include "app/store/chapter_store.hpp"
#include "app/writing/writing_window.hpp"
#include "app/forms/forms.hpp"
#include "runtime/text.hpp"
#include "runtime/win/dialogs.hpp"
#include "runtime/win/handle.hpp"
#include "runtime/win/services.hpp"
#include "support.hpp"
#include "writing_fixture.hpp"

using namespace testing_win;
using rt::gbk;

namespace {

// char8_t and char are both one byte, so this copies the UTF-8 bytes unchanged into a std::string
// that readBytes results compare against.
std::string utf8(std::u8string_view s) { return std::string(s.begin(), s.end()); }

// One of 导出全书's controls, found by the identifier the runtime gives it (its place in the definition).
HWND item(HWND dialog, std::u8string_view name) {
    // A name not in the definition leaves id at 0; if two controls shared a name, the later one
    // would win.
    int id = 0;
    for (std::size_t i = 0; i < forms::k导出全书.controls.size(); ++i) {
        if (forms::k导出全书.controls[i].name == name) id = 1000 + static_cast<int>(i);
    }
    // The callback is a captureless lambda turned into a plain function pointer, so the id and the
    // result travel through LPARAM in this struct. Returning FALSE stops the walk at the first
    // match.
    struct Search {
        int id;
        HWND found = nullptr;
    } s{id};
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

bool isChecked(HWND dialog, std::u8string_view name) {
    return SendMessageW(item(dialog, name), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// BM_CLICK makes the button act as if clicked, sending its notification to the dialog just as a
// mouse click would.
void clickIn(HWND dialog, std::u8string_view name) { SendMessageW(item(dialog, name), BM_CLICK, 0, 0); }

// The author clicks an item of the chapter list, with Ctrl held for a second one.
void clickItem(HWND dialog, int index, bool ctrl) {
    HWND list = item(dialog, u8"章节列表");
    RECT r{};
    // Aims at the centre of the item's rectangle, as the list reports it, so the click lands on
    // that item.
    SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    BYTE state[256] = {};
    if (ctrl) state[VK_CONTROL] = 0x80;
    // SetKeyboardState sets this thread's key state, so the list sees Ctrl held whenever it asks;
    // MK_CONTROL in wParam says the same. The state is cleared right after, so no later key press
    // sees Ctrl.
    SetKeyboardState(state);
    SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON | (ctrl ? MK_CONTROL : 0), at);
    SendMessageW(list, WM_LBUTTONUP, ctrl ? MK_CONTROL : 0, at);
    BYTE none[256] = {};
    SetKeyboardState(none);
}

// Acts on every 导出全书 dialog that opens, from a thread timer inside the dialog's own loop; the action
// takes the dialog and how many dialogs came before it.
// The export dialog acted on as it opens, inside its own loop.
class ExportDriver : public TitledWindowDriver {
public:
    explicit ExportDriver(std::function<void(HWND dialog, int seen)> act) : TitledWindowDriver(L"导出全书", std::move(act)) {}
};

class ExportTest : public WritingWindowFixture {
protected:
    void SetUp() override {
        // The base SetUp runs first, so dir exists before the folders are made under it. 小说大纲 is
        // where the proposed file names point, as the proposed-name checks show.
        WritingWindowFixture::SetUp();
        fs::create_directory(dir.path() / L"小说大纲");
        target = dir.path() / L"导出" / L"全书.txt";
        fs::create_directory(target.parent_path());
        // Stands in for the save dialog: it records each proposed path and answers with target. An
        // empty answer, as in the cancel test, means the author cancelled.
        rt::setSaveFileHook([this](const std::wstring& p) {
            proposed.push_back(p);
            return target.wstring();
        });
        boxes.emplace();
    }
    void TearDown() override {
        WritingWindowFixture::TearDown();
        rt::setSaveFileHook({});
    }

    // Three chapters: one holding ① and a kana with CR LF inside, one named in Latin letters, one empty. The
    // store holds texts without leading spaces: every save trims them.
    void seedThree() {
        // Each pair is a chapter's name and its text, both as GBK bytes.
        seed({{gbk(u8"第一章 起"), gbk(u8"①号あ\r\n    中")}, {"Chapter 2: Latin", "abc"}, {gbk(u8"空"), ""}});
    }
    // Ctrl+E as the keyboard gives it to the editor; returns once the dialog has gone.
    void pressCtrlE() {
        BYTE state[256] = {};
        state[VK_CONTROL] = 0x80;
        SetKeyboardState(state);
        // The lParam values are the repeat count for the press and, for the release, the
        // previous-state and transition bits. The 50 ms pump lets the editor take the keys while
        // Ctrl is still down.
        PostMessageW(h(u8"内容"), WM_KEYDOWN, 'E', 1);
        PostMessageW(h(u8"内容"), WM_KEYUP, 'E', 0xC0000001);
        pumpFor(50);
        BYTE none[256] = {};
        SetKeyboardState(none);
        // The dialog's own loop runs inside the key's handling, so by the time no 导出全书 window is
        // left, the driver has already acted.
        EXPECT_TRUE(pumpUntil([] { return windowsTitled(L"导出全书").empty(); }));
    }
    // The list's menu item, as the menu's choice arrives.
    void chooseMenuItem() {
        // A zero notification code in the high word is how a menu choice arrives in WM_COMMAND.
        PostMessageW(w().hwnd(), WM_COMMAND, MAKEWPARAM(w().menuItemId(u8"导出全书"), 0), 0);
        pumpFor(50);
        EXPECT_TRUE(pumpUntil([] { return windowsTitled(L"导出全书").empty(); }));
    }
    std::vector<std::wstring> boxTexts() {
        std::vector<std::wstring> out;
        for (const auto& b : boxes->boxes()) out.push_back(b.text);
        return out;
    }

    // Held in an optional so a test can reset it and let the system's real message boxes appear.
    std::optional<MessageBoxResponder> boxes;
    fs::path target;
    std::vector<std::wstring> proposed;
};

// Each chapter is its name, a line end and a blank line, then its text with a line end when the
// text is not empty. Chapters are joined by one more line end. For example, 空 has no text and ends
// as "空\r\n\r\n".
const std::string kThreeGbk = gbk(u8"第一章 起\r\n\r\n①号あ\r\n    中\r\n\r\nChapter 2: Latin\r\n\r\nabc\r\n\r\n空\r\n\r\n");

TEST_F(ExportTest, CtrlEExportsTheWholeBookInEachEncodingByteForByte) {
    seedThree();
    open();
    struct Case {
        std::u8string_view radio;
        std::string bytes;
        const wchar_t* name;
    };
    // The GBK and GB18030 cases expect the same bytes, because every character here is in GBK.
    // UTF-8 adds the EF BB BF byte-order mark in front.
    const Case cases[] = {
        {u8"编码_GBK", kThreeGbk, L"GBK"},
        {u8"编码_GB18030", kThreeGbk, L"GB18030"},
        {u8"编码_UTF8",
         "\xEF\xBB\xBF" + utf8(u8"第一章 起\r\n\r\n①号あ\r\n    中\r\n\r\nChapter 2: Latin\r\n\r\nabc\r\n\r\n空\r\n\r\n"),
         L"UTF-8"},
    };
    for (const Case& c : cases) {
        boxes->clear();
        proposed.clear();
        std::vector<bool> defaults;
        ExportDriver driver([&](HWND dialog, int) {
            // Read before any click, so these are the dialog's starting choices.
            defaults = {isChecked(dialog, u8"编码_GBK"), isChecked(dialog, u8"范围_全部")};
            clickIn(dialog, c.radio);
            clickIn(dialog, u8"导出");
        });
        pressCtrlE();
        EXPECT_EQ(driver.seen, 1);
        EXPECT_EQ(defaults, (std::vector<bool>{true, true})) << "GBK and every chapter at first";
        EXPECT_EQ(readBytes(target), c.bytes) << reinterpret_cast<const char*>(c.radio.data());
        // The proposed name is the first chapter's name plus .txt, inside 小说大纲.
        EXPECT_EQ(proposed, std::vector<std::wstring>{(dir.path() / L"小说大纲" / L"第一章 起.txt").wstring()});
        ASSERT_EQ(boxes->boxes().size(), 1u);
        // Seven 字 are the non-space characters of the texts: ①, 号, あ and 中, plus a, b and c.
        // Chapter names and the spaces and line ends are not counted.
        EXPECT_EQ(boxes->boxes()[0].text,
                  L"已导出到：\r\n" + target.wstring() + L"\r\n\r\n共 3 章，7 字，" + c.name + L" 编码。");
        EXPECT_FALSE(fs::exists(target.wstring() + L".penloom-new")) << "the temporary file went into the file";
    }
    EXPECT_TRUE(w().alive());
    EXPECT_TRUE(IsWindowEnabled(w().hwnd())) << "the writing window takes input again";
}

TEST_F(ExportTest, TheListsMenuItemOpensItTooAndTheEditorsTextIsWhatIsExported) {
    seedThree();
    open();
    // Typed, not yet saved by the 100 ms tick: the export still holds it.
    const std::wstring typed = L"    ①号あ\r\n    中，又一句";
    SendMessageW(h(u8"内容"), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typed.c_str()));
    ExportDriver driver([&](HWND dialog, int) {
        clickIn(dialog, u8"编码_UTF8");
        clickIn(dialog, u8"导出");
    });
    chooseMenuItem();
    EXPECT_EQ(driver.seen, 1);
    EXPECT_EQ(readBytes(target), "\xEF\xBB\xBF" + utf8(u8"第一章 起\r\n\r\n①号あ\r\n    中，又一句\r\n\r\nChapter 2: Latin\r\n\r\n"
                                                         u8"abc\r\n\r\n空\r\n\r\n"));
    // The cursor went back to the chapter on screen: the next save lands in its own record.
    SendMessageW(h(u8"内容"), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"改过"));
    // Sends the save timer's tick directly, so the save happens now instead of after 100 ms.
    SendMessageW(w().hwnd(), WM_TIMER, static_cast<WPARAM>(w().control(u8"时钟_保存").timerId()), 0);
    auto& s = app->store();
    // The edit landed in record 1 and record 3 stayed empty. So the export's reading did not leave
    // the store on another chapter.
    ASSERT_TRUE(core::SeekLiveRecord(s, 1));
    EXPECT_EQ(s.ReadField(gbk(u8"内容")), gbk(u8"改过"));
    ASSERT_TRUE(core::SeekLiveRecord(s, 3));
    EXPECT_EQ(s.ReadField(gbk(u8"内容")), "");
    ASSERT_TRUE(core::SeekLiveRecord(s, 1));
}

// Records the items of the popup menus this thread opens.
std::vector<std::wstring>* menuItems = nullptr;
// A plain hook function has no context argument, so the list it fills is reached through the
// global menuItems. WH_CALLWNDPROC sees each sent WM_INITMENUPOPUP, whose wParam is the popup's
// menu.
LRESULT CALLBACK watchMenus(int code, WPARAM wp, LPARAM lp) {
    const auto* m = reinterpret_cast<CWPSTRUCT*>(lp);
    if (code == HC_ACTION && menuItems && m->message == WM_INITMENUPOPUP) {
        auto menu = reinterpret_cast<HMENU>(m->wParam);
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            wchar_t buf[64] = {};
            // Item texts longer than the 64-character buffer are cut short, which is enough to
            // match the item looked for.
            GetMenuStringW(menu, static_cast<UINT>(i), buf, 64, MF_BYPOSITION);
            menuItems->emplace_back(buf);
        }
    }
    return CallNextHookEx(nullptr, code, wp, lp);
}

TEST_F(ExportTest, TheListsRightClickMenuHoldsTheExportItem) {
    seedThree();
    open();
    std::vector<std::wstring> shown;
    menuItems = &shown;
    // The hook covers only this thread, and it is removed before the vector it writes to goes out
    // of scope.
    HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, watchMenus, nullptr, GetCurrentThreadId());
    // The popup's own loop reads the Esc that closes it.
    PostMessageW(w().hwnd(), WM_KEYDOWN, VK_ESCAPE, 1);
    // Sent, so the popup opens and runs its loop inside this call. That loop reads the Esc posted
    // above and closes the popup.
    SendMessageW(h(u8"目录框"), WM_RBUTTONUP, 0, MAKELPARAM(10, 10));
    pumpFor(50);
    UnhookWindowsHookEx(hook);
    menuItems = nullptr;
    EXPECT_NE(std::find(shown.begin(), shown.end(), L"导出全书…"), shown.end());
    // Checks that the definition's second menu is the one named 右键.
    EXPECT_EQ(forms::k码字窗口.menus[1].name, u8"右键");
}

TEST_F(ExportTest, SelectedChaptersOnlyInTheListsOrder) {
    seedThree();
    open();
    std::vector<std::wstring> labels;
    ExportDriver driver([&](HWND dialog, int) {
        labels.push_back(windowText(item(dialog, u8"标签_章数")));
        // Item 2 is chosen first and item 0 added with Ctrl. The file still has chapter 0 before
        // chapter 2, because the order follows the list, not the clicks.
        clickItem(dialog, 2, false);
        clickItem(dialog, 0, true);
        labels.push_back(windowText(item(dialog, u8"标签_章数")));
        EXPECT_TRUE(isChecked(dialog, u8"范围_选中")) << "choosing in the list chooses the selected chapters";
        clickIn(dialog, u8"编码_GB18030");
        clickIn(dialog, u8"导出");
    });
    pressCtrlE();
    EXPECT_EQ(labels, (std::vector<std::wstring>{L"将导出 3 章", L"将导出 2 章"}));
    EXPECT_EQ(readBytes(target), gbk(u8"第一章 起\r\n\r\n①号あ\r\n    中\r\n\r\n空\r\n\r\n"));
    ASSERT_EQ(boxes->boxes().size(), 1u);
    // Four 字: ①, 号, あ and 中 from the first chapter, and none from 空.
    EXPECT_NE(boxes->boxes()[0].text.find(L"共 2 章，4 字，GB18030 编码。"), std::wstring::npos);
}

TEST_F(ExportTest, ALetterTypedInTheListChoosesTheChapterBeginningWithItAloneAsAnArrowKeyWould) {
    seedThree();
    open();
    std::vector<int> chosen;
    ExportDriver driver([&](HWND dialog, int) {
        HWND list = item(dialog, u8"章节列表");
        clickItem(dialog, 2, false);
        clickItem(dialog, 0, true);
        // Type-ahead moves to the item beginning with c, "Chapter 2: Latin". That collapses the
        // two-item choice to that one, and the caret goes to index 1.
        SendMessageW(list, WM_CHAR, L'c', 1);
        const auto n = static_cast<int>(SendMessageW(list, LB_GETSELCOUNT, 0, 0));
        // LB_GETSELCOUNT gives a negative error value for a list that cannot hold several choices,
        // so max keeps the size at least zero.
        chosen.resize(static_cast<std::size_t>(std::max(n, 0)));
        SendMessageW(list, LB_GETSELITEMS, static_cast<WPARAM>(chosen.size()), reinterpret_cast<LPARAM>(chosen.data()));
        EXPECT_EQ(SendMessageW(list, LB_GETCARETINDEX, 0, 0), 1);
        EXPECT_EQ(windowText(item(dialog, u8"标签_章数")), L"将导出 1 章");
        clickIn(dialog, u8"导出");
    });
    pressCtrlE();
    EXPECT_EQ(chosen, std::vector<int>{1});
    EXPECT_EQ(readBytes(target), "Chapter 2: Latin\r\n\r\nabc\r\n");
}

TEST_F(ExportTest, SelectedWithNothingChosenAsksForChaptersAndWritesNothing) {
    seedThree();
    open();
    ExportDriver driver([&](HWND dialog, int) {
        // With 范围_选中 and nothing chosen, 导出 only shows a box asking for chapters. The dialog stays
        // open until 取消.
        clickIn(dialog, u8"范围_选中");
        EXPECT_EQ(windowText(item(dialog, u8"标签_章数")), L"将导出 0 章");
        clickIn(dialog, u8"导出");
        EXPECT_TRUE(IsWindow(dialog));
        clickIn(dialog, u8"取消");
    });
    pressCtrlE();
    EXPECT_EQ(boxTexts(), std::vector<std::wstring>{L"请先在列表中选出要导出的章节。"});
    EXPECT_TRUE(proposed.empty());
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(ExportTest, BytesGbkCannotDecodeAreRefusedNamingTheChapterAndNothingIsWritten) {
    // As another program would leave them: a byte 0xFF, and a lead byte before a space.
    seed({{gbk(u8"第一章"), gbk(u8"好")}, {gbk(u8"第二章 坏"), "ab\xFF" "cd"}, {gbk(u8"第三章"), "x\x81 y"}});
    open();
    ExportDriver driver([&](HWND dialog, int) {
        // Both GBK and UTF-8 output are refused the same way, giving two boxes, because the stored
        // bytes are checked whatever the output encoding.
        for (auto radio : {u8"编码_GBK", u8"编码_UTF8"}) {
            clickIn(dialog, radio);
            clickIn(dialog, u8"导出");
        }
        EXPECT_TRUE(IsWindow(dialog)) << "stays open for another choice";
        clickIn(dialog, u8"取消");
    });
    pressCtrlE();
    const auto texts = boxTexts();
    ASSERT_EQ(texts.size(), 2u);
    for (const std::wstring& t : texts) {
        EXPECT_EQ(t.rfind(L"没有导出，什么也没有写入", 0), 0u) << t;
        // Offsets count bytes from 1: 0xFF is the third byte of ab\xFFcd, and the pair shown is FF
        // and the following c (63). In x\x81 y, the bad pair starts at byte 2 with 81 20.
        EXPECT_NE(t.find(L"第二章 坏：正文第 3 个字节起有认不出的字节（FF 63）"), std::wstring::npos) << t;
        EXPECT_NE(t.find(L"第三章：正文第 2 个字节起有认不出的字节（81 20）"), std::wstring::npos) << t;
        EXPECT_EQ(t.find(L"第一章："), std::wstring::npos);
    }
    EXPECT_TRUE(proposed.empty()) << "no file is asked for";
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(ExportTest, AFolderThatCannotBeWrittenIsToldWithThePathAndTheReasonNeverAsDone) {
    seedThree();
    open();
    const fs::path missing = dir.path() / L"不在了" / L"全书.txt";
    target = missing;
    ExportDriver driver([&](HWND dialog, int) {
        clickIn(dialog, u8"导出");
        EXPECT_TRUE(IsWindow(dialog)) << "stays open for another place";
        clickIn(dialog, u8"取消");
    });
    pressCtrlE();
    const auto texts = boxTexts();
    ASSERT_EQ(texts.size(), 1u);
    const std::wstring& t = texts[0];
    EXPECT_EQ(t.rfind(L"没有导出：无法写入这个文件。\r\n" + missing.wstring() + L"\r\n\r\n原因：", 0), 0u) << t;
    EXPECT_NE(t.find(L"（错误 3）"), std::wstring::npos) << t << " (ERROR_PATH_NOT_FOUND)";
    EXPECT_EQ(t.find(L"已导出"), std::wstring::npos);
    // The missing folder must not be created by the attempt.
    EXPECT_FALSE(fs::exists(missing.parent_path()));
}

TEST_F(ExportTest, ATargetThatIsAFolderIsRefusedAndTheFolderKept) {
    seedThree();
    open();
    // A folder of that name where the file should go: the replace cannot put a file there (seen on Wine
    // as root, where a read-only folder or file is still written).
    target = dir.path() / L"导出" / L"是文件夹.txt";
    fs::create_directory(target);
    ExportDriver driver([&](HWND dialog, int) {
        clickIn(dialog, u8"导出");
        clickIn(dialog, u8"取消");
    });
    pressCtrlE();
    const auto texts = boxTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].rfind(L"没有导出：无法写入这个文件。\r\n" + target.wstring(), 0), 0u) << texts[0];
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_FALSE(fs::exists(target.wstring() + L".penloom-new"));
}

TEST_F(ExportTest, CancelInTheSaveDialogWritesNothingAndLeavesTheDialogOpen) {
    seedThree();
    open();
    rt::setSaveFileHook([this](const std::wstring& p) {
        proposed.push_back(p);
        // An empty path from the hook stands for Cancel in the save dialog. The dialog then stays
        // open, no box is shown and no file is written.
        return std::wstring();
    });
    bool openAfter = false;
    ExportDriver driver([&](HWND dialog, int) {
        clickIn(dialog, u8"导出");
        openAfter = IsWindow(dialog) && IsWindowVisible(dialog);
        // Esc posted to the 导出 button reaches the dialog's own handling and closes it, ending the
        // driver's loop.
        PostMessageW(item(dialog, u8"导出"), WM_KEYDOWN, VK_ESCAPE, 1);
    });
    pressCtrlE();
    EXPECT_TRUE(openAfter);
    EXPECT_EQ(proposed.size(), 1u);
    EXPECT_TRUE(boxes->boxes().empty()) << "nothing to tell";
    EXPECT_TRUE(fs::is_empty(dir.path() / L"小说大纲"));
    EXPECT_TRUE(fs::is_empty(target.parent_path()));
}

// The system's own save dialog: it opens with the proposed name, adds ".txt" to a name typed without it,
// and its Cancel writes nothing.
TEST_F(ExportTest, TheSystemsSaveDialogProposesTheNameAddsTxtAndCancelsCleanly) {
    seedThree();
    open();
    // No hook and no responder, so the system's save dialog and message box really appear.
    // DialogDriver acts on each of them.
    rt::setSaveFileHook({});
    boxes.reset();
    std::vector<std::wstring> nameShown, said;
    const fs::path typed = dir.path() / L"导出" / L"真的";
    bool cancel = true;
    DialogDriver dialogs([&](HWND d) {
        HWND name = nullptr;
        for (int id : {0x47c, 0x480}) {  // cmb13, edt1: the file name box of the two templates
            if (!name) name = GetDlgItem(d, id);
        }
        // A dialog without a file-name box is taken as the message box after the export. Its
        // longer static texts are kept, and OK closes it.
        if (!name) {
            for (HWND c = GetWindow(d, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
                wchar_t cls[16] = {};
                GetClassNameW(c, cls, 16);
                if (_wcsicmp(cls, L"Static") == 0 && windowText(c).size() > 4) said.push_back(windowText(c));
            }
            pressButton(d, IDOK);
            return;
        }
        nameShown.push_back(windowText(name));
        if (cancel) {
            pressButton(d, IDCANCEL);
            return;
        }
        // Typed without .txt; the expected file has .txt added to that name.
        SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typed.c_str()));
        pressButton(d, IDOK);
    });
    ExportDriver driver([&](HWND dialog, int) {
        clickIn(dialog, u8"导出");
        // After a successful save the export dialog is already gone, so 取消 is pressed only when
        // the dialog is still there.
        if (IsWindow(dialog)) clickIn(dialog, u8"取消");
    });
    pressCtrlE();
    EXPECT_EQ(nameShown, std::vector<std::wstring>{L"第一章 起.txt"});
    EXPECT_TRUE(fs::is_empty(target.parent_path())) << "cancelled: nothing written";
    EXPECT_TRUE(said.empty());

    cancel = false;
    pressCtrlE();
    ASSERT_EQ(nameShown.size(), 2u);
    EXPECT_EQ(readBytes(typed.wstring() + L".txt"), kThreeGbk);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find(typed.wstring() + L".txt"), std::wstring::npos) << said[0];
}

TEST_F(ExportTest, AFirstChapterWithoutANameOrWithForbiddenCharactersProposesASafeName) {
    seed({{gbk(u8"问：何*来?"), "a"}, {"", "b"}});
    open();
    ExportDriver driver([&](HWND dialog, int seen) {
        // On the second opening, only item 1 is chosen, and that chapter's name is empty. The
        // proposal then falls back to 全书.txt. The first proposal swaps * and ? for their
        // full-width forms ＊ and ？.
        if (seen == 1) clickItem(dialog, 1, false);
        clickIn(dialog, u8"导出");
    });
    pressCtrlE();
    pressCtrlE();
    EXPECT_EQ(proposed, (std::vector<std::wstring>{(dir.path() / L"小说大纲" / L"问：何＊来？.txt").wstring(),
                                                    (dir.path() / L"小说大纲" / L"全书.txt").wstring()}));
}

TEST_F(ExportTest, KeyboardEnterExportsEscClosesAndArrowsMoveWithinAChoice) {
    seedThree();
    open();
    std::vector<bool> afterArrows;
    std::vector<HWND> walked, expectedWalk;
    ExportDriver driver([&](HWND dialog, int seen) {
        if (seen == 0) {
            // From the first choice, where the dialog opens: each choice is one stop, at its checked button.
            walked.push_back(GetFocus());
            // Six Tabs give seven stops, and the seventh is back at 编码_GBK. This shows the walk
            // wraps around and that each radio group is a single stop.
            for (int i = 0; i < 6; ++i) {
                pressKey(VK_TAB);
                walked.push_back(GetFocus());
            }
            // 发布检查's count is a link the keyboard reaches too.
            for (auto n : {u8"编码_GBK", u8"范围_全部", u8"章节列表", u8"待检查", u8"导出", u8"取消", u8"编码_GBK"}) {
                expectedWalk.push_back(item(dialog, n));
            }
            HWND gbkRadio = item(dialog, u8"编码_GBK");
            SetFocus(gbkRadio);
            // Two right arrows move the focus from GBK through GB18030 to UTF-8, and the check
            // follows the focus each time.
            PostMessageW(gbkRadio, WM_KEYDOWN, VK_RIGHT, 1);
            PostMessageW(gbkRadio, WM_KEYDOWN, VK_RIGHT, 1);
            pumpFor(50);
            afterArrows = {isChecked(dialog, u8"编码_GBK"), isChecked(dialog, u8"编码_GB18030"), isChecked(dialog, u8"编码_UTF8"),
                           GetFocus() == item(dialog, u8"编码_UTF8")};
            // Enter on the focused radio presses 导出, so the file starts with the UTF-8 mark.
            PostMessageW(GetFocus(), WM_KEYDOWN, VK_RETURN, 1);
        } else {
            // The second opening is closed by Esc from the list, which gives no box and no file.
            PostMessageW(item(dialog, u8"章节列表"), WM_KEYDOWN, VK_ESCAPE, 1);
        }
    });
    pressCtrlE();
    EXPECT_EQ(walked, expectedWalk);
    EXPECT_EQ(afterArrows, (std::vector<bool>{false, false, true, true}));
    EXPECT_EQ(readBytes(target).substr(0, 3), "\xEF\xBB\xBF") << "Enter pressed 导出 with UTF-8 chosen";
    boxes->clear();
    fs::remove(target);
    pressCtrlE();
    EXPECT_EQ(driver.seen, 2);
    EXPECT_TRUE(boxes->boxes().empty());
    EXPECT_FALSE(fs::exists(target));
}

// ---- 发布检查's count ----

TEST_F(ExportTest, TheDialogCountsWhatTheCheckFindsInTheChaptersChosenAndAClickOpensTheCheckInstead) {
    seed({{gbk(u8"一"), gbk(u8"他以经走了，以经。")}, {gbk(u8"二"), gbk(u8"干净的一章。")}, {gbk(u8"三"), gbk(u8"她以经来了。")}});
    // Replaces the typo list with one pair, so the check flags each 以经.
    std::ofstream(dir.path() / L"小说数据" / L"错别字.txt", std::ios::binary) << gbk(u8"以经 已经\r\n");
    open();
    std::vector<std::wstring> counts;
    ExportDriver driver([&](HWND dialog, int) {
        HWND link = item(dialog, u8"待检查");
        // The count is settled once the link shows and no longer says 正在, so the counting has
        // ended.
        auto settled = [&] { return IsWindowVisible(link) && windowText(link).find(L"正在") == std::wstring::npos; };
        ASSERT_TRUE(pumpUntil(settled));
        counts.push_back(windowText(link));
        clickItem(dialog, 1, false);  // the clean chapter alone
        ASSERT_TRUE(pumpUntil(settled));
        counts.push_back(windowText(link));
        clickItem(dialog, 2, true);
        ASSERT_TRUE(pumpUntil(settled));
        counts.push_back(windowText(link));
        // Counting never holds the export back.
        EXPECT_TRUE(IsWindowEnabled(item(dialog, u8"导出")));
        SendMessageW(link, BM_CLICK, 0, 0);
    });
    pressCtrlE();
    // Chapter 一 holds two 以经 and 三 holds one, giving 3 at first. With 二 alone the count is clean,
    // and with 二 and 三 it is 1.
    EXPECT_EQ(counts, (std::vector<std::wstring>{L"3 处待检查", L"发布检查：没有查到问题", L"1 处待检查"}));
    EXPECT_FALSE(fs::exists(target)) << "the click exported nothing";
    auto* check = w().publishTools().checkWindow();
    ASSERT_NE(check, nullptr) << "the click opens the check of the chapters chosen";
    ASSERT_TRUE(pumpUntil([&] { return !check->running(); }));
    ASSERT_EQ(check->rows().size(), 1u);
    // Only 二 and 三 were chosen and 二 is clean, so the single row is 三. The row's chapter counts
    // from zero.
    EXPECT_EQ(check->rows()[0].chapter, 2);
}

// ---- Pictures and timing ----


TEST_F(ExportTest, PictureOfTheDialog) {
    std::vector<Chapter> book;
    // Thirty chapters so the list is long enough to scroll in the picture.
    for (int i = 1; i <= 30; ++i) book.push_back({gbk(u8"第") + std::to_string(i) + gbk(u8"章 长夜未央"), "x"});
    seed(book);
    open();
    ExportDriver driver([&](HWND dialog, int) {
        clickItem(dialog, 1, false);
        clickItem(dialog, 3, true);
        clickItem(dialog, 4, true);
        clickIn(dialog, u8"编码_GB18030");
        SetFocus(item(dialog, u8"导出"));
        RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        pumpFor(150);
        UINT dpi = GetDpiForWindow(dialog);
        // The file name carries the window's DPI, so pictures taken at different scales do not
        // overwrite each other.
        EXPECT_TRUE(saveWindowPng(dialog, fs::path(PENLOOM_SCREENSHOTS_W) / (L"export-dialog-" + std::to_wstring(dpi) + L"dpi.png")));
        // Within the work area, centred on it.
        RECT r{}, work{};
        GetWindowRect(dialog, &r);
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        // Sums of opposite edges are twice the centres, so comparing them checks the centring
        // within a pixel without halving.
        EXPECT_LE(std::abs((r.left + r.right) - (work.left + work.right)), 2);
        EXPECT_LE(std::abs((r.top + r.bottom) - (work.top + work.bottom)), 2);
        EXPECT_FALSE(GetWindowLongW(dialog, GWL_STYLE) & WS_THICKFRAME) << "fixed size";
        EXPECT_EQ(GetWindow(dialog, GW_OWNER), w().hwnd());
        EXPECT_FALSE(IsWindowEnabled(w().hwnd())) << "modal over the writing window";
        clickIn(dialog, u8"取消");
    });
    pressCtrlE();
    EXPECT_EQ(driver.seen, 1);
}

// Watches a dialog from a thread timer while work runs inside it: the label's texts and the longest time
// between two ticks, which is how long the windows took no messages.
class Watcher {
public:
    Watcher() {
        current_ = this;
        timer_ = SetTimer(nullptr, 0, 10, tick);
    }
    ~Watcher() {
        KillTimer(nullptr, timer_);
        current_ = nullptr;
    }
    HWND dialog = nullptr;
    std::vector<std::wstring> texts;
    double longestGapMs = 0;
    std::function<void(const std::wstring&)> onText;

private:
    static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD) {
        auto* w = current_;
        if (!w || !w->dialog || !IsWindow(w->dialog)) return;
        const auto now = std::chrono::steady_clock::now();
        // Ticks are asked for every 10 ms. The longest real gap between them shows how long this
        // thread handled no messages.
        if (w->last_) w->longestGapMs = std::max(w->longestGapMs, std::chrono::duration<double, std::milli>(now - *w->last_).count());
        w->last_ = now;
        const std::wstring t = windowText(item(w->dialog, u8"标签_章数"));
        // Only a change of the label's text is recorded and reported, so onText sees each distinct
        // text once.
        if (w->texts.empty() || w->texts.back() != t) {
            w->texts.push_back(t);
            if (w->onText) w->onText(t);
        }
    }
    static inline Watcher* current_ = nullptr;
    UINT_PTR timer_ = 0;
    std::optional<std::chrono::steady_clock::time_point> last_;
};

bool anyStartsWith(const std::vector<std::wstring>& texts, const std::wstring& prefix) {
    // rfind with a start of 0 can only match at the beginning, so this is a starts-with test.
    return std::any_of(texts.begin(), texts.end(), [&](const std::wstring& t) { return t.rfind(prefix, 0) == 0; });
}

class LongBookTest : public ExportTest {
protected:
    // 5,000 chapters of 3,000 characters, as another long book would be.
    void seedLongBook() {
        core::ChapterStore s;
        // Writes the store directly instead of through the windows, so seeding is fast. The first
        // record already exists, and AppendBlank adds the other 4,999.
        ASSERT_TRUE(s.Open(dir.path() / L"小说数据" / L"data.edb"));
        s.GoFirst();
        unsigned x = 2014;
        for (int c = 0; c < 5000; ++c) {
            std::string t;
            t.reserve(6100);
            for (int i = 0; i < 3000; ++i) {
                // A paragraph break before every 120th character except the first: i of 120, 240
                // and so on up to 2,880 gives 24 breaks of 8 bytes each.
                if (i % 120 == 0 && i > 0) t += "\r\n\r\n    ";
                // A fixed seed and linear congruential step make the same book every run. Each
                // step adds one two-byte pair, with a lead byte from 0xB0 to 0xF7 and a trail byte
                // from 0xA1 to 0xFE.
                x = x * 1103515245u + 12345u;
                t += static_cast<char>(0xB0 + (x >> 16) % 0x48);
                t += static_cast<char>(0xA1 + (x >> 8) % 0x5E);
            }
            if (c > 0) {
                ASSERT_TRUE(s.AppendBlank());
            }
            ASSERT_TRUE(s.ModifyCurrent({{gbk(u8"内容"), t}, {gbk(u8"名称"), gbk(u8"第") + std::to_string(c + 1) + gbk(u8"章")}}));
        }
    }
};

// How long the author waits for 5,000 chapters of 3,000 characters, and that the windows keep working
// meanwhile: read a slice at a time, converted and written on a thread of their own.
TEST_F(LongBookTest, FiveThousandChaptersExportWhileTheWindowsKeepWorking) {
    seedLongBook();
    open();
    const std::pair<std::u8string_view, const char*> encodings[] = {{u8"编码_GBK", "gbk"}, {u8"编码_UTF8", "utf8"}};
    for (const auto& [radio, figure] : encodings) {
        double ms = 0;
        Watcher watch;
        ExportDriver driver([&](HWND dialog, int) {
            clickIn(dialog, radio);
            boxes->clear();
            watch.dialog = dialog;
            const auto t0 = std::chrono::steady_clock::now();
            // Sent as the click arrives; the box that says where the file went ends the measured part.
            SendMessageW(item(dialog, u8"导出"), BM_CLICK, 0, 0);
            ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        });
        pressCtrlE();
        ASSERT_EQ(boxes->boxes().size(), 1u);
        EXPECT_NE(boxes->boxes()[0].text.find(L"共 5000 章"), std::wstring::npos);
        EXPECT_TRUE(anyStartsWith(watch.texts, L"正在读取 ")) << "progress shown while reading";
        EXPECT_TRUE(anyStartsWith(watch.texts, L"正在写入")) << "and while writing";
        std::printf("book.export_5000_wine_%s_ms %.1f, the longest time without messages %.1f ms\n", figure, ms,
                    watch.longestGapMs);
        // Progress reaches the label, and no gap of 400 ms or more passes without messages.
        // Together these show the windows keep working during the export.
        EXPECT_LT(watch.longestGapMs, 400.0) << "the windows kept working";
    }
    // The UTF-8 file of the last export: its mark; per chapter 第 and 章 (3 bytes each), a blank line, 3,000
    // characters of 3 bytes, 24 paragraph breaks of 8 bytes and a line end; the digits of the names; the
    // blank lines between the chapters.
    const std::uintmax_t digits = 9 * 1 + 90 * 2 + 900 * 3 + 4001 * 4;
    // For example, each chapter is 6 + 4 + 9,000 + 192 + 2 = 9,204 bytes before its digits. Add 3
    // for the mark and 2 for each of the 4,999 joins.
    EXPECT_EQ(fs::file_size(target), 3u + 5000u * (6u + 4u + 9000u + 24u * 8u + 2u) + digits + 4999u * 2u);
}

TEST_F(LongBookTest, CancelWhileReadingStopsTheExportAndWritesNothing) {
    seedLongBook();
    open();
    Watcher watch;
    bool cancelled = false;
    // Runs from the Watcher's timer inside the dialog's loop. 取消 is clicked the first time the
    // label shows reading progress.
    watch.onText = [&](const std::wstring& t) {
        if (cancelled || t.rfind(L"正在读取 ", 0) != 0) return;
        cancelled = true;
        clickIn(watch.dialog, u8"取消");
    };
    ExportDriver driver([&](HWND dialog, int) {
        watch.dialog = dialog;
        clickIn(dialog, u8"导出");
    });
    pressCtrlE();
    EXPECT_TRUE(cancelled);
    // The save dialog comes only after reading, so an empty proposal list shows the export stopped
    // before that point.
    EXPECT_TRUE(proposed.empty()) << "never got as far as asking where";
    EXPECT_TRUE(boxes->boxes().empty());
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(w().alive());
    EXPECT_TRUE(IsWindowEnabled(w().hwnd()));
    // The cursor is on the chapter on screen: a save lands in the first record.
    SendMessageW(h(u8"内容"), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"第一章改过"));
    SendMessageW(w().hwnd(), WM_TIMER, static_cast<WPARAM>(w().control(u8"时钟_保存").timerId()), 0);
    auto& s = app->store();
    ASSERT_TRUE(core::SeekLiveRecord(s, 1));
    EXPECT_EQ(s.ReadField(gbk(u8"内容")), gbk(u8"第一章改过"));
    // Record 2 kept its own text, so the save went to the chapter on screen and not to one the
    // export had read.
    ASSERT_TRUE(core::SeekLiveRecord(s, 2));
    EXPECT_NE(s.ReadField(gbk(u8"内容")), gbk(u8"第一章改过"));
    ASSERT_TRUE(core::SeekLiveRecord(s, 1));
}

}  // namespace
