#pragma once
// The text 按钮_导出 writes to 小说设定.txt: each box after its label, joined with CR LF, in GBK.
#include <array>
#include <string>
#include <string_view>

namespace core {

// The boxes of the novel-settings page, in the order of the file.
inline constexpr std::array<std::u8string_view, 9> kNovelSettingsBoxes = {
    u8"小说名称", u8"小说类型", u8"小说风格", u8"所在年代", u8"地理环境", u8"小说简介", u8"起因", u8"经过", u8"结果",
};

// The boxes' GBK contents in kNovelSettingsBoxes order, exactly as they stand, after their fixed labels;
// no line end after the last.
[[nodiscard]] std::string novelSettingsText(const std::array<std::string, 9>& boxes);

}  // namespace core
