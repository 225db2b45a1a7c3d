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
    // Keep leaves every empty line, those at the start and end too; None and One drop the empty lines
    // at the start and end (the text then ends without a line break) and leave none, or exactly one,
    // between paragraphs. Lines of blanks alone count as empty.
    BlankLines blankLines = BlankLines::Keep;
    // Trailing blanks of every line; leading ones are the indent's (kept with Indent::Keep, replaced
    // otherwise). Lines of blanks alone become empty.
    bool trimBlanks = true;
    bool fullWidthPunctuation = true;        // ,.!?:;() between Chinese characters made ，。！？：；（）
    bool pairQuotes = true;                  // straight " and ' beside Chinese paired into quotes of quoteStyle
    QuoteStyle quoteStyle = QuoteStyle::Curly;
    bool ellipsis = true;                    // "..." and "。。。" beside Chinese made ……
    bool dash = true;                        // "--" beside Chinese made ——
    bool operator==(const LayoutRules&) const = default;
};

// The text laid out by the rules. Laying out the result again changes nothing more; Latin text (URLs,
// English sentences, numbers such as 3.14 and 1,000) keeps its half-width punctuation.
// A mark is judged by the nearest character of the text on either side, blanks and marks skipped, the
// line's edge counting as neither: it is converted when one side is Chinese and the other Chinese or
// the edge; a Latin letter, digit or symbol on either side keeps it as typed ("用了iPhone." stays,
// "第3章." ends in 。). Parentheses go by pairs: full-width when neither outside neighbour is Latin
// and the pair touches Chinese inside or out ("f(x)" stays). Quotes pair up within a line, a straight
// one closing the quote open before it; a pair that parentheses would convert takes quoteStyle,
// quotes already curly or corner included; an apostrophe between letters (don't) is no quote. A run
// of three or more dots (。 counted too) or any … becomes ……, two or more hyphens or any — becomes
// ——. With fullWidthPunctuation, blanks between a full-width mark and Chinese or another full-width
// mark are dropped. A line of quotes and marks alone ("......" in quotes) is judged as Chinese when
// most of the text is.
[[nodiscard]] std::u16string layoutText(std::u16string_view text, const LayoutRules& rules);

// Blanks and punctuation, the only characters layoutText may add, remove or change. Line ends are blanks.
[[nodiscard]] bool isLayoutBlank(char32_t c);
[[nodiscard]] bool isLayoutPunctuation(char32_t c);

}  // namespace core
