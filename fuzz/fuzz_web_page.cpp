// Arbitrary bytes as a local web page. readPage must not crash and must give whole characters: code
// points up to U+10FFFF, no surrogates; no more characters than the page has bytes; a text without
// white space at its ends or at line ends; and a UTF-8 page with a byte-order mark must read exactly as
// the same page written in UTF-16, little- or big-endian, with its mark.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "runtime/web_page.hpp"

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "web page fuzz: %s\n", what);
        std::abort();
    }
}

// Wide text: UTF-16 where wchar_t has two bytes, whole code points where it has four.
bool wellFormed(const std::wstring& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto unit = static_cast<std::uint32_t>(text[i]);
        if constexpr (sizeof(wchar_t) == 2) {
            if (unit >= 0xDC00 && unit < 0xE000) return false;
            if (unit >= 0xD800 && unit < 0xDC00) {
                const bool paired = i + 1 < text.size() && static_cast<std::uint32_t>(text[i + 1]) >= 0xDC00 &&
                                    static_cast<std::uint32_t>(text[i + 1]) < 0xE000;
                if (!paired) return false;
                ++i;
            }
        } else if (unit > 0x10FFFF || (unit >= 0xD800 && unit < 0xE000)) {
            return false;
        }
    }
    return true;
}

bool trimmed(const std::wstring& text) {
    auto blank = [](wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n'; };
    if (!text.empty() && (text.front() == L'\n' || blank(text.back()))) return false;
    for (std::size_t at = text.find(L'\n'); at != std::wstring::npos; at = text.find(L'\n', at + 1))
        if (at > 0 && (text[at - 1] == L' ' || text[at - 1] == L'\t')) return false;
    return true;
}

// Strict UTF-8 to UTF-16 with its byte-order mark; false when the bytes are not strict UTF-8.
bool utf16Of(std::string_view utf8, bool bigEndian, std::string& out) {
    out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    auto unit = [&](std::uint32_t u) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    };
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const std::size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        if (n == 0 || i + n > utf8.size()) return false;
        std::uint32_t cp = n == 1 ? b : b & (0x7F >> n);
        for (std::size_t k = 1; k < n; ++k) {
            const auto c = static_cast<unsigned char>(utf8[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        static constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return false;
        if (cp >= 0x10000) {
            unit(0xD800 + ((cp - 0x10000) >> 10));
            unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            unit(cp);
        }
        i += n;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const rt::PageText page = rt::readPage(bytes);
    check(wellFormed(page.title) && wellFormed(page.text), "a character that is not whole");
    check(page.title.size() <= size && page.text.size() <= size, "more characters than the page has bytes");
    check(trimmed(page.text), "white space left at an end of the text or of a line");
    check(page.title.empty() || (page.title.front() != L'\n' && page.title.back() != L' ' && page.title.back() != L'\n'),
          "white space left at an end of the title");

    if (bytes.starts_with("\xEF\xBB\xBF")) {
        for (bool bigEndian : {false, true}) {
            std::string wide;
            if (!utf16Of(bytes.substr(3), bigEndian, wide)) break;
            const rt::PageText same = rt::readPage(wide);
            check(same.title == page.title && same.text == page.text, "UTF-16 reads differently from UTF-8");
        }
    }
    return 0;
}
