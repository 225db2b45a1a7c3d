// The chapter-file backup: batch file, shell, confirmation, clean-up, from awkward program folders.
#include <windows.h>

#include <fstream>

#include <gtest/gtest.h>

#include "app/shell/penloom.hpp"
#include "app/writing/backup.hpp"
#include "app/shell/main_window.hpp"
#include "runtime/win/services.hpp"
#include "support.hpp"

using namespace testing_win;

namespace {

// Binary mode writes the bytes exactly as given, with no line-end translation, so readBytes can
// compare them one for one.
void writeText(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// Each test here runs once per program-folder name listed below, and TempProgramDir is given that
// name. The backup must therefore work from a folder whose path holds a space, a percent sign or a
// %PATH% pair.
class BackupTest : public ::testing::TestWithParam<const wchar_t*> {
protected:
    // Swaps in a do-nothing handler for when the runtime's last window goes. TearDown clears it
    // again, so later tests start without one.
    void SetUp() override { rt::setLastWindowGoneHandler([] {}); }
    void TearDown() override { rt::setLastWindowGoneHandler({}); }
    // Declared before ui, so it exists before any window is made and is destroyed after it; it
    // records each message box shown.
    MessageBoxResponder boxes;
    rt::Win32Ui ui;
};

TEST_P(BackupTest, CopiesEveryChapterFileConfirmsAndRemovesTheBatch) {
    TempProgramDir dir(GetParam());
    for (auto f : {L"小说文件", L"小说文件备份"}) fs::create_directory(dir.path() / f);
    writeText(dir.path() / L"小说文件" / L"第一章 风起.txt", "one");
    writeText(dir.path() / L"小说文件" / L"第二章.txt", "two");
    // Not a .txt file, so the asserts below expect it to be left out of the backup.
    writeText(dir.path() / L"小说文件" / L"笔记.doc", "not a chapter");
    // An older copy already in the backup folder, which the backup must replace without asking.
    writeText(dir.path() / L"小说文件备份" / L"第二章.txt", "an older backup");
    app::Penloom penloom(dir.path(), ui);
    // The checks follow at once, so this call returns only after the copying, the message box and
    // the removal of the batch file.
    app::BackupChapterFiles(penloom);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, L"小说文件备份成功");
    EXPECT_EQ(boxes.boxes()[0].caption, L"信息：");
    EXPECT_EQ(readBytes(dir.path() / L"小说文件备份" / L"第一章 风起.txt"), "one");
    EXPECT_EQ(readBytes(dir.path() / L"小说文件备份" / L"第二章.txt"), "two") << "replaced without a prompt";
    EXPECT_FALSE(fs::exists(dir.path() / L"小说文件备份" / L"笔记.doc"));
    EXPECT_FALSE(fs::exists(dir.path() / L"复制文件.bat"));
}

INSTANTIATE_TEST_SUITE_P(ProgramFolders, BackupTest,
                         ::testing::Values(L"penloom", L"Pen Loom folder", L"写作 100% done", L"a%PATH%b"));

// With an empty chapter folder, one box is still shown, nothing lands in the backup folder and no
// batch file is left behind.
TEST(BackupWithoutFiles, StillConfirmsAndCleansUp) {
    MessageBoxResponder boxes;
    rt::Win32Ui ui;
    TempProgramDir dir;
    fs::create_directory(dir.path() / L"小说文件");
    fs::create_directory(dir.path() / L"小说文件备份");
    app::Penloom penloom(dir.path(), ui);
    app::BackupChapterFiles(penloom);
    EXPECT_EQ(boxes.boxes().size(), 1u);
    EXPECT_TRUE(fs::is_empty(dir.path() / L"小说文件备份"));
    EXPECT_FALSE(fs::exists(dir.path() / L"复制文件.bat"));
}

TEST(BackupFromMainWindow, ClosingTheMainWindowBacksUpTheChapterFiles) {
    MessageBoxResponder boxes;
    rt::Win32Ui ui;
    // Not a fixture, so the handler is set here and cleared at the end by hand.
    rt::setLastWindowGoneHandler([] {});
    TempProgramDir dir;
    dir.installBlankStore();
    app::Penloom penloom(dir.path(), ui);
    penloom.start();
    // Written after start(), which the test relies on to have made the 小说文件 folder, since nothing
    // here creates it.
    writeText(dir.path() / L"小说文件" / L"序章.txt", "prologue");
    // Posted rather than sent, so the close and the backup it starts both run while pumpUntil
    // drives the loop.
    PostMessageW(penloom.mainWindow()->hwnd(), WM_CLOSE, 0, 0);
    ASSERT_TRUE(pumpUntil([&] { return !penloom.mainWindow()->alive(); }));
    EXPECT_EQ(readBytes(dir.path() / L"小说文件备份" / L"序章.txt"), "prologue");
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, L"小说文件备份成功");
    rt::setLastWindowGoneHandler({});
}


TEST(BackupWithoutItsFolder, MakesTheFolderSoEveryChapterKeepsItsOwnFile) {
    MessageBoxResponder boxes;
    rt::Win32Ui ui;
    TempProgramDir dir;
    fs::create_directory(dir.path() / L"小说文件");
    writeText(dir.path() / L"小说文件" / L"第一章.txt", "one");
    writeText(dir.path() / L"小说文件" / L"第二章.txt", "two");
    app::Penloom penloom(dir.path(), ui);
    app::BackupChapterFiles(penloom);
    ASSERT_TRUE(fs::is_directory(dir.path() / L"小说文件备份"));
    EXPECT_EQ(readBytes(dir.path() / L"小说文件备份" / L"第一章.txt"), "one");
    EXPECT_EQ(readBytes(dir.path() / L"小说文件备份" / L"第二章.txt"), "two");
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, L"小说文件备份成功");
}

// The batch file's place is taken by a folder. The backup then shows one 警告 box naming 小说文件备份失败,
// copies nothing and leaves the folder in place.
TEST(BackupThatCannotStart, SaysSoInsteadOfSuccess) {
    MessageBoxResponder boxes;
    rt::Win32Ui ui;
    TempProgramDir dir;
    for (auto f : {L"小说文件", L"小说文件备份"}) fs::create_directory(dir.path() / f);
    writeText(dir.path() / L"小说文件" / L"第一章.txt", "one");
    // A folder of that name where the batch should go: it cannot be written.
    fs::create_directory(dir.path() / L"复制文件.bat");
    app::Penloom penloom(dir.path(), ui);
    app::BackupChapterFiles(penloom);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_NE(boxes.boxes()[0].text.find(L"小说文件备份失败"), std::wstring::npos);
    EXPECT_EQ(boxes.boxes()[0].caption, L"警告");
    EXPECT_FALSE(fs::exists(dir.path() / L"小说文件备份" / L"第一章.txt"));
    EXPECT_TRUE(fs::is_directory(dir.path() / L"复制文件.bat")) << "what stood there is left alone";
    EXPECT_EQ(readBytes(dir.path() / L"小说文件" / L"第一章.txt"), "one");
}

}  // namespace
