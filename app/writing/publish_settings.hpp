#pragma once
// The settings of 一键排版 and 发布检查, kept in 发布设置.ini beside the program (never the registry):
// key=value lines in UTF-8, a line per setting, so an author can read and mend the file by hand.
#include <cstddef>
#include <string>
#include <string_view>

#include "app/writing/layout_text.hpp"
#include "app/writing/publish_check.hpp"

namespace core {

struct PublishSettings {
    LayoutRules layout;
    CheckRules check{.longParagraph = 500};
    bool operator==(const PublishSettings& o) const {
        return layout == o.layout && check.longParagraph == o.check.longParagraph;
    }
};

// Unknown keys, bad values and damaged lines leave the defaults; nothing read is ever trusted further.
[[nodiscard]] PublishSettings publishSettingsFromIni(std::string_view bytes);
[[nodiscard]] std::string publishSettingsIni(const PublishSettings& settings);

}  // namespace core
