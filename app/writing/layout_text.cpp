#include "app/writing/layout_text.hpp"

namespace core {

std::u16string layoutText(std::u16string_view text, const LayoutRules&) { return std::u16string(text); }
bool isLayoutBlank(char32_t c) { return c == U' ' || c == U'\t' || c == U'\r' || c == U'\n' || c == 0x3000; }
bool isLayoutPunctuation(char32_t) { return false; }

}  // namespace core
