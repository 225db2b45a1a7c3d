#pragma once
// The writing statistics' own setting, the count rule, kept in 统计设置.ini beside the program:
// key=value lines in UTF-8, as 发布设置.ini, so an author can read and mend it by hand.
#include <string>
#include <string_view>

#include "app/writing/count_rules.hpp"

namespace core {

struct StatsSettings {
    CountRule rule = CountRule::NonBlank;
    bool operator==(const StatsSettings&) const = default;
};

// Unknown keys, unknown values and damaged lines leave the default.
[[nodiscard]] StatsSettings statsSettingsFromIni(std::string_view bytes);
[[nodiscard]] std::string statsSettingsIni(const StatsSettings& settings);

}  // namespace core
