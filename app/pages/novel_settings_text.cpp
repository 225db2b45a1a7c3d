#include "app/pages/novel_settings_text.hpp"

#include "runtime/text.hpp"

namespace core {

std::string novelSettingsText(const std::array<std::string, 9>& boxes) {
    // The file's fixed layout: an ASCII colon after the title's label, full-width colons after the others.
    static const std::array<std::string, 9> kLabels = {
        rt::gbk(u8"小说名称:"),
        rt::gbk(u8"\r\n小说类型："),
        rt::gbk(u8"\r\n小说风格："),
        rt::gbk(u8"\r\n所在年代："),
        rt::gbk(u8"\r\n地理环境："),
        rt::gbk(u8"\r\n小说简介："),
        rt::gbk(u8"\r\n\r\n小说起因、经过和结果设定：\r\n起因："),
        rt::gbk(u8"\r\n经过："),
        rt::gbk(u8"\r\n结果："),
    };
    std::size_t size = 0;
    for (std::size_t i = 0; i < boxes.size(); ++i) size += kLabels[i].size() + boxes[i].size();
    std::string text;
    text.reserve(size);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        text += kLabels[i];
        text += boxes[i];
    }
    return text;
}

}  // namespace core
