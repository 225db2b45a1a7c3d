#pragma once
// Strict conversions between GBK (code page 936, as the chapter store holds text), Unicode, GB18030
// and UTF-8. Nothing is ever replaced: what cannot be converted is reported where it stands, so no
// character is ever written as "?" behind the author's back.
//
// GBK is code page 936 as Windows has it: its two-byte codes come from the system's own converter;
// where a system lacks some of them (glibc's CP936 leaves out the user-defined areas and the codes
// Windows maps to the private use area), they are filled in by Windows' rule, so both builds decode
// and encode the same bytes. GB18030 is GB18030-2005: the two-byte codes are those of GBK except the
// 82 the standard gives real characters (the euro sign among them), four-byte codes follow in order.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace rt {

inline constexpr std::size_t kAllConverted = static_cast<std::size_t>(-1);

// GBK bytes appended to `out` as Unicode code points. Returns kAllConverted, or the offset of the first
// byte that begins no character (a lone 0xFF, a lead byte whose trail byte is missing or not one it
// takes); `out` then holds what came before it.
[[nodiscard]] std::size_t decodeGbk(std::string_view gbk, std::u32string& out);

// Stored is the text Penloom keeps in its own files: GB18030 (2005), except that the euro sign keeps
// GBK's one byte 0x80 and GBK's code A2E3 its private character, so every text GBK holds keeps its GBK
// bytes, and every other character (emoji, Hangul, the CJK extensions) has a four-byte code of its own.
enum class Charset { Gbk, Gb18030, Utf8, Stored };

// Stored bytes appended to `out` as Unicode code points. Returns kAllConverted, or the offset of the first
// byte that begins no character; `out` then holds what came before it.
[[nodiscard]] std::size_t decodeStored(std::string_view bytes, std::u32string& out);

// The conversions at the control boundary, straight to and from wide text (UTF-16 on Windows).
// Each byte that begins no character reads as '?', as a damaged text always has.
[[nodiscard]] std::wstring storedToWide(std::string_view bytes);
// Every character has a code, so nothing typed is lost; only a lone surrogate half, which is no
// character, becomes U+FFFD.
[[nodiscard]] std::string wideToStored(std::wstring_view wide);
// The same as UTF-16 on every build, for the portable tools that work on the editor's units.
[[nodiscard]] std::u16string storedToUtf16(std::string_view bytes);
[[nodiscard]] std::string utf16ToStored(std::u16string_view text);
// The index of the first lone surrogate half, or kAllConverted: for a caller that must refuse rather
// than store U+FFFD in its place (a file name).
[[nodiscard]] std::size_t firstLoneSurrogate(std::wstring_view wide);

// Unicode text appended to `out` in the charset. GBK takes the characters GB18030 gives the codes
// that code page 936 fills with private-use ones (⺁ at FE50 among them) at those same codes, so a
// text read from the store goes back out in GBK with the bytes it had. Returns kAllConverted, or the index of the first
// character the charset cannot hold (a surrogate code point never can); `out` then holds what came
// before it.
[[nodiscard]] std::size_t encodeText(Charset charset, std::u32string_view text, std::string& out);

// For tests: the Unicode of a GBK two-byte code as the tables hold it, 0 for no two-byte code.
[[nodiscard]] char32_t gbkTwoByteCode(unsigned char lead, unsigned char trail);

// The system's code page 936 for each two-byte code: lead 0x81..0xFE, trail 0x40..0xFE without 0x7F,
// in that order (190 trails per lead); 0 where the system decodes none. Each platform's part.
[[nodiscard]] std::u16string systemGbkTwoByteCodes();

}  // namespace rt
