// 发布设置.ini: what an author or another program may leave in it is read without trusting it further.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "app/writing/publish_settings.hpp"

namespace {

using core::PublishSettings;
using namespace std::string_view_literals;

TEST(PublishSettings, WrittenSettingsReadBackTheSame) {
    PublishSettings s;
    s.layout.indent = core::Indent::TwoIdeographicSpaces;
    s.layout.blankLines = core::BlankLines::One;
    s.layout.quoteStyle = core::QuoteStyle::Corner;
    s.layout.trimBlanks = false;
    s.layout.fullWidthPunctuation = false;
    s.layout.pairQuotes = false;
    s.layout.ellipsis = false;
    s.layout.dash = false;
    s.check.longParagraph = 1234;
    const std::string ini = core::publishSettingsIni(s);
    EXPECT_EQ(core::publishSettingsFromIni(ini), s);
    // Notepad's BOM and LF-only lines change nothing.
    std::string lf;
    for (char c : ini)
        if (c != '\r') lf += c;
    EXPECT_EQ(core::publishSettingsFromIni("\xEF\xBB\xBF" + lf), s);
}

TEST(PublishSettings, EachBadLineLeavesItsDefaultAndTheGoodOnesCount) {
    const PublishSettings defaults;
    struct Case {
        std::string_view text;
        bool changesIndent;
    } cases[] = {
        {"indent=9\r\n", false},           // no such indent
        {"indent=-1\r\n", false},
        {"indent=1x\r\n", false},
        {"indent=\r\n", false},
        {"indent\r\n", false},             // no value at all
        {"Indent=1\r\n", false},           // keys are as written
        {"indent = 1 \r\n", true},         // blanks around are an editor's
        {"indent=1", true},                // cut before its line end
        {"\0indent=1\r\n"sv, false},
    };
    for (const auto& c : cases) {
        const std::string text(c.text);
        const PublishSettings s = core::publishSettingsFromIni(text);
        EXPECT_EQ(s.layout.indent, c.changesIndent ? core::Indent::None : defaults.layout.indent) << text;
        EXPECT_EQ(s.check.longParagraph, defaults.check.longParagraph) << text;
    }
    const PublishSettings mixed = core::publishSettingsFromIni("garbage\r\ndash=2\r\nlongParagraph=999999999\r\nellipsis=0\r\n");
    EXPECT_TRUE(mixed.layout.dash) << "2 is no flag";
    EXPECT_EQ(mixed.check.longParagraph, defaults.check.longParagraph) << "past the largest length";
    EXPECT_FALSE(mixed.layout.ellipsis);
    EXPECT_EQ(core::publishSettingsFromIni(""), defaults);
    EXPECT_EQ(core::publishSettingsFromIni(std::string(5000, '\xFF')), defaults);
}

}  // namespace
