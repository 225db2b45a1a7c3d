/*
 * Checks the rt helpers that keep text as GBK bytes: conversion to and from wide strings and
 * UTF-8, stepping and cutting by whole characters, byte-wise replace, split and compare, and
 * number and space formatting. Most inputs are built with gbk() from a UTF-8 literal, so the first
 * test pins gbk() to exact bytes before the others rely on it. Several tests come at one rule from
 * different helpers: no cut, match or replacement may start or end inside a multi-byte character.
 */
#include <gtest/gtest.h>

#include "runtime/text.hpp"

using namespace rt;

TEST(Gbk, ChineseLiteralsBecomeTwoBytesEach) {
    EXPECT_EQ(gbk(u8"内容"), std::string("\xC4\xDA\xC8\xDD"));
    EXPECT_EQ(gbk(u8"名称"), std::string("\xC3\xFB\xB3\xC6"));
    EXPECT_EQ(gbk(u8"a：b"), std::string("a\xA3\xBA" "b"));
}

TEST(Gbk, RoundTripsThroughWideAndUtf8) {
    const std::string text = gbk(u8"第一章 风起　青萍之末\r\nabc");
    EXPECT_EQ(fromWide(toWide(text)), text);
    // The u8 literal is char8_t in C++20, so it is reinterpreted as char to compare with the
    // std::string that toUtf8 returns.
    EXPECT_EQ(toUtf8(text), std::string(reinterpret_cast<const char*>(u8"第一章 风起　青萍之末\r\nabc")));
    EXPECT_EQ(toWide(gbk(u8"码字")), std::wstring(L"\u7801\u5B57"));
}

TEST(Utf8, WideTextRoundTripsAndWhatIsNoCharacterBecomesAReplacement) {
    std::wstring wide = L"D:\\\u97F3\u4E50\\\uB178\uB798 ";
    appendCodePoint(wide, 0x1F3B5);  // an emoji: a surrogate pair where wchar_t is 16 bits
    const std::string bytes = encodeUtf8(wide);
    EXPECT_EQ(bytes, "D:\\\xE9\x9F\xB3\xE4\xB9\x90\\\xEB\x85\xB8\xEB\x9E\x98 \xF0\x9F\x8E\xB5");
    bool valid = false;
    EXPECT_EQ(decodeUtf8(bytes, &valid), wide);
    EXPECT_TRUE(valid);
    // Cut short, overlong, a surrogate: each byte that begins no character is one U+FFFD.
    EXPECT_EQ(decodeUtf8("a\xE4\xB8", &valid), L"a\uFFFD\uFFFD");
    EXPECT_FALSE(valid);
    EXPECT_EQ(decodeUtf8("\xC0\xAF"), L"\uFFFD\uFFFD");
    EXPECT_EQ(decodeUtf8("\xED\xA0\x80"), L"\uFFFD\uFFFD\uFFFD");
    if constexpr (sizeof(wchar_t) == 2) {
        // A lone surrogate unit can be built only where wchar_t is 16 bits; encodeUtf8 writes it
        // as the three UTF-8 bytes of U+FFFD and keeps the text after it.
        EXPECT_EQ(encodeUtf8(std::wstring(1, static_cast<wchar_t>(0xD800)) + L"a"), "\xEF\xBF\xBD" "a");
    }
}

TEST(Gbk, CharactersOutsideGbkAreKeptNotTurnedIntoQuestionMarks) {
    std::wstring typed = L"a";
    appendCodePoint(typed, 0x1F600);
    typed += L"\uD55C";
    appendCodePoint(typed, 0x20BB7);
    typed += L"b";
    const std::string stored = fromWide(typed);
    EXPECT_EQ(stored.find('?'), std::string::npos);
    EXPECT_EQ(toWide(stored), typed);
}

TEST(CharLength, WalksWholeCharactersOfEveryLength) {
    // a, 中, an emoji (four bytes), ①, a lead byte at the end.
    const std::string text = "a\xD6\xD0\x94\x39\xFC\x36\xA2\xD9\x81";
    std::vector<std::size_t> lengths;
    // Each step moves by the length just measured, so every length is read where the previous
    // character ends; charLengthAt must return at least 1 or the loop never ends.
    for (std::size_t i = 0; i < text.size(); i += charLengthAt(text, i)) lengths.push_back(charLengthAt(text, i));
    EXPECT_EQ(lengths, (std::vector<std::size_t>{1, 2, 4, 2, 1}));
    // A cut never halves the four-byte character.
    EXPECT_EQ(cutAtCharBoundary(text, 5), "a\xD6\xD0");
    EXPECT_EQ(cutAtCharBoundary(text, 7), "a\xD6\xD0\x94\x39\xFC\x36");
    // Nor does a replacement start inside one: 0x39 0xFC 0x36 are bytes of the emoji.
    EXPECT_EQ(replaceAll(text, "\xFC\x36", "x"), text);
    // '9' is 0x39, the emoji's second byte, so it is no match either.
    EXPECT_EQ(replaceAll(text, "9", "x"), text);
}

TEST(NumberText, WholeRealsHaveNoDecimals) {
    struct Case { double value; const char* text; };
    // Whole values print with no ".0", and 1e6 prints all its digits rather than an exponent.
    for (auto c : {Case{0.0, "0"}, Case{42.0, "42"}, Case{-7.0, "-7"}, Case{1.5, "1.5"}, Case{1e6, "1000000"}}) {
        EXPECT_EQ(numberText(c.value), c.text) << c.value;
    }
    EXPECT_EQ(numberText(-2147483648LL), "-2147483648");
}

TEST(TrimLeadingSpaces, RemovesHalfAndFullWidthSpacesOnlyAtTheStart) {
    struct Case { std::string in, out; };
    const std::string full = gbk(u8"　");
    const std::string han = gbk(u8"章");
    for (const auto& c : {Case{"", ""}, Case{"   ", ""}, Case{"  a b ", "a b "}, Case{full + full + han, han},
                          Case{" " + full + " x", "x"}, Case{"\tx", "\tx"}, Case{han + " ", han + " "}}) {
        EXPECT_EQ(trimLeadingSpaces(c.in), c.out) << toUtf8(c.in);
    }
    // A lone A1 byte at the end is not a full-width space.
    EXPECT_EQ(trimLeadingSpaces("\xA1"), "\xA1");
}

TEST(ReplaceAll, ReplacesEveryOccurrenceAndNeverInsideACharacter) {
    // Each '%' is replaced once and the inserted text is not searched again, so "%%" becomes
    // "%%%%".
    EXPECT_EQ(replaceAll("a%b%%c", "%", "%%"), "a%%b%%%%c");
    // An empty pattern leaves the text as it is.
    EXPECT_EQ(replaceAll("abc", "", "x"), "abc");
    // Matches are taken left to right without overlap: "aaaa" holds two, giving "aa".
    EXPECT_EQ(replaceAll("aaaa", "aa", "a"), "aa");
    // B5 41 is one character; the 'A' (0x41) inside it must not be replaced.
    EXPECT_EQ(replaceAll("\xB5\x41" "A", "A", "Z"), "\xB5\x41Z");
}

TEST(Split, KeepsEmptyPiecesAndTrailingPiece) {
    using V = std::vector<std::string>;
    EXPECT_EQ(split("a\r\nb\r\n\r\nc", "\r\n"), (V{"a", "b", "", "c"}));
    EXPECT_EQ(split("a\r\n", "\r\n"), (V{"a", ""}));
    // Empty input gives no pieces, not one empty piece.
    EXPECT_EQ(split("", "\r\n"), V{});
    EXPECT_EQ(split("abc", ""), V{"abc"});
}

TEST(ByteOperations, SubTextSignedCodeSpacesCompare) {
    // The start is zero-based and the length is clipped at the end; a start past the end gives "".
    EXPECT_EQ(subText("abcdef", 2, 3), "cde");
    EXPECT_EQ(subText("abc", 2, 10), "c");
    EXPECT_EQ(subText("abc", 9, 1), "");
    // The byte is read as a signed char, so 0xC4 (196) gives 196 - 256 = -60; an index past the
    // end gives 0.
    EXPECT_EQ(signedByteCode("\xC4", 0), -60);
    EXPECT_EQ(signedByteCode("A", 0), 65);
    EXPECT_EQ(signedByteCode("A", 5), 0);
    EXPECT_EQ(spaces(4), "    ");
    EXPECT_EQ(spaces(-1), "");
    EXPECT_EQ(compareBytes("", ""), 0);
    EXPECT_LT(compareBytes("", " "), 0);
    EXPECT_GT(compareBytes("\xC4", "z"), 0);  // bytes compare unsigned
    EXPECT_EQ(byteLength(gbk(u8"章节")), 4u);
}

TEST(CutAtCharBoundary, NeverSplitsATwoByteCharacter) {
    const std::string han = gbk(u8"章");
    // The first 章 takes bytes 1 and 2, so a 2-byte limit would split it and only "a" is kept.
    EXPECT_EQ(cutAtCharBoundary("a" + han + han, 2), "a");
    EXPECT_EQ(cutAtCharBoundary("a" + han + han, 3), "a" + han);
    EXPECT_EQ(cutAtCharBoundary("abc", 5), "abc");
    EXPECT_EQ(cutAtCharBoundary(han + "x", 0), "");
}
