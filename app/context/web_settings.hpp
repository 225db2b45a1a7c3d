#pragma once
// Every web address the program uses, in one table. An optional Penloom.ini beside the executable
// overrides entries ([web] section, key=value, UTF-8 or UTF-16 text); the program never writes it.
#include <array>
#include <string>
#include <string_view>

namespace core {

enum class Site {
    Forum,         // the Inkhall forum: start page of the browser, update page, tutorial, about link
    BaiduSearch,   // Baidu web search
    GoogleSearch,  // Google web search (Hong Kong)
    Baike,         // Baidu Baike encyclopedia search
    MaterialSite,  // 作家素材网
    CoverSite,     // 墨星封面网
    Portal,        // the search portal whose title tells whether the machine is online
    MusicPage,     // the online music player page
};
inline constexpr std::size_t kSiteCount = 8;

struct SiteSetting {
    Site site;
    std::string_view key;  // in Penloom.ini
    std::string_view builtIn;  // UTF-8
    bool prefix;  // paths are appended to it, so a trailing slash is dropped
};

// The built-in table; README lists the same keys.
[[nodiscard]] const std::array<SiteSetting, kSiteCount>& siteTable();

class WebSettings {
public:
    // The built-in addresses.
    WebSettings();
    // The built-in addresses with the entries of an ini file's bytes laid over them; lines that are not
    // "key=value" with a known key and an address without blanks or control characters are ignored.
    [[nodiscard]] static WebSettings fromIni(std::string_view fileBytes);

    // GBK, as every text of the program.
    [[nodiscard]] const std::string& address(Site site) const { return addresses_[static_cast<std::size_t>(site)]; }

private:
    std::array<std::string, kSiteCount> addresses_;
};

// The addresses the pages build (GBK). Texts are appended as they are: no trimming, no escaping.
[[nodiscard]] std::string forumBoardAddress(const WebSettings& s);  // the browser's start page
[[nodiscard]] std::string baiduSearchAddress(const WebSettings& s, std::string_view text);
[[nodiscard]] std::string googleSearchAddress(const WebSettings& s, std::string_view text);
[[nodiscard]] std::string baikeSearchAddress(const WebSettings& s, std::string_view text);
[[nodiscard]] std::string onlineUpdateAddress(const WebSettings& s);
[[nodiscard]] std::string tutorialAddress(const WebSettings& s);
[[nodiscard]] std::string onlineMusicAddress(const WebSettings& s);  // the music page's web player

}  // namespace core
