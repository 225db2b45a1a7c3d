#include "app/writing/stats_settings.hpp"

#include <array>
#include <utility>

namespace core {

namespace {

// Words rather than numbers: a file mended by hand says what it means.
constexpr std::array<std::pair<CountRule, std::string_view>, 3> kRuleWords = {{
    {CountRule::NonBlank, "nonBlank"},
    {CountRule::ChineseOnly, "chineseOnly"},
    {CountRule::WordsAsOne, "wordsAsOne"},
}};

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

}  // namespace

StatsSettings statsSettingsFromIni(std::string_view bytes) {
    StatsSettings s;
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::string_view line = trimmed(bytes.substr(0, end));
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos || trimmed(line.substr(0, eq)) != "countRule") continue;
        const std::string_view value = trimmed(line.substr(eq + 1));
        for (const auto& [rule, word] : kRuleWords) {
            if (value == word) s.rule = rule;
        }
    }
    return s;
}

std::string statsSettingsIni(const StatsSettings& s) {
    std::string_view word = kRuleWords[0].second;
    for (const auto& [rule, w] : kRuleWords) {
        if (rule == s.rule) word = w;
    }
    return "; Penloom: 写作统计\r\n"
           "; countRule: nonBlank 字符数（含标点）, chineseOnly 仅汉字, wordsAsOne 汉字+英文单词\r\n"
           "[写作统计]\r\n"
           "countRule=" + std::string(word) + "\r\n";
}

}  // namespace core
