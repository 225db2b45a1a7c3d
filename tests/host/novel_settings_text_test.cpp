// The export of the novel-settings page, byte for byte.
#include <gtest/gtest.h>

#include "app/pages/novel_settings_text.hpp"
#include "runtime/text.hpp"

using rt::gbk;

namespace {

using Boxes = std::array<std::string, 9>;

// Boxes hold GBK bytes already, so only boxes with Chinese go through gbk, and boxes left out of a
// braced list are empty strings. Boxes 0 to 5 follow the six labels, and 6 to 8 follow the three
// labels after the heading. Each box's blanks and CR LF are copied between the labels unchanged.
TEST(NovelSettingsText, TheNineLabelsWithTheBoxesAsTheyStand) {
    struct Case {
        const char* what;
        Boxes boxes;
        std::u8string_view file;  // as written to the disk, in GBK
    };
    const Case cases[] = {
        {"all empty", {},
         u8"小说名称:\r\n小说类型：\r\n小说风格：\r\n所在年代：\r\n地理环境：\r\n小说简介：\r\n\r\n"
         u8"小说起因、经过和结果设定：\r\n起因：\r\n经过：\r\n结果："},
        {"title only", {"abc"},
         u8"小说名称:abc\r\n小说类型：\r\n小说风格：\r\n所在年代：\r\n地理环境：\r\n小说简介：\r\n\r\n"
         u8"小说起因、经过和结果设定：\r\n起因：\r\n经过：\r\n结果："},
        {"a synopsis of two lines", {"", "", "", "", "", "a\r\nb"},
         u8"小说名称:\r\n小说类型：\r\n小说风格：\r\n所在年代：\r\n地理环境：\r\n小说简介：a\r\nb\r\n\r\n"
         u8"小说起因、经过和结果设定：\r\n起因：\r\n经过：\r\n结果："},
        {"every box, blanks and line ends kept",
         {gbk(u8"长夜"), gbk(u8"玄幻"), " x ", gbk(u8"架空"), gbk(u8"江南\r\n水乡"), gbk(u8"　一句话"), gbk(u8"信"),
          "\r\n", gbk(u8"归来\r\n")},
         u8"小说名称:长夜\r\n小说类型：玄幻\r\n小说风格： x \r\n所在年代：架空\r\n地理环境：江南\r\n水乡\r\n"
         u8"小说简介：　一句话\r\n\r\n小说起因、经过和结果设定：\r\n起因：信\r\n经过：\r\n\r\n结果：归来\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(core::novelSettingsText(c.boxes), gbk(c.file)) << c.what;
}

TEST(NovelSettingsText, ColonsAndEndsAreTheFixedBytes) {
    const std::string text = core::novelSettingsText({});
    EXPECT_EQ(text.substr(0, 9), "\xD0\xA1\xCB\xB5\xC3\xFB\xB3\xC6:") << "小说名称 and an ASCII colon, no byte-order mark";
    EXPECT_EQ(text.substr(text.size() - 6), "\xBD\xE1\xB9\xFB\xA3\xBA") << "结果 and a full-width colon, nothing after it";
    // With every box empty there is still no NUL byte anywhere in the result.
    EXPECT_EQ(text.find('\0'), std::string::npos);
}

TEST(NovelSettingsText, AVeryLongSynopsisIsWrittenWhole) {
    Boxes boxes;
    // Twenty thousand numbered CR LF lines make box 5 far longer than all the labels together.
    for (int i = 0; i < 20000; ++i) boxes[5] += gbk(u8"第") + std::to_string(i) + "\r\n";
    const std::string text = core::novelSettingsText(boxes);
    const std::string before = gbk(u8"\r\n小说简介："), after = gbk(u8"\r\n\r\n小说起因、经过和结果设定：");
    const std::size_t at = text.find(before);
    ASSERT_NE(at, std::string::npos);
    // The synopsis must follow its label whole, and the blank line and heading must start right
    // after its last byte, so nothing cuts or caps a long box.
    EXPECT_EQ(text.substr(at + before.size(), boxes[5].size()), boxes[5]);
    EXPECT_EQ(text.substr(at + before.size() + boxes[5].size(), after.size()), after);
}

}  // namespace
