/*
 * Reads and writes the count rule as ini text, with one word table serving both directions.
 */
#include "app/writing/stats_settings.hpp"

#include <array>
#include <utility>

#include "app/writing/ini_lines.hpp"

namespace core {

namespace {

// Words rather than numbers: a file mended by hand says what it means.
constexpr std::array<std::pair<CountRule, std::string_view>, 3> kRuleWords = {{
    {CountRule::NonBlank, "nonBlank"},
    {CountRule::ChineseOnly, "chineseOnly"},
    {CountRule::WordsAsOne, "wordsAsOne"},
}};

}  // namespace

StatsSettings statsSettingsFromIni(std::string_view bytes) {
    StatsSettings s;
    forEachIniSetting(bytes, [&s](std::string_view key, std::string_view value) {
        if (key != "countRule") return;
        for (const auto& [rule, word] : kRuleWords) {
            // Each countRule line overwrites the one before it, so the last line with a known word
            // wins, and an unknown word keeps what was already there.
            if (value == word) s.rule = rule;
        }
    });
    return s;
}

std::string statsSettingsIni(const StatsSettings& s) {
    // Starts from the first word, so a rule the table lacks still writes a value that reads back.
    std::string_view word = kRuleWords[0].second;
    for (const auto& [rule, w] : kRuleWords) {
        if (rule == s.rule) word = w;
    }
    // The two ';' lines are notes for a reader. Only the countRule line carries the setting.
    return "; Penloom: 写作统计\r\n"
           "; countRule: nonBlank 字符数（含标点）, chineseOnly 仅汉字, wordsAsOne 汉字+英文单词\r\n"
           "[写作统计]\r\n"
           "countRule=" + std::string(word) + "\r\n";
}

}  // namespace core
