// 导入TXT on the real writing window over a real store and history: books in each encoding appended
// after the last chapter, the choice offered when the encoding is unsure, characters the store cannot
// keep named before anything is written, the author's own heading rule, and what the author has on
// screen meanwhile.
#include <windows.h>

#include <gtest/gtest.h>

#include "app/history/history_store.hpp"
#include "app/shell/penloom.hpp"
#include "app/store/chapter_store.hpp"
#include "app/writing/count_rules.hpp"
#include "app/writing/import_window.hpp"
#include "app/writing/writing_logic.hpp"
#include "app/writing/writing_window.hpp"
#include "runtime/charsets.hpp"
#include "runtime/datetime.hpp"
#include "runtime/files.hpp"
#include "runtime/text.hpp"
#include "support.hpp"
#include "writing_fixture.hpp"

using namespace testing_win;
using rt::gbk;

namespace {

// Joins surrogate pairs into code points before encoding. For example, 😀 as D83D DE00 gives
// 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A lone surrogate passes through unchanged.
std::string utf8(std::u16string_view s) {
    std::u32string cps;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size()) c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        cps.push_back(c);
    }
    std::string out;
    (void)rt::encodeText(rt::Charset::Utf8, cps, out);
    return out;
}

// The FF FE byte-order mark, then the low byte before the high byte of each unit. For example,
// U+4E2D gives 2D 4E. Surrogate halves are written as they are.
std::string utf16le(std::u16string_view s) {
    std::string out = "\xFF\xFE";
    for (char16_t u : s) out += static_cast<char>(u & 0xFF), out += static_cast<char>(u >> 8);
    return out;
}

// The store's byte form. Names, texts and records are compared in it.
std::string stored(std::u16string_view s) { return rt::utf16ToStored(s); }

// Holds title lines before the first heading, a volume heading directly above a chapter, blank
// lines, full-width indents, a character outside the BMP, and a 番外 heading. bookChapters lists
// what each of these becomes.
constexpr std::u16string_view kBook =
    u"《雨夜行》\r\n作者：某人\r\n\r\n第一卷 风起\r\n第一章 雨夜\r\n\r\n\u3000\u3000雨下了一夜。\r\n\u3000\u3000她没有回来。\r\n\r\n"
    u"第二章 旧城\r\n\u3000\u3000城还是那座城，人已不是那些人。😀\r\n\r\n番外一 少年时\r\n\u3000\u3000那年他十七岁。\r\n";

class ImportTest : public WritingWindowFixture {
protected:
    app::ImportDialog& dialog() {
        w().openImport();
        auto* d = w().importDialog();
        EXPECT_NE(d, nullptr);
        return *d;
    }
    // Written into the program folder. The default name means successive loads overwrite the same
    // file.
    fs::path bookFile(const std::string& bytes, const wchar_t* name = L"书.txt") {
        const fs::path file = dir.path() / name;
        EXPECT_TRUE(rt::writeFile(file, bytes));
        return file;
    }
    std::wstring textIn(app::ImportDialog& d, std::u8string_view name) { return windowText(d.control(name).hwnd()); }
    void clickIn(app::ImportDialog& d, std::u8string_view name) { SendMessageW(d.control(name).hwnd(), BM_CLICK, 0, 0); }
    // Each row as the list shows it: the name, a tab, and the count.
    std::vector<std::string> rows(app::ImportDialog& d) {
        std::vector<std::string> out;
        auto& list = d.control(u8"章节预览");
        for (int i = 0; i < list.itemCount(); ++i) out.push_back(list.itemText(i));
        return out;
    }
    core::HistoryStore& history() { return app->history(); }
};

// What the book above becomes, each chapter (name, text) as stored.
std::vector<Chapter> bookChapters() {
    // The front matter becomes 前言. A volume heading is joined to the chapter under it with a
    // space. Blank lines around a chapter and the indent of its first line are dropped, while
    // later lines keep their indents.
    return {
        {stored(u"前言"), stored(u"《雨夜行》\r\n作者：某人")},
        {stored(u"第一卷 风起 第一章 雨夜"), stored(u"雨下了一夜。\r\n\u3000\u3000她没有回来。")},
        {stored(u"第二章 旧城"), stored(u"城还是那座城，人已不是那些人。😀")},
        {stored(u"番外一 少年时"), stored(u"那年他十七岁。")},
    };
}

TEST_F(ImportTest, ABookInEachEncodingComesAfterTheLastChapterWithVersionsAndTextFiles) {
    const struct {
        const char* name;
        std::string bytes;
    } books[] = {
        {"GBK", stored(kBook)},
        {"UTF-8 with BOM", "\xEF\xBB\xBF" + utf8(kBook)},
        {"UTF-8", utf8(kBook)},
        {"UTF-16 LE", utf16le(kBook)},
    };
    for (const auto& book : books) {
        SCOPED_TRACE(book.name);
        // Each encoding starts from the same two chapters; the cleanup at the end of the loop
        // installs a blank store again.
        seed({ch(u8"第一章 旧稿", u8"旧稿的内容。"), ch(u8"第二章 旧稿", u8"第二章的内容。")});
        open();
        auto& d = dialog();
        ASSERT_TRUE(d.load(bookFile(book.bytes)));
        std::vector<std::string> expectedRows;
        for (const Chapter& c : bookChapters())
            expectedRows.push_back(c.name + "\t" + rt::numberText(static_cast<long long>(core::countStored(core::CountRule::NonBlank, c.text))));
        EXPECT_EQ(rows(d), expectedRows);
        EXPECT_NE(textIn(d, u8"状态").find(L"共 4 章"), std::wstring::npos) << textIn(d, u8"状态");
        EXPECT_NE(textIn(d, u8"状态").find(L"接在第 2 章之后"), std::wstring::npos) << textIn(d, u8"状态");
        EXPECT_NE(textIn(d, u8"预览").find(L"《雨夜行》"), std::wstring::npos) << textIn(d, u8"预览");
        clickIn(d, u8"导入");
        // Lets the dialog finish closing after the import.
        pumpFor(50);
        EXPECT_EQ(w().importDialog(), nullptr) << "the dialog closes once the book is in";

        std::vector<Chapter> expected = {ch(u8"第一章 旧稿", u8"旧稿的内容。"), ch(u8"第二章 旧稿", u8"第二章的内容。")};
        for (const Chapter& c : bookChapters()) expected.push_back(c);
        EXPECT_EQ(liveRecords(), expected);
        ASSERT_EQ(items().size(), 6u);
        EXPECT_EQ(items()[2], L"前言");
        EXPECT_EQ(items()[5], L"番外一 少年时");
        // Index 2, because the two old chapters stay in front.
        EXPECT_EQ(selected(), 2) << "the first chapter brought in is on screen";
        EXPECT_EQ(text(u8"名称"), L"前言");
        // Each has its first version, as imported.
        ASSERT_EQ(history().chapterCount(), 6u);
        // The imported chapters occupy history slots 2 to 5.
        for (std::size_t i = 0; i < 4; ++i) {
            const auto versions = history().versionsOf(history().chapterAt(2 + i));
            ASSERT_EQ(versions.size(), 1u) << i;
            EXPECT_EQ(versions[0].reason, core::VersionReason::Imported);
            EXPECT_EQ(history().textOf(versions[0].seq), bookChapters()[i].text);
        }
        // The text files 新章 would have written.
        for (const Chapter& c : bookChapters())
            EXPECT_EQ(readBytes(dir.path() / L"小说文件" / rt::toWide(core::chapterFileName(c.name))), c.text) << c.name;
        EXPECT_EQ(closeAndReadStore(), expected);
        // Removing both folders and installing a blank store lets the next encoding repeat the
        // same case.
        fs::remove_all(dir.path() / L"小说文件");
        fs::remove_all(dir.path() / L"小说数据");
        dir.installBlankStore();
    }
}

TEST_F(ImportTest, AnUnsureEncodingShowsEachReadingAndTheAuthorsChoiceDecides) {
    // Short GBK text whose bytes happen to be UTF-8 as well.
    const std::string bytes = stored(u"母牛没去前墙");
    // The rest of the case depends on detection reporting these bytes as unsure.
    ASSERT_FALSE(core::detectEncoding(bytes).sure);
    seed({ch(u8"旧章", u8"内容")});
    open();
    auto& d = dialog();
    ASSERT_TRUE(d.load(bookFile(bytes)));
    const std::wstring preview = textIn(d, u8"预览");
    EXPECT_NE(preview.find(L"按 UTF-8 读出"), std::wstring::npos) << preview;
    EXPECT_NE(preview.find(L"按 GBK/GB18030 读出"), std::wstring::npos) << preview;
    EXPECT_NE(preview.find(L"母牛没去前墙"), std::wstring::npos) << "the GBK reading is there to see";
    EXPECT_NE(textIn(d, u8"编码说明").find(L"无法确定"), std::wstring::npos);
    // Clicks the other encoding first and GBK second, so the GBK reading comes from a change of
    // choice whichever button was preselected.
    const bool utf8First = d.control(u8"编码_UTF8").checked();
    clickIn(d, utf8First ? u8"编码_GBK" : u8"编码_UTF8");
    clickIn(d, u8"编码_GBK");
    EXPECT_TRUE(d.control(u8"编码_GBK").checked());
    // No heading at all, so the whole text becomes 前言 with 6 counted characters.
    ASSERT_EQ(rows(d), (std::vector<std::string>{stored(u"前言") + "\t6"}));
    clickIn(d, u8"导入");
    pumpFor(50);
    EXPECT_EQ(liveRecords(), (std::vector<Chapter>{ch(u8"旧章", u8"内容"), {stored(u"前言"), stored(u"母牛没去前墙")}}));
}

TEST_F(ImportTest, CharactersTheStoreCannotKeepAreNamedFirstAndNoMeansNothingIsWritten) {
    using namespace std::string_literals;
    // A NUL in chapter two, a byte no encoding has in chapter one.
    const std::string bytes = stored(u"第一章 甲\r\n一行\r\n") + "\xFF" + stored(u"字\r\n第二章 乙\r\n有"s) + std::string(1, '\0') + stored(u"空\r\n");
    seed({ch(u8"旧章", u8"内容")});
    open();
    auto& d = dialog();
    ASSERT_TRUE(d.load(bookFile(bytes)));
    EXPECT_NE(textIn(d, u8"状态").find(L"有 2 个字符无法原样保存"), std::wstring::npos) << textIn(d, u8"状态");
    const auto before = liveRecords();
    {
        // 否 writes nothing and leaves the dialog open.
        MessageBoxResponder no(IDNO);
        clickIn(d, u8"导入");
        pumpFor(50);
        ASSERT_EQ(no.boxes().size(), 1u);
        const std::wstring& said = no.boxes()[0].text;
        EXPECT_NE(said.find(L"U+FFFD　“第一章 甲”　全文第 3 行"), std::wstring::npos) << said;
        EXPECT_NE(said.find(L"U+0000　“第二章 乙”　全文第 5 行"), std::wstring::npos) << said;
    }
    EXPECT_EQ(liveRecords(), before);
    ASSERT_NE(w().importDialog(), nullptr) << "the dialog stays for another encoding or another file";
    EXPECT_EQ(history().chapterCount(), 1u);
    {
        // 是 imports with the replacement characters shown in the question.
        MessageBoxResponder yes(IDYES);
        clickIn(d, u8"导入");
        pumpFor(50);
        EXPECT_EQ(yes.boxes().size(), 1u);
    }
    EXPECT_EQ(liveRecords(), (std::vector<Chapter>{ch(u8"旧章", u8"内容"), {stored(u"第一章 甲"), stored(u"一行\r\n\uFFFD字")},
                                                   {stored(u"第二章 乙"), stored(u"有\uFFFD空")}}));
}

TEST_F(ImportTest, TheAuthorsRuleAndTheVolumeChoiceCutTheBookAndEnterShowsANewRuleBeforeImporting) {
    seed({ch(u8"旧章", u8"内容")});
    open();
    auto& d = dialog();
    ASSERT_TRUE(d.load(bookFile(stored(kBook))));
    // Makes the volume a chapter of its own instead of joining it to the chapter under it.
    clickIn(d, u8"卷单独成章");
    auto names = [&] {
        std::vector<std::string> out;
        for (const auto& r : rows(d)) out.push_back(r.substr(0, r.find('\t')));
        return out;
    };
    EXPECT_EQ(names(), (std::vector<std::string>{stored(u"前言"), stored(u"第一卷 风起"), stored(u"第一章 雨夜"), stored(u"第二章 旧城"),
                                                 stored(u"番外一 少年时")}));
    // A rule of the author's typed, then Enter: the default button shows the new cut, imports nothing.
    SendMessageW(d.control(u8"规则").hwnd(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"番外*"));
    // After the rule changed, the first 导入 only re-reads the book; the second one imports.
    clickIn(d, u8"导入");
    pumpFor(50);
    ASSERT_NE(w().importDialog(), nullptr);
    EXPECT_EQ(liveRecords().size(), 1u);
    EXPECT_EQ(names(), (std::vector<std::string>{stored(u"前言"), stored(u"番外一 少年时")}));
    EXPECT_NE(textIn(d, u8"状态").find(L"已按新的规则重新识别"), std::wstring::npos) << textIn(d, u8"状态");
    clickIn(d, u8"导入");
    pumpFor(50);
    const auto records = liveRecords();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[2], (Chapter{stored(u"番外一 少年时"), stored(u"那年他十七岁。")}));
    // Headings the rule passed over stay inside 前言's text.
    EXPECT_NE(records[1].text.find(stored(u"第二章 旧城")), std::string::npos) << "the headings the rule passed over stay in the text";
}

TEST_F(ImportTest, TypingOnScreenIsKeptAndTheListAndTheBookTotalCountByTheAuthorsRule) {
    seed({ch(u8"第一章", u8"开头")});
    // Written before open(), so the writing window counts under chineseOnly.
    ASSERT_TRUE(rt::writeFile(dir.path() / L"统计设置.ini", "countRule=chineseOnly\r\n"));
    open();
    // Typed on screen but not yet saved when the import runs.
    type(u8"内容", L"没存的字");
    auto& d = dialog();
    ASSERT_TRUE(d.load(bookFile(stored(kBook))));
    // 第二章 旧城: 城还是那座城，人已不是那些人。😀 holds 13 Chinese characters.
    EXPECT_EQ(rows(d)[2], stored(u"第二章 旧城") + "\t13");
    clickIn(d, u8"导入");
    pumpFor(50);
    const auto records = liveRecords();
    ASSERT_EQ(records.size(), 5u);
    // What was typed stays at the start of the first chapter and is saved along with the import.
    EXPECT_EQ(records[0].text, gbk(u8"没存的字开头"));
    std::size_t total = core::countStored(core::CountRule::ChineseOnly, records[0].text);
    for (const Chapter& c : bookChapters()) total += core::countStored(core::CountRule::ChineseOnly, c.text);
    // Lets the clock tick refresh the totals.
    tick(u8"现行时间");
    EXPECT_EQ(text(u8"全书字数"), L"全书：" + std::to_wstring(total) + L" 字/5 章");
    // 4 counts 没存的字 only; imported text never counts as written today.
    EXPECT_EQ(text(u8"今日字数"), L"今日字数：4") << "what was typed, not what was brought in";
}

TEST_F(ImportTest, ABookWithNoChapterAtAllTakesTheImportAsItsFirstChapters) {
    seed({});
    open();
    ASSERT_TRUE(items().empty());
    auto& d = dialog();
    ASSERT_TRUE(d.load(bookFile(stored(kBook))));
    // With no chapter, the status says the import begins at chapter 1.
    EXPECT_NE(textIn(d, u8"状态").find(L"成为书中的第 1 章起"), std::wstring::npos) << textIn(d, u8"状态");
    clickIn(d, u8"导入");
    pumpFor(50);
    EXPECT_EQ(liveRecords(), bookChapters());
    EXPECT_EQ(selected(), 0);
    EXPECT_EQ(text(u8"名称"), L"前言");
    // Typing goes into the chapter on screen, the first one brought in.
    type(u8"内容", L"补一句");
    // Typing lands in the first imported chapter, before its text.
    EXPECT_EQ(closeAndReadStore().front().text, rt::fromWide(L"补一句") + bookChapters().front().text);
}

TEST_F(ImportTest, ANewBooksBlankChapterMakesWayUnlessTheAuthorBeganIt) {
    const struct {
        const char* what;
        bool touched;  // the boxes set; otherwise left as shown
        std::wstring name, text;
        bool kept;
    } cases[] = {
        {"blank, as installed", false, L"", L"", false},
        {"only blanks typed", true, L"", L"    ", false},
        {"a name typed", true, L"楔子", L"", true},
        {"a line typed", true, L"", L"开头", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        open();
        ASSERT_EQ(items().size(), 1u);
        if (c.touched) {
            setText(u8"名称", c.name);
            setText(u8"内容", c.text);
        }
        auto& d = dialog();
        ASSERT_TRUE(d.load(bookFile(stored(kBook))));
        clickIn(d, u8"导入");
        pumpFor(50);
        // 4 when the blank chapter gave way; 5 when the author's own chapter stays in front.
        ASSERT_EQ(items().size(), c.kept ? 5u : 4u);
        EXPECT_EQ(items()[c.kept ? 1 : 0], L"前言");
        EXPECT_EQ(text(u8"名称"), L"前言") << "the first chapter brought in is on screen";
        EXPECT_EQ(history().chapterCount(), items().size());
        const rt::LocalDateTime t = rt::now();
        // Only the untouched blank is checked: it disappears without an entry in 最近删除.
        if (!c.touched)
            EXPECT_TRUE(history().deleted(core::localSeconds(t.year, t.month, t.day, t.hour, t.minute, t.second)).empty())
                << "nothing in 最近删除";
        tick(u8"现行时间");
        EXPECT_NE(text(u8"全书字数").find(c.kept ? L"/5 章" : L"/4 章"), std::wstring::npos) << text(u8"全书字数");
        auto records = closeAndReadStore();
        if (c.kept) {
            ASSERT_FALSE(records.empty());
            EXPECT_EQ(records.front().name, rt::fromWide(c.name));
            records.erase(records.begin());
        }
        EXPECT_EQ(records, bookChapters());
        // A fresh blank store for the next case.
        fs::remove_all(dir.path() / L"小说文件");
        fs::remove_all(dir.path() / L"小说数据");
        dir.installBlankStore();
    }
}

TEST_F(ImportTest, TextFilesThatCannotBeWrittenAreToldWhileTheChaptersAreIn) {
    seed({ch(u8"旧章", u8"内容")});
    // A file where the folder should be: no chapter file can go in.
    fs::remove_all(dir.path() / L"小说文件");
    // A plain file with the folder's name makes every chapter file fail to write.
    ASSERT_TRUE(rt::writeFile(dir.path() / L"小说文件", "not a folder"));
    open();
    auto& d = dialog();
    ASSERT_TRUE(d.load(bookFile(stored(kBook))));
    MessageBoxResponder ok;
    clickIn(d, u8"导入");
    pumpFor(50);
    // One old chapter plus four imported ones: the store takes them even though the files failed.
    EXPECT_EQ(liveRecords().size(), 5u);
    ASSERT_EQ(ok.boxes().size(), 1u);
    EXPECT_NE(ok.boxes()[0].text.find(L"章节已全部导入，但有 4 章的文本文件没能写入"), std::wstring::npos) << ok.boxes()[0].text;
    // The blocking file is left as it was.
    EXPECT_EQ(readBytes(dir.path() / L"小说文件"), "not a folder");
}

TEST_F(ImportTest, AFileThatCannotBeReadOrIsEmptyImportsNothing) {
    seed({ch(u8"旧章", u8"内容")});
    open();
    auto& d = dialog();
    {
        MessageBoxResponder ok;
        // A missing file loads nothing and says so in one box.
        EXPECT_FALSE(d.load(dir.path() / L"没有这个文件.txt"));
        ASSERT_EQ(ok.boxes().size(), 1u);
        EXPECT_NE(ok.boxes()[0].text.find(L"无法读取文件"), std::wstring::npos);
    }
    EXPECT_FALSE(d.control(u8"导入").enabled());
    // An empty file loads, but leaves nothing to import.
    ASSERT_TRUE(d.load(bookFile("")));
    EXPECT_FALSE(d.control(u8"导入").enabled());
    ASSERT_TRUE(d.load(bookFile(stored(u"\r\n\u3000\u3000\r\n"))));
    EXPECT_FALSE(d.control(u8"导入").enabled()) << "blanks only";
    EXPECT_NE(textIn(d, u8"状态").find(L"没有可导入的章节"), std::wstring::npos) << textIn(d, u8"状态");
    EXPECT_EQ(liveRecords().size(), 1u);
}

TEST_F(ImportTest, CtrlIOpensOneDialogAndTheWritingWindowClosedUnderItLosesNothing) {
    seed({ch(u8"第一章", u8"开头")});
    open();
    bringForward();
    // Focus in the text box, so the shortcut is tested where the author types.
    SetFocus(h(u8"内容"));
    pressKey('I', {VK_CONTROL});
    pumpFor(50);
    auto* first = w().importDialog();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(text(u8"内容"), L"开头") << "Ctrl+I types no tab into the chapter";
    SetFocus(h(u8"内容"));
    pressKey('I', {VK_CONTROL});
    pumpFor(50);
    EXPECT_EQ(w().importDialog(), first) << "one dialog at a time";
    // Owned by the writing window.
    EXPECT_EQ(GetWindow(first->hwnd(), GW_OWNER), w().hwnd());
    // The menu item opens the same one.
    menu(u8"导入TXT");
    EXPECT_EQ(w().importDialog(), first);
    ASSERT_TRUE(first->load(bookFile(stored(kBook))));
    type(u8"内容", L"又写了");
    const std::string onScreen = rt::fromWide(text(u8"内容"));
    ASSERT_NE(onScreen.find(gbk(u8"又写了")), std::string::npos);
    // Closing the writing window with the dialog open saves the typed text and imports nothing,
    // even with a book loaded.
    EXPECT_EQ(closeAndReadStore(), (std::vector<Chapter>{{gbk(u8"第一章"), onScreen}}));
}

TEST_F(ImportTest, TheWritingWindowClosedWhileTheImportAsksImportsNothingAndLosesNothing) {
    using namespace std::string_literals;
    seed({ch(u8"第一章", u8"开头")});
    open();
    type(u8"内容", L"又写了");
    auto& d = dialog();
    ASSERT_TRUE(d.load(bookFile(stored(u"第一章 甲\r\n有"s) + std::string(1, '\0') + stored(u"空\r\n"))));
    int asked = 0;
    {
        // The question is up; the author closes the writing window from behind it, then answers 否 if it still stands.
        DialogDriver driver([&](HWND box) {
            // Runs while the question box is up: the writing window is asked to close from behind
            // it, and 否 is pressed only if the box is still there.
            ++asked;
            w().requestDestroy();
            pumpFor(200);
            if (IsWindow(box)) pressButton(box, IDNO);
        });
        clickIn(d, u8"导入");
        pumpFor(200);
    }
    // The question came once.
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(!app->writingWindow() || !w().alive()) << "the writing window went while the box was up";
    // The typed text was saved and nothing was imported.
    EXPECT_EQ(closeAndReadStore(), (std::vector<Chapter>{ch(u8"第一章", u8"又写了开头")}));
}

TEST_F(ImportTest, PictureOfTheDialog) {
    seed({ch(u8"第一章", u8"开头")});
    open();
    auto& d = dialog();
    // The window's DPI goes into each file name, so runs at different scales keep separate
    // pictures.
    const UINT dpi = GetDpiForWindow(d.hwnd());
    auto picture = [&](const wchar_t* name) {
        // Forces a full repaint, frame and children included, before the capture.
        RedrawWindow(d.hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        pumpFor(150);
        EXPECT_TRUE(saveWindowPng(d.hwnd(), fs::path(PENLOOM_SCREENSHOTS_W) / (name + std::to_wstring(dpi) + L"dpi.png")));
    };
    ASSERT_TRUE(d.load(bookFile(stored(kBook))));
    picture(L"import-dialog-");
    ASSERT_TRUE(d.load(bookFile(stored(u"母牛没去前墙"), L"短.txt")));
    picture(L"import-unsure-");
    RECT r{}, work{};
    // The dialog must lie wholly inside the work area.
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    GetWindowRect(d.hwnd(), &r);
    EXPECT_GE(r.left, work.left);
    EXPECT_LE(r.right, work.right);
    EXPECT_GE(r.top, work.top);
    EXPECT_LE(r.bottom, work.bottom);
}

}  // namespace
