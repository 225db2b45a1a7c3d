#pragma once
// 导入TXT: one long TXT book read in whatever encoding it came in and cut into chapters at its headings.
// Texts are UTF-16 as the editor holds them; offsets are UTF-16 units into the decoded text.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

enum class TextEncoding : std::uint8_t { Utf8, Utf16Le, Utf16Be, Gb18030 };

struct EncodingGuess {
    TextEncoding encoding = TextEncoding::Utf8;
    bool bom = false;   // the bytes begin with the encoding's byte order mark
    bool sure = false;  // false: ask the author, offering `candidates`
    std::vector<TextEncoding> candidates;  // the likeliest first; always holds `encoding`
};

// A BOM decides. Without one: NUL bytes mostly at odd (even) positions read as UTF-16 LE (BE), unsure.
// Bytes that are UTF-8 read as UTF-8, unless they also read as GB18030 and that reading holds more of
// the characters Chinese text is made of (a short GBK file can be UTF-8 by chance); both are then
// offered, unsure. Bytes that are UTF-8 but for a few damaged ones are still UTF-8, unsure. Else
// GB18030 (GBK is part of it), sure when every byte decodes. Judged on the first 256 KB.
[[nodiscard]] EncodingGuess detectEncoding(std::string_view bytes);

// The bytes as text, a leading BOM of the encoding skipped. Each byte (UTF-16: unit) that begins no
// character becomes U+FFFD and is counted in badBytes; a file cut inside a character loses that
// character without counting it.
[[nodiscard]] std::u16string decodeText(std::string_view bytes, TextEncoding e, std::size_t* badBytes = nullptr);
// The same, appended to `out`, with the UTF-16 offset of each U+FFFD it put in, so a reader can tell them
// from a U+FFFD the file itself holds. `atEnd` false: a character cut at the end is damage too.
std::size_t decodeTextInto(std::string_view bytes, TextEncoding e, bool atEnd, std::u16string& out,
                           std::vector<std::size_t>* badAt = nullptr);

// A chapter's number: ASCII or full-width digits (第００３章), or Chinese numerals, everyday or formal:
// 十二, 二十, 一百零五, 一千零二十, 两千, 一万零一, 十万, 壹佰零伍, and digit by digit (一〇五). Ambiguous
// or broken forms (一百五, 二二十, 百) are no number.
[[nodiscard]] std::optional<std::uint64_t> chapterNumber(std::u16string_view s);

// How headings are found. An empty pattern: the built-in ones, 第N章 / 第N回 / 第N节 with or without a
// title, 序章 楔子 引子 番外 后记 尾声 完本感言 (番外 also numbered, 番外一), volumes 第N卷.
//
// A pattern is the author's own: alternatives parted by |, each matched against a whole line (its blanks
// at either end dropped):
//   {n}   a number in any form chapterNumber takes
//   *     at the end of an alternative: anything, or nothing, to the line's end
//   blank any blanks, or none
//   卷=   in front of an alternative: it finds volume lines, not chapters
//   \x    the character x itself (\| \* \{ \\)
// Any other character stands for itself. 第{n}章 *|番外*|卷=第{n}卷 * is close to the built-in rules.
// Only lines of at most kMaxHeading characters are ever headings, so a sentence is never taken for one.
struct SplitRules {
    bool volumeAsChapter = false;
    std::u16string pattern;
};
inline constexpr std::size_t kMaxHeading = 40;

struct FoundChapter {
    std::u16string name;               // the heading, blanks inside made one space
    std::size_t textBegin = 0, textEnd = 0;  // the text under the heading, its blank lines at either end left out
    std::u16string volume;             // the name of the volume it falls in, if any
    std::size_t headingBegin = 0;      // where its heading begins (the volume line's, when the name holds it)
};

// The name the text before the first heading gets, when it holds anything but blanks.
inline constexpr std::u16string_view kPrefaceName = u"前言";

// The chapters in the order of the text. A volume line with volumeAsChapter false names the next chapter
// (第一卷 风起 第一章 雨夜); when text of its own follows it, or no chapter does, it is a chapter itself, so
// nothing is lost. With volumeAsChapter true every volume line is a chapter of its own.
[[nodiscard]] std::vector<FoundChapter> splitChapters(std::u16string_view text, const SplitRules& rules);
// Whether one line is a heading, and its name: for tests and the split's preview.
enum class HeadingKind : std::uint8_t { None, Chapter, Volume };
[[nodiscard]] HeadingKind headingKind(std::u16string_view line, const SplitRules& rules);

// The chapter's text as it will be stored: line ends CR LF.
[[nodiscard]] std::u16string chapterText(std::u16string_view text, const FoundChapter& chapter);

// What the store would keep damaged: U+FFFD (bytes that decoded to nothing), control characters other than
// tab and line ends, NUL among them, and lone surrogate halves. `line` is 1-based in the whole text;
// `chapter` indexes the split's chapters (0 where there are none).
struct Unstorable {
    char32_t c = 0;
    std::size_t chapter = 0, line = 0;
    bool operator==(const Unstorable&) const = default;
};
[[nodiscard]] std::vector<Unstorable> unstorable(std::u16string_view text, const std::vector<FoundChapter>& chapters);

}  // namespace core
