// Every character the author types is kept: typed and pasted into the writing window's two boxes, it
// reaches the chapter store, the chapter file, the auto-save file and the closing copy as the same
// character, and comes back on screen after the window is opened again. Text GBK holds keeps its bytes.
#include <windows.h>

#include <fstream>
#include <optional>

#include <gtest/gtest.h>

#include "app/store/chapter_store.hpp"
#include "app/store/store_file.hpp"
#include "runtime/datetime.hpp"
#include "runtime/text.hpp"
#include "support.hpp"
#include "writing_fixture.hpp"

using namespace testing_win;
using rt::gbk;

namespace {

// Written out as bytes here, not through the program's converter: GB18030's codes for these.
constexpr std::string_view kJi = "\x95\x34\xB2\x35";       // 𠮷 U+20BB7, CJK extension B
constexpr std::string_view kHan = "\x83\x36\x84\x33";      // 한 U+D55C
constexpr std::string_view kGeul = "\x82\x38\x84\x37";     // 글 U+AE00
constexpr std::string_view kGrin = "\x94\x39\xFC\x36";     // 😀 U+1F600
constexpr std::string_view kFengQi = "\xB7\xE7\xC6\xF0";   // 风起, GBK

const std::wstring kJiW = L"\U00020BB7", kGrinW = L"\U0001F600";

std::string cat(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (auto p : parts) out += p;
    return out;
}

// The text as the old conversion, code page 936 through the system, turned it into bytes.
std::string codePage936(const std::wstring& w) {
    const int n = WideCharToMultiByte(936, 0, w.c_str(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(936, 0, w.c_str(), static_cast<int>(w.size()), out.data(), n, nullptr, nullptr);
    return out;
}

void paste(HWND box, const std::wstring& text) {
    ASSERT_TRUE(OpenClipboard(box));
    EmptyClipboard();
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    std::memcpy(GlobalLock(g), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(g);
    SetClipboardData(CF_UNICODETEXT, g);
    CloseClipboard();
    SendMessageW(box, WM_PASTE, 0, 0);
}

class TypedTextTest : public WritingWindowFixture {
protected:
    void SetUp() override {
        WritingWindowFixture::SetUp();
        for (auto f : {L"自动保存", L"自动保存备份", L"小说文件备份"}) fs::create_directory(dir.path() / f);
        rt::setClock([] { return rt::LocalDateTime{2026, 12, 13, 9, 30, 5}; });
        boxes.emplace(IDOK);
    }
    void TearDown() override {
        boxes.reset();
        WritingWindowFixture::TearDown();
    }
    fs::path autoSaveFile() const { return dir.path() / L"自动保存" / L"自动保存文件【勿删】.txt"; }
    std::optional<MessageBoxResponder> boxes;
};

TEST_F(TypedTextTest, CharactersGbkLacksAreKeptInEveryFileAndComeBackAfterReopening) {
    open();
    // The name typed key by key (an emoji and 𠮷 come as two units each, as an input method gives them),
    // the text partly typed and partly pasted.
    setText(u8"名称", L"");
    type(u8"名称", kJiW + L"\uD55C\uAE00" + kGrinW);
    setText(u8"内容", L"");
    type(u8"内容", L"风起" + kGrinW);
    SendMessageW(h(u8"内容"), EM_SETSEL, 4, 4);
    paste(h(u8"内容"), L"\uD55C" + kJiW);
    const std::wstring name = kJiW + L"\uD55C\uAE00" + kGrinW, typed = L"风起" + kGrinW + L"\uD55C" + kJiW;
    ASSERT_EQ(text(u8"名称"), name);
    ASSERT_EQ(text(u8"内容"), typed);
    EXPECT_EQ(text(u8"透明标签2"), L"5") << "an emoji, 한 and 𠮷 are one character each";

    tick();
    tick(u8"时钟_自动保存");
    const std::string storedName = cat({kJi, kHan, kGeul, kGrin}), storedText = cat({kFengQi, kGrin, kHan, kJi});
    EXPECT_EQ(liveRecords(), (std::vector<Chapter>{{storedName, storedText}}));
    EXPECT_EQ(items(), std::vector<std::wstring>{name});
    EXPECT_EQ(readBytes(autoSaveFile()), storedText);

    // For people to look at: the characters on screen, in the list, the name box and the text.
    w().setState(0);
    SetWindowPos(w().hwnd(), nullptr, 0, 0, w().scale(900), w().scale(420), SWP_NOMOVE | SWP_NOZORDER);
    pumpFor(100);
    EXPECT_TRUE(saveWindowPng(w().hwnd(), fs::path(PENLOOM_SCREENSHOTS_W) / (L"typed-text-" + std::to_wstring(w().dpi()) + L"dpi.png")));

    // 新章 writes the chapter file under the name as typed.
    click(u8"新增章节");
    ASSERT_TRUE(boxes->boxes().empty()) << rt::toUtf8(rt::fromWide(boxes->boxes()[0].text));
    EXPECT_EQ(readBytes(dir.path() / L"小说文件" / (name + L".txt")), storedText);

    // Back on it, then closed: the closing copy holds the same.
    choose(0);
    ASSERT_EQ(text(u8"内容"), typed);
    tick(u8"时钟_自动保存");
    click(u8"码字关闭");
    ASSERT_TRUE(pumpUntil([&] { return !w().alive(); }));
    EXPECT_EQ(readBytes(dir.path() / L"自动保存备份" / L"2026年12月13日9时30分5秒【备份】.txt"), storedText);
    EXPECT_EQ(readBytes(dir.path() / L"小说文件备份" / (name + L".txt")), storedText);

    // Opened again, the chapter is exactly as typed.
    app.reset();
    open();
    EXPECT_EQ(items(), (std::vector<std::wstring>{name, L""}));
    choose(0);
    EXPECT_EQ(text(u8"名称"), name);
    EXPECT_EQ(text(u8"内容"), typed);
    EXPECT_EQ(closeAndReadStore(), (std::vector<Chapter>{{storedName, storedText}, {"", ""}}));
}

TEST_F(TypedTextTest, GbkTextGivesTheBytesCodePage936GaveAndTheShippedStoreTheSameFiles) {
    // Chinese, full-width forms, the euro sign (GBK's one byte 0x80), ①, kana, Latin with accents.
    const std::wstring name = L"第一章　风起（上）", typed = L"“风起于青萍之末”——€5，①あé\r\n    ＡＢＣ。";
    open();
    setText(u8"名称", name);
    setText(u8"内容", typed);
    tick();
    tick(u8"时钟_自动保存");
    EXPECT_EQ(readBytes(autoSaveFile()), codePage936(typed));
    const auto stored = closeAndReadStore();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].name, codePage936(name));
    EXPECT_EQ(stored[0].text, codePage936(typed));

    // The same writes made with code page 936's bytes into another copy of the shipped store give the
    // same two files, byte for byte.
    TempProgramDir other(L"penloom-936");
    other.installBlankStore();
    {
        core::ChapterStore s;
        ASSERT_TRUE(s.Open(other.path() / L"小说数据" / L"data.edb"));
        s.GoFirst();
        ASSERT_TRUE(s.ModifyCurrent({{core::contentFieldName(), codePage936(typed)}, {core::nameFieldName(), codePage936(name)}}));
        ASSERT_TRUE(s.Compact());
    }
    for (const wchar_t* file : {L"DATA.EDB", L"DATA.edt"}) {
        EXPECT_EQ(readBytes(dir.path() / L"小说数据" / file), readBytes(other.path() / L"小说数据" / file)) << rt::toUtf8(rt::fromWide(file));
    }
}

TEST_F(TypedTextTest, NewChapterMakesTheChapterFolderAgainAndTellsOnlyOfAFileItCannotWrite) {
    struct Case {
        const char* what;
        bool fileInTheWay;
    };
    for (const Case c : {Case{"the folder deleted while the program runs", false}, Case{"a file where the folder was", true}}) {
        SCOPED_TRACE(c.what);
        app.reset();
        fs::remove_all(dir.path() / L"小说数据");
        dir.installBlankStore();
        fs::remove_all(dir.path() / L"小说文件");
        if (c.fileInTheWay) std::ofstream(dir.path() / L"小说文件", std::ios::binary) << "not a folder";
        boxes->clear();
        open();
        setText(u8"名称", L"第一章 " + kGrinW);
        setText(u8"内容", L"风起");
        click(u8"新增章节");
        const fs::path file = dir.path() / L"小说文件" / (L"第一章 " + kGrinW + L".txt");
        if (c.fileInTheWay) {
            ASSERT_EQ(boxes->boxes().size(), 1u);
            EXPECT_NE(boxes->boxes()[0].text.find(L"无法写入章节文件"), std::wstring::npos);
            EXPECT_NE(boxes->boxes()[0].text.find(file.wstring()), std::wstring::npos) << "the path, every character of it";
            EXPECT_EQ(readBytes(dir.path() / L"小说文件"), "not a folder") << "what stood there is not ours to remove";
            fs::remove(dir.path() / L"小说文件");
        } else {
            EXPECT_TRUE(boxes->boxes().empty());
            EXPECT_EQ(readBytes(file), std::string(kFengQi));
        }
        // Either way the chapter is in the store and a new one begun.
        EXPECT_EQ(items(), (std::vector<std::wstring>{L"第一章 " + kGrinW, L""}));
        fs::create_directory(dir.path() / L"小说文件");
    }
}

}  // namespace
