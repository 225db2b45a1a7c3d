/*
 * Keeps the program's web addresses: the constructor converts a built-in table of UTF-8 addresses
 * to GBK, and fromIni lays an ini file's [web] entries over that copy. fromIni decodes the bytes
 * to UTF-8 by their byte-order mark, then walks them line by line, remembering whether the last
 * section header was web. It keeps a value only when its key names a site, it looks like an
 * address and it survives a GBK round trip. The free functions append a fixed path or query to one
 * site's address.
 */
#include "app/context/web_settings.hpp"

#include <algorithm>

#include "runtime/text.hpp"

namespace core {

namespace {

// The forum is our own, under a reserved name until its real host is set; hosts not known for certain
// are a Baidu search for the site's name rather than a guess that could send authors to a stranger.
constexpr std::array<SiteSetting, kSiteCount> kTable{{
    {Site::Forum, "forum", "bbs.inkhall.example", true},
    {Site::BaiduSearch, "baidu", "http://www.baidu.com", true},
    {Site::GoogleSearch, "google", "http://www.google.com.hk", true},
    {Site::Baike, "baike", "http://baike.baidu.com", true},
    {Site::MaterialSite, "material", "http://www.baidu.com/s?wd=作家素材网", false},
    {Site::CoverSite, "cover", "http://www.baidu.com/s?wd=墨星封面网", false},
    {Site::Portal, "portal", "http://www.baidu.com/", false},
    {Site::MusicPage, "music", "http://music.inkhall.example", true},
}};

// Folds A to Z only; bytes of multi-byte characters pass unchanged, so only ASCII letters match
// without regard to case.
char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Sizes are compared first because the three-iterator std::equal reads as many bytes from b as a
// holds.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return asciiLower(x) == asciiLower(y);
           });
}

std::string_view trimmed(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// UTF-16 (with its mark) to UTF-8; a unit pair that does not match stands for U+FFFD.
std::string utf8FromUtf16(std::string_view bytes, bool bigEndian) {
    std::string out;
    auto unitAt = [&](std::size_t i) -> char32_t {
        const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? static_cast<char32_t>(a << 8 | b) : static_cast<char32_t>(b << 8 | a);
    };
    // Two bytes make one unit; a trailing odd byte is dropped.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char32_t cp = unitAt(i);
        // A high surrogate followed by a low one makes one code point: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 3 < bytes.size() && unitAt(i + 2) >= 0xDC00 && unitAt(i + 2) < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (unitAt(i + 2) - 0xDC00);
            i += 2;
        } else if (cp >= 0xD800 && cp < 0xE000) {
            // A surrogate without its partner becomes U+FFFD.
            cp = 0xFFFD;
        }
        rt::appendUtf8(out, cp);
    }
    return out;
}

// An address is one word of printable characters; anything else is a line to ignore.
bool plausibleAddress(std::string_view utf8) {
    if (utf8.empty()) return false;
    return std::none_of(utf8.begin(), utf8.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        // Space, control bytes and DEL reject the whole value; bytes from 0x80 up, as in UTF-8
        // Chinese, pass.
        return u <= 0x20 || u == 0x7F;
    });
}

}  // namespace

const std::array<SiteSetting, kSiteCount>& siteTable() { return kTable; }

WebSettings::WebSettings() {
    // Slots are indexed by each entry's Site value, not by its place in the table.
    for (const SiteSetting& s : kTable) addresses_[static_cast<std::size_t>(s.site)] = rt::gbk(s.builtIn);
}

WebSettings WebSettings::fromIni(std::string_view bytes) {
    WebSettings settings;
    std::string text;
    // The mark is cut before decoding; FF FE means little-endian, FE FF big-endian, and text
    // without either is taken as UTF-8.
    if (bytes.starts_with("\xFF\xFE")) text = utf8FromUtf16(bytes.substr(2), false);
    else if (bytes.starts_with("\xFE\xFF")) text = utf8FromUtf16(bytes.substr(2), true);
    else text = std::string(bytes.starts_with("\xEF\xBB\xBF") ? bytes.substr(3) : bytes);

    // Entries before the first section header are ignored.
    bool inWeb = false;
    std::string_view rest = text;
    while (!rest.empty()) {
        // A CR LF pair yields an extra empty line, which the empty check skips.
        const std::size_t end = rest.find_first_of("\r\n");
        std::string_view line = trimmed(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            // Any header ends the web section unless it reads web in any case, with blanks allowed
            // inside the brackets; for a lone '[' the && stops before substr is reached.
            inWeb = line.back() == ']' && equalsIgnoringCase(trimmed(line.substr(1, line.size() - 2)), "web");
            continue;
        }
        // Only the first '=' splits, so an address holding '=', such as a search query, keeps it.
        const std::size_t eq = line.find('=');
        if (!inWeb || eq == std::string_view::npos) continue;
        const std::string_view key = trimmed(line.substr(0, eq));
        // When a key appears on several lines, the last acceptable value wins.
        for (const SiteSetting& s : kTable) {
            if (!equalsIgnoringCase(key, s.key)) continue;
            std::string_view value = trimmed(line.substr(eq + 1));
            while (s.prefix && value.ends_with('/')) value.remove_suffix(1);
            if (!plausibleAddress(value)) continue;
            // Addresses are GBK inside the program; a character GBK lacks makes the entry unusable.
            std::string gbk = rt::gbk(value);
            // A value GBK cannot hold comes back different and is dropped, keeping the previous
            // address.
            if (rt::toUtf8(gbk) == value) settings.addresses_[static_cast<std::size_t>(s.site)] = std::move(gbk);
        }
    }
    return settings;
}

std::string forumBoardAddress(const WebSettings& s) {
    return s.address(Site::Forum) + "/forum.php?mod=forumdisplay&fid=66";
}

std::string baiduSearchAddress(const WebSettings& s, std::string_view text) {
    return s.address(Site::BaiduSearch) + "/baidu?word=" + std::string(text);
}

std::string googleSearchAddress(const WebSettings& s, std::string_view text) {
    return s.address(Site::GoogleSearch) + "/search?q=" + std::string(text);
}

std::string baikeSearchAddress(const WebSettings& s, std::string_view text) {
    return s.address(Site::Baike) + "/search/word?word=" + std::string(text) + "&pic=1&sug=1&enc=GBK";
}

std::string onlineUpdateAddress(const WebSettings& s) { return s.address(Site::Forum) + "/penloom/index.html"; }

std::string onlineMusicAddress(const WebSettings& s) {
    return s.address(Site::MusicPage) + "/musicbox/player/music_player_webqq.html";
}

std::string tutorialAddress(const WebSettings& s) {
    return s.address(Site::Forum) + "/forum.php?mod=viewthread&tid=514";
}

}  // namespace core
