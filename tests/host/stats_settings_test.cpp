// 统计设置.ini: the count rule read back as written; whatever else a file holds leaves the default.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "app/writing/stats_settings.hpp"

namespace {

using core::CountRule;
using core::StatsSettings;
using namespace std::string_view_literals;

TEST(StatsSettings, EveryRuleReadsBackAsWrittenAlsoAsNotepadSavesIt) {
    for (CountRule rule : core::kCountRules) {
        const std::string ini = core::statsSettingsIni({rule});
        EXPECT_EQ(core::statsSettingsFromIni(ini).rule, rule) << ini;
        std::string lf;
        for (char c : ini)
            if (c != '\r') lf += c;
        EXPECT_EQ(core::statsSettingsFromIni("\xEF\xBB\xBF" + lf).rule, rule) << "BOM and LF lines";
    }
}

TEST(StatsSettings, WhatIsNoRuleLeavesTheDefault) {
    const struct {
        std::string_view text;
        CountRule rule;
    } cases[] = {
        {"", CountRule::NonBlank},
        {"countRule=chineseOnly\r\n", CountRule::ChineseOnly},
        {"countRule = wordsAsOne \r\n", CountRule::WordsAsOne},   // blanks around are an editor's
        {"countRule=chineseOnly", CountRule::ChineseOnly},        // cut before its line end
        {"countRule=ChineseOnly\r\n", CountRule::NonBlank},       // values as written
        {"countRule=仅汉字\r\n", CountRule::NonBlank},            // a name, not the value
        {"countRule=2\r\n", CountRule::NonBlank},
        {"countRule=\r\n", CountRule::NonBlank},
        {"countRule\r\n", CountRule::NonBlank},
        {"CountRule=wordsAsOne\r\n", CountRule::NonBlank},
        {"; countRule=chineseOnly\r\n", CountRule::NonBlank},     // a comment
        {"\0countRule=chineseOnly\r\n"sv, CountRule::NonBlank},
        {"\xFF\xFE" "c\0o\0u\0n\0t\0"sv, CountRule::NonBlank},   // another program's UTF-16
        {"countRule=wordsAsOne\r\ncountRule=bogus\r\n", CountRule::WordsAsOne},  // a bad line later changes nothing
    };
    for (const auto& c : cases) EXPECT_EQ(core::statsSettingsFromIni(c.text).rule, c.rule) << c.text;
}

}  // namespace
