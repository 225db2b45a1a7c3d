/*
 * Helpers for stored GB18030 text and the UTF-8 and wide forms it meets. charLengthAt walks stored
 * bytes character by character and drives replaceAll and cutAtCharBoundary. The UTF-8 side decodes
 * strictly through utf8CharacterAt for file data, while gbk decodes source literals leniently.
 * appendCodePoint and the surrogate handling adapt to the width of wchar_t.
 */
#include "runtime/text.hpp"

#include "runtime/charsets.hpp"

#include <array>
#include <cmath>
#include <cstdio>

namespace rt {

// Both directions delegate to the charsets conversions.
std::wstring toWide(std::string_view stored) { return storedToWide(stored); }
std::string fromWide(std::wstring_view wide) { return wideToStored(wide); }

// Expects i < text.size(); a lead byte at the last position counts as one byte.
std::size_t charLengthAt(std::string_view text, std::size_t i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80 || i + 1 >= text.size()) return 1;
    auto digit = [&text](std::size_t k) { return text[k] >= '0' && text[k] <= '9'; };
    // A four-byte code is lead, digit, lead, digit: 81 30 81 30 gives 4.
    if (b >= 0x81 && b <= 0xFE && i + 3 < text.size() && digit(i + 1) && static_cast<unsigned char>(text[i + 2]) >= 0x81 &&
        static_cast<unsigned char>(text[i + 2]) <= 0xFE && digit(i + 3)) {
        return 4;
    }
    return 2;
}

// Values pass through one by one, except a high half followed by a low half, which becomes one
// code point.
std::u32string codePoints(std::wstring_view wide) {
    std::u32string out;
    out.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        auto c = static_cast<char32_t>(wide[i]);
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < wide.size() && static_cast<char32_t>(wide[i + 1]) >= 0xDC00 &&
            static_cast<char32_t>(wide[i + 1]) < 0xE000) {
            // D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(wide[++i]) - 0xDC00);
        }
        out.push_back(c);
    }
    return out;
}

std::string characterForMessage(char32_t c) {
    char code[16];
    // At least four hex digits: U+0041, U+1F600.
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    std::string out = gbk(u8"“");
    // Surrogates, values past U+10FFFF and control characters show only their code, with nothing
    // between the quotes.
    if (!(c >= 0xD800 && c < 0xE000) && c <= 0x10FFFF && c >= 0x20) {
        std::wstring one;
        appendCodePoint(one, c);
        out += fromWide(one);
    }
    return out + gbk(u8"”（") + code + gbk(u8"）");
}

// A lenient decoder for source literals: a bad or cut-off lead byte becomes U+FFFD and decoding
// goes on at the next byte.
std::string gbk(std::string_view utf8) {
    // Through UTF-16, as the rest of the boundary conversions go.
    std::wstring wide;
    wide.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        char32_t cp = 0xFFFD;
        // The lead byte alone sets the length; continuation bytes are masked, not checked.
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        // A sequence cut off by the end of the text decodes its lead byte alone.
        if (i + len > utf8.size()) len = 1;
        if (len == 1) cp = c < 0x80 ? c : 0xFFFD;
        else {
            // 0x7F >> len keeps the lead's payload bits: 0x1F, 0x0F or 0x07; E4 B8 AD gives
            // 0x4E2D.
            cp = c & (0x7F >> len);
            for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        i += len;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            wide.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
            wide.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            wide.push_back(static_cast<wchar_t>(cp));
        }
    }
    return fromWide(wide);
}

std::string gbk(std::u8string_view utf8) {
    return gbk(std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size()));
}

// The encoding is chosen by range: U+4E2D falls in the three-byte range and gives E4 B8 AD.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Windows keeps UTF-16 in wchar_t; native builds keep whole code points.
void appendCodePoint(std::wstring& out, char32_t cp) {
    // Decided at compile time; with 32-bit wchar_t every code point is stored as one unit.
    if constexpr (sizeof(wchar_t) == 2) {
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
            return;
        }
    }
    out.push_back(static_cast<wchar_t>(cp));
}

// Expects i < bytes.size(); codePoint may be written even when 0 is returned.
std::size_t utf8CharacterAt(std::string_view bytes, std::size_t i, char32_t& cp) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    const std::size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    // A byte that is a continuation or an invalid lead, or a sequence cut off by the end, begins
    // no character.
    if (len == 0 || i + len > bytes.size()) return 0;
    cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k < len; ++k) {
        const auto c = static_cast<unsigned char>(bytes[i + k]);
        if ((c & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    // Indexed by length to reject overlong forms: C0 80 decodes to 0, below the two-byte minimum
    // 0x80.
    static constexpr std::array<char32_t, 5> kMinimum{0, 0, 0x80, 0x800, 0x10000};
    const bool good = cp >= kMinimum[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    return good ? len : 0;
}

// Stops on nothing: every failing byte gives one U+FFFD, so E4 B8 41 becomes FFFD, FFFD, 'A'.
std::wstring decodeUtf8(std::string_view bytes, bool* valid) {
    std::wstring out;
    out.reserve(bytes.size());
    bool ok = true;
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t cp = 0;
        const std::size_t len = utf8CharacterAt(bytes, i, cp);
        if (len == 0) {
            ok = false;
            out.push_back(static_cast<wchar_t>(0xFFFD));
            // Moves on by one byte only, so the following bytes are tried again as starts of
            // characters.
            ++i;
            continue;
        }
        appendCodePoint(out, cp);
        i += len;
    }
    if (valid) *valid = ok;
    return out;
}

// Reserves one byte per unit, the smallest size the result can have.
std::string encodeUtf8(std::wstring_view wide) {
    std::string out;
    out.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        auto cp = static_cast<char32_t>(wide[i]);
        if (cp >= 0xD800 && cp < 0xE000) {
            const bool pair = cp < 0xDC00 && i + 1 < wide.size() && static_cast<char32_t>(wide[i + 1]) >= 0xDC00 &&
                              static_cast<char32_t>(wide[i + 1]) < 0xE000;
            // The ++i consumes the low half so it is not encoded a second time.
            cp = pair ? 0x10000 + ((cp - 0xD800) << 10) + (static_cast<char32_t>(wide[++i]) - 0xDC00) : 0xFFFD;
        }
        appendUtf8(out, cp);
    }
    return out;
}

// Stored text goes through wide text to reach UTF-8.
std::string toUtf8(std::string_view gbkText) { return encodeUtf8(toWide(gbkText)); }

std::string numberText(long long value) { return std::to_string(value); }

// Whole finite values below 1e18 print as integers, 2.0 gives "2"; others use 15 significant
// digits, 0.1 gives "0.1" and 1e20 gives "1e+20".
std::string numberText(double value) {
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e18) {
        return std::to_string(static_cast<long long>(value));
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", value);
    return buf;
}

// Half-width and full-width spaces may be mixed; only a complete A1 A1 pair is removed.
std::string trimLeadingSpaces(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ') ++i;
        else if (i + 1 < text.size() && static_cast<unsigned char>(text[i]) == 0xA1 &&
                 static_cast<unsigned char>(text[i + 1]) == 0xA1) i += 2;
        else break;
    }
    return std::string(text.substr(i));
}

// Matches are replaced left to right without overlap: "aaa" with "aa" gives to + "a".
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
    if (from.empty()) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    // Step over whole characters so a match never starts inside one.
    while (pos < text.size()) {
        // compare clips at the end of text, so a partial match there does not count.
        if (text.compare(pos, from.size(), from) == 0) {
            out.append(to);
            pos += from.size();
        } else {
            const std::size_t step = charLengthAt(text, pos);
            out.append(text.substr(pos, step));
            pos += step;
        }
    }
    return out;
}

// Empty pieces are kept: "a,,b" gives "a", "", "b", and "a," gives "a", "".
std::vector<std::string> split(std::string_view text, std::string_view delimiter) {
    std::vector<std::string> pieces;
    if (text.empty()) return pieces;
    if (delimiter.empty()) {
        pieces.emplace_back(text);
        return pieces;
    }
    std::size_t start = 0;
    for (;;) {
        std::size_t hit = text.find(delimiter, start);
        if (hit == std::string_view::npos) break;
        pieces.emplace_back(text.substr(start, hit - start));
        start = hit + delimiter.size();
    }
    pieces.emplace_back(text.substr(start));
    return pieces;
}

// substr clips the length to what remains, so an overlong length returns the rest of the text.
std::string subText(std::string_view text, std::size_t start, std::size_t length) {
    if (start >= text.size()) return {};
    return std::string(text.substr(start, length));
}

// A byte such as 0xA1 comes back as -95.
int signedByteCode(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) return 0;
    return static_cast<signed char>(text[pos]);
}

std::string spaces(int count) { return std::string(count > 0 ? static_cast<std::size_t>(count) : 0, ' '); }

// When one text is a prefix of the other, the shorter sorts first.
int compareBytes(std::string_view a, std::string_view b) {
    // unsigned comparison, as bytes
    std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Walks by charLengthAt from the start: "ab" plus a two-byte character cut to 3 bytes gives "ab".
std::string cutAtCharBoundary(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return std::string(text);
    std::size_t i = 0;
    while (i < maxBytes) {
        const std::size_t step = charLengthAt(text, i);
        // Stops before a character that would cross the limit, so the result can be shorter than
        // maxBytes.
        if (i + step > maxBytes) break;
        i += step;
    }
    return std::string(text.substr(0, i));
}

}  // namespace rt
