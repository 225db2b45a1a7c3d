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

enum class Charset { Gbk, Gb18030, Utf8 };

// Unicode text appended to `out` in the charset. Returns kAllConverted, or the index of the first
// character the charset cannot hold (a surrogate code point never can); `out` then holds what came
// before it.
[[nodiscard]] std::size_t encodeText(Charset charset, std::u32string_view text, std::string& out);

// For tests: the Unicode of a GBK two-byte code as the tables hold it, 0 for no two-byte code.
[[nodiscard]] char32_t gbkTwoByteCode(unsigned char lead, unsigned char trail);

// The system's code page 936 for each two-byte code: lead 0x81..0xFE, trail 0x40..0xFE without 0x7F,
// in that order (190 trails per lead); 0 where the system decodes none. Each platform's part.
[[nodiscard]] std::u16string systemGbkTwoByteCodes();

}  // namespace rt
