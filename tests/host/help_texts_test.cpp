/*
 * Checks the text builders behind the help pages: file times, per-file checksum entries, release
 * history and the forum line. Expected texts are written in UTF-8 and passed through rt::gbk so
 * they compare with what the builders return. Every file in these tests shares one fixed
 * modification time, so expected strings can spell it out.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/pages/help_texts.hpp"
#include "runtime/text.hpp"

using rt::gbk;

namespace {

// Sets only name, size and a fixed time; version, sums and note stay default so each test adds
// just the fields it checks.
core::FileFacts facts(std::u8string_view name, std::uint64_t size) {
    core::FileFacts f;
    f.name = gbk(name);
    f.size = size;
    f.modified = {2025, 3, 4, 9, 5, 7};
    return f;
}

}  // namespace

// Year, month and day are printed without padding, the time of day with two digits each, so 9, 5
// and 7 become 09:05:07.
TEST(HelpTexts, FileTimesAreWholeWithTwoDigitTimes) {
    const std::pair<rt::LocalDateTime, std::u8string_view> cases[] = {
        {{2025, 3, 4, 9, 5, 7}, u8"2025年3月4日 09:05:07"},
        {{2014, 12, 31, 23, 59, 59}, u8"2014年12月31日 23:59:59"},
        {{2000, 1, 1, 0, 0, 0}, u8"2000年1月1日 00:00:00"},
    };
    for (const auto& [time, text] : cases) EXPECT_EQ(core::fileTimeText(time), gbk(text));
}

TEST(HelpTexts, ChecksumEntriesCarryNameVersionSizeTimeAndSumsOrTheNote) {
    core::FileFacts program = facts(u8"Penloom.exe", 123456);
    program.version = "1.0.1.4";
    program.sums = core::sumsOf("abc");
    core::FileFacts store = facts(u8"小说数据\\DATA.EDB", 780);
    store.note = gbk(u8"章节库正在使用");
    const std::vector<core::FileFacts> files{program, store};
    // Lines appear only for fields that are set: the program entry has a version and sums, the
    // store entry has neither and shows its note in their place; the sums are the well-known
    // digests of "abc" in upper-case hex, and entries are split by a line of equals signs.
    EXPECT_EQ(core::checksumText(files, "none"),
              gbk(u8"文件：Penloom.exe\r\n"
                  u8"版本：1.0.1.4\r\n"
                  u8"大小：123456 字节\r\n"
                  u8"修改时间：2025年3月4日 09:05:07\r\n"
                  u8"MD5：\r\n900150983CD24FB0D6963F7D28E17F72\r\n"
                  u8"SHA1：\r\nA9993E364706816ABA3E25717850C26C9CD0D89D\r\n"
                  u8"CRC32：352441C2\r\n"
                  u8"========================\r\n"
                  u8"文件：小说数据\\DATA.EDB\r\n"
                  u8"大小：780 字节\r\n"
                  u8"修改时间：2025年3月4日 09:05:07\r\n"
                  u8"章节库正在使用\r\n"));
    // With no files the fallback text is returned unchanged.
    EXPECT_EQ(core::checksumText({}, gbk(u8"没有文件")), gbk(u8"没有文件"));
}

TEST(HelpTexts, ReleaseHistoryNamesOnlyWhatThisInstallationShows) {
    core::FileFacts program = facts(u8"Penloom.exe", 2048);
    program.version = "1.0.1.4";
    EXPECT_EQ(core::programHistoryText(program), gbk(u8"版本：1.0.1.4（正在运行的这一版）\r\n"
                                                     u8"文件：Penloom.exe\r\n"
                                                     u8"大小：2048 字节\r\n"
                                                     u8"修改时间：2025年3月4日 09:05:07\r\n"
                                                     u8"========================\r\n"
                                                     u8"本机只有这一版的记录。"));
    const std::string installer = core::installerHistoryText("1.0.1.4");
    EXPECT_TRUE(installer.starts_with(gbk(u8"版本：1.0.1.4\r\n文件：PLMsetup.exe\r\n")));
    // The installer entry names its file and version but has no size line, since the shown code
    // gives it only a version.
    EXPECT_EQ(installer.find(gbk(u8"字节")), std::string::npos) << "no size is claimed for a file not here";
}

TEST(HelpTexts, ForumLinkIsTheAddressABlankAndTheMotto) {
    EXPECT_EQ(core::forumLinkText("bbs.inkhall.example"), gbk(u8"bbs.inkhall.example Inkhall、创造小说新天地！"));
    // The address comes first and a space always follows, so an empty address leaves a leading
    // space.
    EXPECT_EQ(core::forumLinkText(""), gbk(u8" Inkhall、创造小说新天地！"));
}
