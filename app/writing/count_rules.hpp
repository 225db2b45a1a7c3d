#pragma once
// How many characters a text holds, by the rule the author picks. The count label keeps its own byte
// rule (countCharacters); these are the rules readers and platforms count by, shown in the statistics.
//
// Every rule reads Unicode scalars: a character of two UTF-16 units counts once. Blanks never count:
// space, tab, CR, LF and the other C0/C1 controls, U+3000, NBSP and the other Unicode spaces (U+1680,
// U+2000-200A, U+2028/2029, U+202F, U+205F), and the invisible ones (U+180E, U+200B, U+2060, U+FEFF).
// What only changes the look of the character before it adds nothing: combining marks (U+0300-036F),
// variation selectors, skin-tone modifiers, tag characters and ZWNJ. A ZWJ joins what follows it to the
// character before it, so an emoji ZWJ sequence (a family, 👩‍💻) counts once, and two regional
// indicators make one flag.
//
// The same numbers everywhere: a blank ends every word and joining, so for chapters a and b,
// countBy(r, a) + countBy(r, b) == countBy(r, a + u"\r\n" + b). Summing chapters gives the book.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace core {

enum class CountRule : std::uint8_t {
    // Every non-blank character, punctuation too: what most serial platforms count.
    NonBlank,
    // CJK ideographs only: the Unified Ideograph blocks (Extension A, U+4E00-9FFF, and planes 2 and 3,
    // Extension B onward), the compatibility ideographs and 〇.
    ChineseOnly,
    // As NonBlank, but a run of Latin letters and digits (half- or full-width) is one word. An apostrophe
    // or hyphen between two of them stays inside the word (don't, e-mail), as does a point or comma
    // between two digits (3.14, 1,000); anywhere else it is a character of its own.
    WordsAsOne,
};
inline constexpr std::array kCountRules = {CountRule::NonBlank, CountRule::ChineseOnly, CountRule::WordsAsOne};

[[nodiscard]] std::size_t countBy(CountRule rule, std::u16string_view text);
// The same count of a chapter's stored bytes (as rt::storedToUtf16 reads them: a byte that begins no
// character is a '?'), without building the UTF-16 text.
[[nodiscard]] std::size_t countStored(CountRule rule, std::string_view storedBytes);
// The same count of text already decoded to scalars (the export has it so).
[[nodiscard]] std::size_t countScalars(CountRule rule, std::u32string_view text);
// The rule's name as the statistics menu shows it.
[[nodiscard]] std::u16string ruleName(CountRule rule);

}  // namespace core
