// The install folder's rules: the normalisation table byte for byte, and what is refused before writing.
#include <gtest/gtest.h>

#include "installer/install_folder.hpp"
#include "runtime/text.hpp"

namespace {

using setup::FolderFault;

// Only an exact match of one of the ten row inputs is rewritten. A bare D, E or F root gets the
// product folder appended, and a bare C root gets it under Program Files. An empty text or a lone
// leading-backslash name maps to D. A doubled backslash after D, E, F or C collapses to one. The
// second group shows that the match is exact: lowercase letters, added spaces, other drives and
// tripled backslashes all pass through untouched.
TEST(NormaliseInstallFolder, TheTenRowsAndTextsNoRowMatches) {
    struct Case {
        std::string text, result;
    } cases[] = {
        {"D:\\", "D:\\Penloom"},
        {"E:\\", "E:\\Penloom"},
        {"F:\\", "F:\\Penloom"},
        {"C:\\", "C:\\Program Files\\Penloom"},
        {"", "D:\\Penloom"},
        {"\\Penloom", "D:\\Penloom"},
        {"D:\\\\Penloom", "D:\\Penloom"},
        {"E:\\\\Penloom", "E:\\Penloom"},
        {"F:\\\\Penloom", "F:\\Penloom"},
        {"C:\\\\Penloom", "C:\\Program Files\\Penloom"},
        // Unchanged: letter case counts, nothing is trimmed, other drives have no row.
        {"d:\\", "d:\\"},
        {"c:\\", "c:\\"},
        {"G:\\", "G:\\"},
        {"G:\\\\Penloom", "G:\\\\Penloom"},
        {"D:", "D:"},
        {"D:\\ ", "D:\\ "},
        {" ", " "},
        {"\\penloom", "\\penloom"},
        {"D:\\Penloom", "D:\\Penloom"},
        {"D:\\\\\\Penloom", "D:\\\\\\Penloom"},
        {"E:\\Books\\Penloom", "E:\\Books\\Penloom"},
        {rt::gbk(u8"D:\\写作\\Penloom"), rt::gbk(u8"D:\\写作\\Penloom")},
    };
    // The square brackets around the input in the failure message make leading or trailing spaces
    // visible, which matters for the blank-only rows.
    for (const Case& c : cases) EXPECT_EQ(setup::NormaliseInstallFolder(c.text), c.result) << "[" << c.text << "]";
}

TEST(NormaliseInstallFolder, RunningItTwiceChangesNothingMore) {
    for (std::string text : {"", "D:\\", "C:\\", "\\Penloom", "C:\\\\Penloom", "G:\\"}) {
        const std::string once = setup::NormaliseInstallFolder(text);
        EXPECT_EQ(setup::NormaliseInstallFolder(once), once) << text;
    }
}

// None is expected for full drive paths in any letter case, with forward slashes or a doubled
// separator, and for a UNC share with a folder. Empty covers empty or blank-only text. NotFull
// covers relative, drive-relative and non-letter drives, and UNC text lacking a share. DriveRoot
// covers a drive root or a bare share, with or without a trailing separator. BadName covers
// wildcards, reserved or control characters, a component ending in a dot or space, and a ".."
// component.
TEST(CheckInstallFolder, RefusesWhatWouldNotBeTheFolderTheAuthorMeant) {
    struct Case {
        std::wstring folder;
        FolderFault fault;
    } cases[] = {
        {L"D:\\Penloom", FolderFault::None},
        {L"d:\\penloom", FolderFault::None},
        {L"C:\\Program Files\\Penloom", FolderFault::None},
        {L"G:\\\\Penloom", FolderFault::None},  // the system reads it as G:\Penloom
        {L"D:\\Books\\", FolderFault::None},
        {L"D:/Books/Penloom", FolderFault::None},
        {L"D:\\写作\\Книги\\Penloom", FolderFault::None},
        {L"\\\\server\\share\\Penloom", FolderFault::None},
        {L"", FolderFault::Empty},
        {L"   ", FolderFault::Empty},
        {L"Penloom", FolderFault::NotFull},
        {L"\\Penloom", FolderFault::NotFull},
        {L"D:Penloom", FolderFault::NotFull},
        {L"D:", FolderFault::NotFull},
        {L"1:\\Penloom", FolderFault::NotFull},
        {L"\\\\server", FolderFault::NotFull},
        {L"\\\\\\share", FolderFault::NotFull},
        {L"D:\\", FolderFault::DriveRoot},
        {L"D:\\\\", FolderFault::DriveRoot},
        {L"\\\\server\\share", FolderFault::DriveRoot},
        {L"\\\\server\\share\\", FolderFault::DriveRoot},
        {L"D:\\Pen?loom", FolderFault::BadName},
        {L"D:\\Pen*loom", FolderFault::BadName},
        {L"D:\\a<b", FolderFault::BadName},
        {L"D:\\a|b\\Penloom", FolderFault::BadName},
        {L"D:\\a\"b", FolderFault::BadName},
        {L"D:\\Pen:loom", FolderFault::BadName},
        {std::wstring(L"D:\\Pen") + L'\t' + L"loom", FolderFault::BadName},
        {L"D:\\Penloom.", FolderFault::BadName},
        {L"D:\\Penloom ", FolderFault::BadName},
        {L"D:\\Books \\Penloom", FolderFault::BadName},
        {L"D:\\..\\Penloom", FolderFault::BadName},
    };
    for (const Case& c : cases) {
        // rt::fromWide turns the wide path into narrow text so gtest can print it beside the
        // failing fault.
        EXPECT_EQ(setup::checkInstallFolder(c.folder), c.fault) << rt::fromWide(c.folder);
    }
}

// Each step error's message must contain the full failing path and must never contain the
// completion phrase. rfind with a start position of 0 only matches at the front, so the last check
// requires the message to begin with the "not finished" phrase.
TEST(InstallMessages, NameThePathAndNeverClaimSuccess) {
    const std::string path = rt::gbk(u8"D:\\写作\\Penloom\\Penloom.exe");
    for (auto error : {setup::StepError::MissingDrive, setup::StepError::NotAFolder, setup::StepError::AccessDenied,
                       setup::StepError::DiskFull, setup::StepError::InUse, setup::StepError::PenloomRunning,
                       setup::StepError::BadName, setup::StepError::Damaged, setup::StepError::Other}) {
        const std::string text = setup::failureMessage(error, path, 1234);
        EXPECT_NE(text.find(path), std::string::npos) << static_cast<int>(error);
        EXPECT_EQ(text.find(rt::gbk(u8"安装完成")), std::string::npos);
        EXPECT_EQ(text.rfind(rt::gbk(u8"安装没有完成"), 0), 0u);
    }
    // Only the Other error is required to carry the numeric code passed in, here 1234, somewhere
    // in its text.
    EXPECT_NE(setup::failureMessage(setup::StepError::Other, path, 1234).find("1234"), std::string::npos);
    // Every refusal happens before anything is written, so each refusal message must say that no
    // files were installed, whatever the fault.
    for (auto fault : {FolderFault::Empty, FolderFault::NotFull, FolderFault::DriveRoot, FolderFault::BadName}) {
        const std::string text = setup::refusalMessage(fault, "X");
        EXPECT_NE(text.find(rt::gbk(u8"没有安装任何文件")), std::string::npos) << static_cast<int>(fault);
    }
    EXPECT_EQ(setup::completionMessage(true), rt::gbk(u8"安装完成"));
    // With false, the message must open with the completion phrase followed by CRLF, leaving room
    // for further lines after it; with true it is the phrase alone.
    EXPECT_EQ(setup::completionMessage(false).rfind(rt::gbk(u8"安装完成\r\n"), 0), 0u);
}

TEST(PayloadFiles, InTheOrderWrittenWithTheStoreMarked) {
    ASSERT_EQ(setup::kPayloadFiles.size(), 5u);
    EXPECT_EQ(setup::kPayloadFiles[0].literal, "\\Penloom.exe");
    EXPECT_EQ(setup::kPayloadFiles[1].literal, "\\小说数据\\DATA.EDB");
    EXPECT_EQ(setup::kPayloadFiles[2].literal, "\\小说数据\\DATA.edt");
    EXPECT_EQ(setup::kPayloadFiles[3].literal, "\\Inkhall.url");
    EXPECT_EQ(setup::kPayloadFiles[4].literal, "\\index.htm");
    // The chapterStore flag must agree, entry by entry, with whether the literal path begins with
    // kDataFolder.
    for (const auto& f : setup::kPayloadFiles) EXPECT_EQ(f.chapterStore, f.literal.starts_with(setup::kDataFolder));
}

}  // namespace
