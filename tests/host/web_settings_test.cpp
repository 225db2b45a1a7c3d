/*
 * Tests core::WebSettings, the table of site addresses. The tests cover the built-in defaults, the
 * functions that join an address with a fixed path or a search text, and fromIni, which overrides
 * addresses from the [web] section of an INI file. fromIni is fed UTF-8 with and without a mark,
 * and UTF-16 in both byte orders. Entries it cannot accept are ignored one by one, and files it
 * cannot read leave every default in place.
 */
#include <gtest/gtest.h>

#include "app/context/web_settings.hpp"
#include "runtime/text.hpp"

using core::Site;
using core::WebSettings;
using rt::gbk;

namespace {

// Writes the mark for the chosen byte order, then each code unit's two bytes in that order.
std::string utf16(std::u16string_view text, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t u : text) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out.push_back(bigEndian ? hi : lo);
        out.push_back(bigEndian ? lo : hi);
    }
    return out;
}

}  // namespace

TEST(WebSettings, PagesBuildTheirAddressesFromTheTableWithTheTextAsItIs) {
    const WebSettings s;
    EXPECT_EQ(core::forumBoardAddress(s), "bbs.inkhall.example/forum.php?mod=forumdisplay&fid=66");
    // The search text is appended as it is: the '&' here, and the spaces on the next line, are not
    // escaped.
    EXPECT_EQ(core::baiduSearchAddress(s, "a&b"), "http://www.baidu.com/baidu?word=a&b");
    EXPECT_EQ(core::googleSearchAddress(s, " x "), "http://www.google.com.hk/search?q= x ");
    EXPECT_EQ(core::baikeSearchAddress(s, gbk(u8"长城")),
              "http://baike.baidu.com/search/word?word=" + gbk(u8"长城") + "&pic=1&sug=1&enc=GBK");
    EXPECT_EQ(core::onlineUpdateAddress(s), "bbs.inkhall.example/penloom/index.html");
    EXPECT_EQ(core::tutorialAddress(s), "bbs.inkhall.example/forum.php?mod=viewthread&tid=514");
    // Addresses are GBK byte strings, so a default with Chinese text is compared against gbk().
    EXPECT_EQ(s.address(Site::MaterialSite), gbk(u8"http://www.baidu.com/s?wd=作家素材网"));
    EXPECT_EQ(s.address(Site::Portal), "http://www.baidu.com/");
    // Every site has its own key and a built-in address.
    for (const auto& entry : core::siteTable()) {
        EXPECT_FALSE(s.address(entry.site).empty()) << entry.key;
        for (const auto& other : core::siteTable())
            if (&other != &entry) EXPECT_NE(entry.key, other.key);
    }
}

TEST(WebSettings, IniEntriesOverrideInEveryEncodingAndBadLinesAreIgnored) {
    // The section name and key match in any case, blanks around '=' are trimmed, and LF alone also
    // ends a line. A non-ASCII value is stored as GBK. A line with no '=', an empty value, a value
    // with a blank inside, an unknown key and a key under another section are each ignored.
    const std::u8string ini =
        u8"; my own hosts\r\n"
        u8"[Web]\r\n"
        u8"Forum = http://bbs.example.org/\r\n"
        u8"google=http://www.google.com\n"
        u8"material=http://素材.example\r\n"
        u8"cover\r\n"                       // no value at all
        u8"baike=\r\n"                      // empty
        u8"portal=http://a b\r\n"           // a blank inside
        u8"unknown=http://x.example\r\n"
        u8"[other]\r\n"
        u8"baidu=http://wrong.example\r\n";  // not in [web]
    const std::string utf8(ini.begin(), ini.end());
    // The UTF-16 copies hold only the accepted entries, so the same checks apply to all four
    // files.
    const std::u16string wide = u"[web]\r\nforum=http://bbs.example.org/\r\ngoogle=http://www.google.com\r\nmaterial=http://素材.example\r\n";
    const std::string files[] = {utf8, "\xEF\xBB\xBF" + utf8, utf16(wide, false), utf16(wide, true)};
    const WebSettings defaults;
    for (const std::string& file : files) {
        const WebSettings s = WebSettings::fromIni(file);
        EXPECT_EQ(s.address(Site::Forum), "http://bbs.example.org") << "a trailing slash would double with the path";
        EXPECT_EQ(core::forumBoardAddress(s), "http://bbs.example.org/forum.php?mod=forumdisplay&fid=66");
        EXPECT_EQ(s.address(Site::GoogleSearch), "http://www.google.com");
        EXPECT_EQ(s.address(Site::MaterialSite), gbk(u8"http://素材.example"));
        for (Site kept : {Site::BaiduSearch, Site::Baike, Site::CoverSite, Site::Portal, Site::MusicPage})
            EXPECT_EQ(s.address(kept), defaults.address(kept));
    }
}

TEST(WebSettings, FilesThatAreNotSettingsLeaveTheBuiltInAddresses) {
    // Each file is rejected as a whole: an empty file, an entry before any section, a mark that is
    // not at the start, an unclosed section header, an odd number of UTF-16 bytes, a control
    // character in a value and bytes that are not UTF-8.
    const std::string cases[] = {
        "",
        "forum=http://outside.example\r\n",  // before any section
        std::string("\0\0\0\xFF\xFE[web]", 10),
        "[web\r\nforum=http://x.example\r\n",  // section never closed
        "\xFF\xFE\x00",                        // half a unit
        "[web]\r\nforum=http://\x01x.example\r\n",
        "[web]\r\nforum=http://\xC0\xAFx.example\r\n",  // not UTF-8
    };
    const WebSettings defaults;
    for (const std::string& file : cases) {
        const WebSettings s = WebSettings::fromIni(file);
        for (const auto& entry : core::siteTable())
            EXPECT_EQ(s.address(entry.site), defaults.address(entry.site)) << entry.key << " from " << testing::PrintToString(file);
    }
}

TEST(WebSettings, MusicPageIsTheServicesWebPlayer) {
    // The player page is the music site's address plus a fixed path; an override with a trailing
    // slash still yields one slash before that path.
    EXPECT_EQ(core::onlineMusicAddress(WebSettings()), "http://music.inkhall.example/musicbox/player/music_player_webqq.html");
    const WebSettings s = WebSettings::fromIni("[web]\r\nmusic=http://music.example.com/\r\n");
    EXPECT_EQ(core::onlineMusicAddress(s), "http://music.example.com/musicbox/player/music_player_webqq.html");
}
