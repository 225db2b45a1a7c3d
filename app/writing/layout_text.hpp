#pragma once
// 一键排版: a chapter's layout put right (indents, blank lines, half-width punctuation typed with the input
// method in English mode, straight quotes, "..." and "--") without adding, removing or changing one
// character of the text itself: only blanks and punctuation change. Texts are UTF-16 as the editor holds
// them; lines end in CR LF (a lone LF or CR is read as a line end too, and written as CR LF).
#include <cstdint>
#include <string>
#include <string_view>

namespace core {

enum class Indent : std::uint8_t { Keep, None, FourSpaces, TwoIdeographicSpaces };
enum class BlankLines : std::uint8_t { Keep, None, One };
enum class QuoteStyle : std::uint8_t { Curly, Corner };  // “” ‘’, or 「」 『』

struct LayoutRules {
    Indent indent = Indent::FourSpaces;      // four spaces: what Penloom's Enter types
    BlankLines blankLines = BlankLines::Keep;
    bool trimBlanks = true;                  // leading and trailing blanks of every line
    bool fullWidthPunctuation = true;        // ,.!?:;() between Chinese characters made ，。！？：；（）
    bool pairQuotes = true;                  // straight " and ' beside Chinese paired into quotes of quoteStyle
    QuoteStyle quoteStyle = QuoteStyle::Curly;
    bool ellipsis = true;                    // "..." and "。。。" beside Chinese made ……
    bool dash = true;                        // "--" beside Chinese made ——
    bool operator==(const LayoutRules&) const = default;
};

// The text laid out by the rules. Laying out the result again changes nothing more; Latin text (URLs,
// English sentences, numbers such as 3.14 and 1,000) keeps its half-width punctuation.
[[nodiscard]] std::u16string layoutText(std::u16string_view text, const LayoutRules& rules);

// Blanks and punctuation, the only characters layoutText may add, remove or change. Line ends are blanks.
[[nodiscard]] bool isLayoutBlank(char32_t c);
[[nodiscard]] bool isLayoutPunctuation(char32_t c);

}  // namespace core
