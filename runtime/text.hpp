#pragma once
// Stored text: the system keeps its texts as GB18030 bytes in std::string, byte for byte GBK for every
// character GBK has. A two-byte character's lead byte is 0x81 or above; a four-byte one is lead, digit,
// lead, digit, so a walk by the lead-byte rule never stops inside one on an ASCII byte.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

// Stored text (GB18030, GBK's bytes for every character GBK has; see charsets.hpp) at the control
// boundary, the same whatever the user's locale is. fromWide keeps every character: it has no default
// character to put in place of one (a lone surrogate half, no character, becomes U+FFFD). A file that
// must stay GBK converts with encodeText(Charset::Gbk, …), which reports what it cannot hold.
[[nodiscard]] std::wstring toWide(std::string_view stored);
[[nodiscard]] std::string fromWide(std::wstring_view wide);
// Source literals are UTF-8; this turns one into stored bytes (GBK's for our own texts).
[[nodiscard]] std::string gbk(std::string_view utf8);
[[nodiscard]] std::string gbk(std::u8string_view utf8);
[[nodiscard]] std::string toUtf8(std::string_view gbk);
void appendUtf8(std::string& out, char32_t codePoint);
// A code point as wide text: a surrogate pair where wchar_t is 16 bits.
void appendCodePoint(std::wstring& out, char32_t codePoint);
// Wide text as code points: a surrogate pair is one, a lone half stays as it is.
[[nodiscard]] std::u32string codePoints(std::wstring_view wide);
// A character for a message: “X” (U+XXXX).
[[nodiscard]] std::string characterForMessage(char32_t c);
// Strict UTF-8: overlong forms, surrogates and values past U+10FFFF begin no character.
// The length of the character at byte i (and its code point), 0 where none begins.
[[nodiscard]] std::size_t utf8CharacterAt(std::string_view bytes, std::size_t i, char32_t& codePoint);
// Each byte that begins no character becomes U+FFFD; `valid`, when given, tells whether there were any.
[[nodiscard]] std::wstring decodeUtf8(std::string_view bytes, bool* valid = nullptr);
// Wide text as UTF-8; a lone surrogate becomes U+FFFD.
[[nodiscard]] std::string encodeUtf8(std::wstring_view wide);

// Decimal text; a whole real is written without decimals.
[[nodiscard]] std::string numberText(long long value);
[[nodiscard]] std::string numberText(double value);

// Leading half-width spaces (0x20) and full-width spaces (GBK A1 A1) are removed.
[[nodiscard]] std::string trimLeadingSpaces(std::string_view text);
[[nodiscard]] std::string replaceAll(std::string_view text, std::string_view from, std::string_view to);
// An empty delimiter gives the text as one piece; an empty text gives no pieces.
[[nodiscard]] std::vector<std::string> split(std::string_view text, std::string_view delimiter);
[[nodiscard]] inline std::size_t byteLength(std::string_view text) { return text.size(); }
// Bytes [start, start + length) clipped to the text; start counts from 0.
[[nodiscard]] std::string subText(std::string_view text, std::size_t start, std::size_t length);
// The byte at pos as a signed value (-128..127); 0 past the end.
[[nodiscard]] int signedByteCode(std::string_view text, std::size_t pos);
[[nodiscard]] std::string spaces(int count);
// Byte-wise comparison: negative, zero or positive.
[[nodiscard]] int compareBytes(std::string_view a, std::string_view b);

// Bytes of the character that begins at i: 4 for a four-byte code, 2 for a lead byte (0x80 or above)
// with a byte after it, else 1.
[[nodiscard]] std::size_t charLengthAt(std::string_view text, std::size_t i);
// UTF-16 units of the character of `length` bytes at i (a four-byte code past the BMP takes two).
[[nodiscard]] inline std::size_t utf16UnitsOf(std::string_view text, std::size_t i, std::size_t length) {
    return length == 4 && static_cast<unsigned char>(text[i]) >= 0x90 ? 2 : 1;
}

// Cuts a stored text to at most maxBytes without splitting a character.
[[nodiscard]] std::string cutAtCharBoundary(std::string_view text, std::size_t maxBytes);

}  // namespace rt
