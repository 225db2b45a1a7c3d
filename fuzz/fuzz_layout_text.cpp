// 一键排版 over any text and any rules: laying out again changes nothing, only blanks and marks ever
// change, and every line ends in CR LF. The first two bytes are the rules. The rest is UTF-16 units,
// two bytes each, or, when the rules' spare bit says so, one byte each picked from the characters
// layout cares about, so mutations reach quotes beside Chinese as often as they reach the odd unit.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/writing/layout_text.hpp"

namespace {

constexpr char16_t kAlphabet[] = {
    u' ', u'\t', u'\r', u'\n', 0x3000, 0xA0, u'中', u'文', 0x3001 /*、*/, 0x300A /*《*/, u'a', u'Z', u'3', u'/', u'%',
    u',', u'.', u'!', u'?', u':', u';', u'(', u')', u'"', u'\'', u'-', 0xFF0C, 0x3002, 0xFF01, 0xFF1F, 0xFF1A, 0xFF1B,
    0xFF08, 0xFF09, 0x201C, 0x201D, 0x2018, 0x2019, 0x300C, 0x300D, 0x300E, 0x300F, 0x2026, 0x2014, 0x2015,
    0xD840, 0xDC00, 0xD83D, 0xDE00, 0xFE0F, 0x200D, 0xFF10, 0xE9,
};

std::u16string words(std::u16string_view s) {
    std::u16string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        std::size_t units = 1;
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            units = 2;
        }
        if (!core::isLayoutBlank(c) && !core::isLayoutPunctuation(c)) out += s.substr(i, units);
        i += units - 1;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::uint8_t a = data[0], b = data[1];
    const core::LayoutRules rules{.indent = static_cast<core::Indent>(a & 3),
                                  .blankLines = static_cast<core::BlankLines>((a >> 2 & 3) % 3),
                                  .trimBlanks = (a & 16) != 0,
                                  .fullWidthPunctuation = (a & 32) != 0,
                                  .pairQuotes = (a & 64) != 0,
                                  .quoteStyle = (a & 128) != 0 ? core::QuoteStyle::Corner : core::QuoteStyle::Curly,
                                  .ellipsis = (b & 1) != 0,
                                  .dash = (b & 2) != 0};
    std::u16string text;
    if (b & 4) {
        for (std::size_t i = 2; i < size; ++i) text += kAlphabet[data[i] % std::size(kAlphabet)];
    } else {
        for (std::size_t i = 2; i + 1 < size; i += 2) text += static_cast<char16_t>(data[i] | data[i + 1] << 8);
    }
    const std::u16string once = core::layoutText(text, rules);
    if (core::layoutText(once, rules) != once) __builtin_trap();
    if (words(once) != words(text)) __builtin_trap();
    for (std::size_t i = 0; i < once.size(); ++i) {
        if (once[i] == u'\r' && (i + 1 == once.size() || once[i + 1] != u'\n')) __builtin_trap();
        if (once[i] == u'\n' && (i == 0 || once[i - 1] != u'\r')) __builtin_trap();
    }
    return 0;
}
