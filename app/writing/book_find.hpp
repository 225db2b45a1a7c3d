#pragma once
// Find and replace on GBK texts, a chapter or the whole book. A match always begins and ends on a
// character boundary: in GBK a trailing byte can equal an ASCII byte or a leading byte, so the text is
// walked from its start, never searched byte-wise alone. Positions are byte offsets.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// Starts of the matches, non-overlapping, left to right; nothing for an empty search text.
[[nodiscard]] std::vector<std::size_t> findAll(std::string_view text, std::string_view what);
[[nodiscard]] std::size_t countMatches(std::string_view text, std::string_view what);
// A match of `what` starting at pos.
[[nodiscard]] bool isMatchAt(std::string_view text, std::string_view what, std::size_t pos);

struct FindHit {
    std::size_t at = 0;
    bool wrapped = false;  // found only by going round past the end (or the start)
};
// The first match starting at or after `from`, else the first of the text.
[[nodiscard]] std::optional<FindHit> findNext(std::string_view text, std::string_view what, std::size_t from);
// The last match starting before `before`, else the last of the text.
[[nodiscard]] std::optional<FindHit> findPrevious(std::string_view text, std::string_view what, std::size_t before);

struct Replaced {
    std::string text;
    std::size_t count = 0;
};
// Every match replaced, left to right, never inside what was put in.
[[nodiscard]] Replaced replaceAllMatches(std::string_view text, std::string_view what, std::string_view with);

// One line of a chapter that holds a match, as a result list shows it.
struct LineHit {
    std::size_t matchAt = 0;  // the line's first match, in the chapter's text
    std::string shown;        // the line around that match, leading blanks dropped, cut with … at either side
};
struct ChapterHits {
    std::size_t chapter = 0;  // index into the book
    std::size_t count = 0;    // every match of the chapter
    std::vector<LineHit> lines;  // at most the limit given, in order
};
struct BookChapter {
    std::string_view name, text;
};

// How a shown line is cut: this many bytes before the match at most, and this many in all.
inline constexpr std::size_t kShownBefore = 20, kShownBytes = 64;

// Lines end at LF, a CR before it dropped.
[[nodiscard]] ChapterHits findInChapter(std::string_view text, std::string_view what, std::size_t maxLines);
// The chapters that hold a match, in book order.
[[nodiscard]] std::vector<ChapterHits> findInBook(std::span<const BookChapter> book, std::string_view what,
                                                  std::size_t maxLinesPerChapter);

}  // namespace core
