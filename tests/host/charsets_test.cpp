// Strict GBK, GB18030 and UTF-8 conversions, byte for byte. Built natively and for Windows (run under
// Wine), so both builds are held to the same bytes.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "runtime/charsets.hpp"
#include "runtime/text.hpp"

namespace {

using rt::Charset;
using rt::kAllConverted;

std::string enc(Charset c, std::u32string_view text) {
    std::string out;
    EXPECT_EQ(rt::encodeText(c, text, out), kAllConverted);
    return out;
}

std::u32string dec(std::string_view gbk) {
    std::u32string out;
    EXPECT_EQ(rt::decodeGbk(gbk, out), kAllConverted);
    return out;
}

TEST(Charsets, GbkDecodesTheStoresBytesAndEncodesThemBack) {
    struct Case {
        const char* bytes;
        std::u32string_view text;
    };
    const Case cases[] = {
        {"", U""},
        {"abc\r\n", U"abc\r\n"},
        {"\xA2\xD9", U"\u2460"},                    // ①
        {"\xA4\xA2", U"\u3042"},                    // あ
        {"\xD6\xD0\xCE\xC4", U"\u4E2D\u6587"},      // 中文
        {"\xA1\xA1", U"\u3000"},                    // full-width space
        {"\x80", U"\u20AC"},                        // code page 936's one-byte euro sign
        {"\x81\x40", U"\u4E02"},                    // the first code of GBK/3
        {"\xFE\x4F", U"\uFA29"},                    // the last assigned code of GBK/4
        {"\xA8\xA6", U"\u00E9"},                    // é
        {"\x5C\x81\x5C", U"\\\u4E57"},              // a trail byte that is a backslash
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dec(c.bytes), c.text) << c.bytes;
        EXPECT_EQ(enc(Charset::Gbk, c.text), c.bytes) << c.bytes;
    }
}

TEST(Charsets, EveryTwoByteCodeDecodesAndComesBackAsItself) {
    std::set<char32_t> seen;
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F) continue;
            const std::string code{static_cast<char>(lead), static_cast<char>(trail)};
            std::u32string text;
            ASSERT_EQ(rt::decodeGbk(code, text), kAllConverted) << std::hex << lead << trail;
            ASSERT_EQ(text.size(), 1u);
            EXPECT_TRUE(seen.insert(text[0]).second) << "two codes for U+" << std::hex << static_cast<unsigned>(text[0]);
            std::string back;
            ASSERT_EQ(rt::encodeText(Charset::Gbk, text, back), kAllConverted);
            EXPECT_EQ(back, code) << std::hex << lead << trail;
        }
    }
    EXPECT_EQ(seen.size(), 23940u);
}

TEST(Charsets, UserDefinedAndUnassignedCodesAreWindowsPrivateUseCharacters) {
    struct Case {
        unsigned char lead, trail;
        char32_t u;
    };
    // Windows' code page 936 (seen on Wine 8, which takes Microsoft's table), wherever the host's lacks them.
    const Case cases[] = {{0xAA, 0xA1, 0xE000}, {0xAF, 0xFE, 0xE233}, {0xF8, 0xA1, 0xE234}, {0xFE, 0xFE, 0xE4C5},
                          {0xA1, 0x40, 0xE4C6}, {0xA3, 0xA0, 0xE5E5}, {0xA7, 0xA0, 0xE765}, {0xA2, 0xAB, 0xE766},
                          {0xA2, 0xE3, 0xE76C}, {0xA8, 0xBC, 0xE7C7}, {0xA9, 0x89, 0xE7E7}, {0xD7, 0xFA, 0xE810},
                          {0xFE, 0x50, 0xE815}, {0xFE, 0xA0, 0xE864}};
    for (const auto& c : cases) EXPECT_EQ(rt::gbkTwoByteCode(c.lead, c.trail), c.u) << std::hex << +c.lead << +c.trail;
}

TEST(Charsets, TheTablesAreTheSystemsCodePage936WhereverTheSystemHasACode) {
    const std::u16string system = rt::systemGbkTwoByteCodes();
    ASSERT_EQ(system.size(), 23940u);
    std::size_t missing = 0;
    for (std::size_t i = 0; i < system.size(); ++i) {
        const auto lead = static_cast<unsigned char>(0x81 + i / 190);
        const auto t = static_cast<unsigned>(i % 190);
        const auto trail = static_cast<unsigned char>(t < 0x3F ? 0x40 + t : 0x41 + t);
        if (system[i] == 0) ++missing;
        else EXPECT_EQ(rt::gbkTwoByteCode(lead, trail), system[i]) << std::hex << +lead << +trail;
    }
#ifdef _WIN32
    EXPECT_EQ(missing, 0u) << "Windows has every two-byte code, so no rule fills any in";
#else
    EXPECT_EQ(missing, 2149u) << "glibc's CP936 lacks the user-defined and unassigned codes";
#endif
}

TEST(Charsets, BytesThatBeginNoCharacterAreReportedWhereTheyStand) {
    struct Case {
        std::string bytes;
        std::size_t at;
        std::u32string before;
    };
    const Case cases[] = {
        {"\xFF", 0, U""},
        {"ab\xFF", 2, U"ab"},
        {"\xD6\xD0\xB0", 2, U"\u4E2D"},      // a lead byte at the end
        {"a\x81\x20", 1, U"a"},              // a lead byte and a space
        {"a\x81\x7F", 1, U"a"},
        {"\x81\xFF", 0, U""},
        {std::string("\x81\0", 2), 0, U""},
        {"\x81\x0D\x0A", 0, U""},            // no trail byte is a line end
    };
    for (const auto& c : cases) {
        std::u32string out;
        EXPECT_EQ(rt::decodeGbk(c.bytes, out), c.at);
        EXPECT_EQ(out, c.before);
    }
}

TEST(Charsets, GbkCannotHoldWhatItLacks) {
    struct Case {
        std::u32string text;
        std::size_t at;
        std::string before;
    };
    const Case cases[] = {
        {U"\U00020000", 0, ""},
        {U"a\u4E2D\U00020000b", 2, "a\xD6\xD0"},
        {U"\u00C0", 0, ""},     // À
        {U"\uAC00", 0, ""},     // Hangul
        {std::u32string(1, 0xD800), 0, ""},
        {std::u32string(1, 0x110000), 0, ""},
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(rt::encodeText(Charset::Gbk, c.text, out), c.at);
        EXPECT_EQ(out, c.before);
    }
}

TEST(Charsets, GbkWritesTheCharactersGb18030ReadsAtItsPrivateCodesAtThoseCodes) {
    // A chapter stored as FE50 reads as ⺁; exported as GBK it is FE50 again, as before.
    struct Case {
        char32_t u;
        const char* bytes;
    };
    for (const Case& c : {Case{0x2E81, "\xFE\x50"}, Case{0x3473, "\xFE\x55"}, Case{0x1E3F, "\xA8\xBC"}, Case{0x01F9, "\xA8\xBF"},
                          Case{0x20AC, "\x80"}}) {
        EXPECT_EQ(enc(Charset::Gbk, std::u32string(1, c.u)), c.bytes) << std::hex << static_cast<unsigned>(c.u);
    }
}

TEST(Charsets, Gb18030HoldsEveryCharacterAsTheStandardOf2005Has) {
    struct Case {
        char32_t u;
        const char* bytes;
    };
    // GB18030-2005 (WHATWG's gb18030 encoder agrees; GB18030-2000 differs only at U+1E3F and U+E7C7).
    const Case cases[] = {
        {0x0041, "A"},
        {0x0080, "\x81\x30\x81\x30"},
        {0x00A5, "\x81\x30\x84\x36"},
        {0x00C0, "\x81\x30\x86\x38"},
        {0x0452, "\x81\x30\xD3\x30"},
        {0x01F9, "\xA8\xBF"},
        {0x1E3F, "\xA8\xBC"},
        {0xE7C7, "\x81\x35\xF4\x37"},
        {0x20AC, "\xA2\xE3"},
        {0x3000, "\xA1\xA1"},
        {0x4E2D, "\xD6\xD0"},
        {0x2E81, "\xFE\x50"},
        {0x9FA6, "\x82\x35\x8F\x33"},
        {0x9FB4, "\x82\x35\x90\x37"},
        {0xE000, "\xAA\xA1"},
        {0xE5E5, "\xA3\xA0"},
        {0xE76C, "\x83\x36\xC7\x39"},
        {0xE7E7, "\x83\x36\xC8\x31"},
        {0xE815, "\x83\x36\xC9\x34"},
        {0xE816, "\xFE\x51"},
        {0xFE10, "\x84\x31\x82\x36"},
        {0xFFE6, "\x84\x31\xA2\x34"},
        {0xFFFF, "\x84\x31\xA4\x39"},
        {0x10000, "\x90\x30\x81\x30"},
        {0x20000, "\x95\x32\x82\x36"},
        {0x10FFFF, "\xE3\x32\x9A\x35"},
    };
    for (const auto& c : cases) EXPECT_EQ(enc(Charset::Gb18030, std::u32string(1, c.u)), c.bytes) << std::hex << static_cast<unsigned>(c.u);
}

TEST(Charsets, Gb18030GivesEachBmpCharacterItsOwnCodeAndUsesEveryFourByteCodeOfTheBmp) {
    std::set<std::string> codes;
    std::size_t four = 0;
    std::string last;
    for (char32_t u = 0; u < 0x10000; ++u) {
        if (u >= 0xD800 && u < 0xE000) continue;
        const std::string b = enc(Charset::Gb18030, std::u32string(1, u));
        EXPECT_TRUE(codes.insert(b).second) << std::hex << static_cast<unsigned>(u);
        if (b.size() == 4) {
            ++four;
            if (b > last) last = b;
        }
    }
    EXPECT_EQ(four, 39420u);
    EXPECT_EQ(last, "\x84\x31\xA4\x39");
}

TEST(Charsets, Gb18030KeepsTheBytesOfEveryGbkCharacterButTheEuroSign) {
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F) continue;
            const std::string code{static_cast<char>(lead), static_cast<char>(trail)};
            const std::string gb = enc(Charset::Gb18030, dec(code));
            // The codes GB18030 gives characters of their own hold GBK's private-use ones in four bytes.
            if (gb.size() == 4) continue;
            EXPECT_EQ(gb, code) << std::hex << lead << trail;
        }
    }
    EXPECT_EQ(enc(Charset::Gb18030, dec("\x80")), "\xA2\xE3");
}

TEST(Charsets, Utf8HoldsEveryCharacterButNoSurrogate) {
    EXPECT_EQ(enc(Charset::Utf8, U"a\u00E9\u4E2D\U00020000"), "a\xC3\xA9\xE4\xB8\xAD\xF0\xA0\x80\x80");
    for (auto c : {Charset::Gbk, Charset::Gb18030, Charset::Utf8}) {
        std::string out;
        EXPECT_EQ(rt::encodeText(c, std::u32string{U'x', 0xDC00}, out), 1u);
        EXPECT_EQ(out, "x");
    }
}

}  // namespace

namespace {

std::wstring wide(std::u32string_view text) {
    std::wstring out;
    for (char32_t c : text) rt::appendCodePoint(out, c);
    return out;
}

// What the store, the chapter files and every file of ours hold: each case in both directions.
TEST(StoredText, KeepsEveryCharacterAndGivesGbkTextItsGbkBytes) {
    struct Case {
        const char* what;
        std::u32string_view text;
        std::string_view bytes;
    };
    const Case cases[] = {
        {"ASCII", U"Chapter 1\r\n\tab", "Chapter 1\r\n\tab"},
        {"GBK Chinese", U"\u7B2C\u4E00\u7AE0 \u98CE\u8D77\u3000", "\xB5\xDA\xD2\xBB\xD5\xC2 \xB7\xE7\xC6\xF0\xA1\xA1"},
        {"the euro sign keeps GBK's one byte", U"\u20AC5", "\x80" "5"},
        {"code page 936's user-defined area", U"\uE000\uE233", "\xAA\xA1\xAF\xFE"},
        {"GBK's symbols, kana and Latin letters", U"\u2460\u3042\u00E9", "\xA2\xD9\xA4\xA2\xA8\xA6"},
        {"a radical GB18030 gives the code 936 fills with a private one", U"\u2E81", "\xFE\x50"},
        {"a CJK extension A character at such a code", U"\u3473", "\xFE\x55"},
        {"the private character 936 had there moves to four bytes", U"\uE815", "\x83\x36\xC9\x34"},
        {"an emoji", U"\U0001F600", "\x94\x39\xFC\x36"},
        {"Hangul", U"\uD55C\uAE00", "\x83\x36\x84\x33\x82\x38\x84\x37"},
        {"CJK extension B", U"\u5409\U00020BB7", "\xBC\xAA\x95\x34\xB2\x35"},
        {"the last character there is", U"\U0010FFFF", "\xE3\x32\x9A\x35"},
        {"a four-byte code of the BMP", U"\u00C0", "\x81\x30\x86\x38"},
        {"mixed", U"a\u4E2D\U0001F600b\uD55C", "a\xD6\xD0\x94\x39\xFC\x36" "b\x83\x36\x84\x33"},
    };
    for (const auto& c : cases) {
        std::string bytes;
        EXPECT_EQ(rt::encodeText(Charset::Stored, c.text, bytes), kAllConverted) << c.what;
        EXPECT_EQ(bytes, c.bytes) << c.what;
        EXPECT_EQ(rt::wideToStored(wide(c.text)), c.bytes) << c.what;
        std::u32string back;
        EXPECT_EQ(rt::decodeStored(c.bytes, back), kAllConverted) << c.what;
        EXPECT_EQ(back, c.text) << c.what;
        EXPECT_EQ(rt::storedToWide(c.bytes), wide(c.text)) << c.what;
    }
}

TEST(StoredText, EveryGbkTextKeepsItsBytesThroughTheEditorAndBack) {
    // Every two-byte code read and written back, as a chapter opened and saved again.
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F) continue;
            const std::string code{static_cast<char>(lead), static_cast<char>(trail)};
            ASSERT_EQ(rt::wideToStored(rt::storedToWide(code)), code) << std::hex << lead << trail;
            // And where GB18030 does not read the code as a character of its own, the same character as GBK.
            std::u32string gbk;
            ASSERT_EQ(rt::decodeGbk(code, gbk), kAllConverted);
            const std::wstring shown = rt::storedToWide(code);
            if (shown != wide(gbk)) {
                EXPECT_EQ(rt::wideToStored(wide(gbk)).size(), 4u) << std::hex << lead << trail;
            }
        }
    }
    EXPECT_EQ(rt::wideToStored(rt::storedToWide("\x80")), "\x80");
}

TEST(StoredText, EveryCharacterTakesItsOwnCodeAndComesBack) {
    std::set<std::string> codes;
    for (char32_t u = 0; u < 0x110000; u = u < 0x10000 ? u + 1 : u + 97) {
        if (u >= 0xD800 && u < 0xE000) continue;
        const std::string b = rt::wideToStored(wide(std::u32string(1, u)));
        ASSERT_FALSE(b.empty());
        EXPECT_TRUE(codes.insert(b).second) << std::hex << static_cast<unsigned>(u);
        std::u32string back;
        ASSERT_EQ(rt::decodeStored(b, back), kAllConverted) << std::hex << static_cast<unsigned>(u);
        ASSERT_EQ(back, std::u32string(1, u));
    }
    // A2E3 keeps GBK's private character: GB18030 gives it the euro sign, which GBK has at 0x80.
    EXPECT_EQ(rt::storedToWide("\xA2\xE3"), L"\uE76C");
}

TEST(StoredText, WhatIsNoCharacterIsMarkedNotDropped) {
    if constexpr (sizeof(wchar_t) == 2) {
        // A lone surrogate half (pasted from a broken source) is no character: U+FFFD, and the rest stays.
        const std::wstring lone = std::wstring(L"a") + static_cast<wchar_t>(0xD83D) + L"b" + static_cast<wchar_t>(0xDE00);
        EXPECT_EQ(rt::wideToStored(lone), "a\x84\x31\xA4\x37" "b\x84\x31\xA4\x37");
        EXPECT_EQ(rt::firstLoneSurrogate(lone), 1u);
        EXPECT_EQ(rt::firstLoneSurrogate(wide(U"a\U0001F600")), kAllConverted);
    }
    // Bytes that begin no character read as '?' each, as a damaged text always has; the rest reads on.
    struct Case {
        std::string bytes;
        std::wstring shown;
        std::size_t at;
    };
    const Case cases[] = {
        {"\xFF" "a", L"?a", 0},
        {"ab\x81", L"ab?", 2},                         // a lead byte at the end
        {"\x81\x30\x81", L"?0?", 0},                   // a four-byte code cut short
        {"\x81\x30\x20\x30", L"?0 0", 0},              // not a four-byte code
        {"\x84\x31\xA5\x30", L"?1?0", 0},              // past the BMP's codes, before the supplementary ones
        {"\xE3\x32\x9A\x36", L"?2?6", 0},              // past U+10FFFF
        {"\xFE\x39\xFE\x39", L"?9?9", 0},
        {"\xD6\xD0\x81\x7F", L"\u4E2D?\x7F", 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rt::storedToWide(c.bytes), c.shown);
        std::u32string out;
        EXPECT_EQ(rt::decodeStored(c.bytes, out), c.at);
    }
}

}  // namespace
