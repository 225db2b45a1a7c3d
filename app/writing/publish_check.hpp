#pragma once
// 发布检查: what a platform would block or hold a chapter for, and what an author would rather fix before
// posting. The author's own word lists (敏感词.txt, 错别字.txt, nothing shipped with Penloom) matched
// through full-width and half-width forms, letter case and blanks or symbols put between characters, and
// checks of its own: unpaired quotes and brackets, half-width punctuation between Chinese characters,
// a doubled function word, a paragraph too long. Texts are UTF-16 as the editor holds them, CR LF two units.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace core {

enum class HitKind : std::uint8_t { Sensitive, Typo, Unpaired, HalfWidth, Doubled, LongParagraph };

struct CheckHit {
    std::size_t at = 0, length = 0;  // in the chapter's text, UTF-16 units; never across a line end
    HitKind kind = HitKind::Sensitive;
    std::u16string word;        // the list's term or wrong word as the list spells it; else the characters found
    std::u16string suggestion;  // 错别字: the right word
    bool operator==(const CheckHit&) const = default;
};

struct WordLists {
    std::vector<std::u16string> sensitive;
    std::vector<std::pair<std::u16string, std::u16string>> typos;  // wrong, right
};

// Every term of both lists at once. Built once per check; a search costs the same whatever the number
// of terms. A term matches where the text spells it with full-width letters or digits for half-width ones
// (or the reverse), in any letter case, and with blanks or symbols between its characters (敏 感, 敏.感,
// 敏*感), never across a line end and never over Chinese sentence punctuation (，。！？；：、 quotes,
// brackets). A Chinese term matches inside a longer word; a term that begins or ends with a Latin letter or
// digit does not match inside a longer Latin word or number there.
class WordMatcher {
public:
    WordMatcher();
    explicit WordMatcher(const WordLists& lists);
    ~WordMatcher();
    WordMatcher(WordMatcher&&) noexcept;
    WordMatcher& operator=(WordMatcher&&) noexcept;

    [[nodiscard]] bool empty() const;
    // The list terms in the text, appended to out in order of position; overlapping terms are each
    // reported. A wrong word is not reported where the text already reads a right word that holds it,
    // its own pair's or another's (帐 → 账 is not reported in 帐篷 when the list also has 帐蓬 → 帐篷).
    void find(std::u16string_view text, std::vector<CheckHit>& out) const;

private:
    struct Impl;
    Impl* impl_ = nullptr;
};

struct CheckRules {
    std::size_t longParagraph = 0;  // characters (blanks not counted) over which a paragraph is reported; 0: never
};

// Every hit of one chapter, the lists' and the checks of its own, by position.
[[nodiscard]] std::vector<CheckHit> checkChapter(std::u16string_view text, const WordMatcher& matcher,
                                                 const CheckRules& rules);

// A hit's line as a result list shows it: leading blanks dropped, cut with … at either side to at most
// `width` characters, the hit itself between 【 and 】.
[[nodiscard]] std::u16string shownLine(std::u16string_view text, const CheckHit& hit, std::size_t width = 40);
// 敏感词, 错别字, 引号不成对 / 括号不成对, 半角标点, 重复的字, 段落过长.
[[nodiscard]] std::u16string kindText(const CheckHit& hit);

// A word list file as read: in the encoding detectEncoding (import_text.hpp) finds, GBK, GB18030, UTF-8 or
// UTF-16. Without a BOM, bytes that are UTF-8 but for a few damaged ones are still read as UTF-8.
// Blank lines and lines beginning with # are no terms. Bytes that begin no character are skipped with
// their line, which is named in badLines (1-based); a file cut inside a character loses that character.
struct ListFile {
    enum class Encoding : std::uint8_t { Utf8, Gb18030, Utf16 };
    std::vector<std::u16string> lines;  // the terms' lines, blanks at either end dropped
    Encoding encoding = Encoding::Utf8;
    std::vector<std::size_t> badLines;
};
[[nodiscard]] ListFile readListFile(std::string_view bytes);
// 敏感词.txt: one term a line.
[[nodiscard]] std::vector<std::u16string> sensitiveTerms(const ListFile& file);
// 错别字.txt: the wrong word and the right one on a line, parted by blanks, a tab, a comma or → ; a line
// with one word only is no pair and is named in `lonely` (its index into file.lines).
[[nodiscard]] std::vector<std::pair<std::u16string, std::u16string>> typoPairs(const ListFile& file,
                                                                              std::vector<std::size_t>* lonely = nullptr);
// What a new list file holds, UTF-8 with BOM: a short explanation and an example line, both comments.
[[nodiscard]] std::string newSensitiveListFile();
[[nodiscard]] std::string newTypoListFile();

}  // namespace core
