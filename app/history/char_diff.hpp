#pragma once
// Two versions of a chapter compared character by character, as the history window shows one against
// the other: Chinese has no spaces, so words are no unit. Positions and lengths are UTF-16 units.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace core {

enum class Change : std::uint8_t { Same, Deleted, Inserted };

struct DiffRun {
    Change change;
    std::size_t at;      // where the run's text is: in the older text for Same and Deleted, in the newer for Inserted
    std::size_t length;  // in UTF-16 units; never splits a surrogate pair
    bool operator==(const DiffRun&) const = default;
};

struct CharDiff {
    std::vector<DiffRun> runs;  // in reading order; laid end to end they spell the older text (Same+Deleted) and the newer (Same+Inserted)
    bool exact = true;          // false when the texts differed too much to compare within the effort limit: the middle then shows as one deletion and one insertion
};

// How much comparing one pair may cost, in steps of the search (a diagonal tried or a character
// matched along one). Measured on a 2.1 GHz core: two unrelated texts of 500,000 characters use it all
// in about 0.15 s, and texts that differ by up to about 10,000 characters stay within it.
inline constexpr std::uint64_t kDiffEffort = 60'000'000;

// The fewest characters deleted and inserted that turn older into newer; a surrogate pair (or a lone
// surrogate) is one character. Runs never come empty; runs of one kind are never adjacent, and where
// text is replaced its deletion comes before its insertion.
[[nodiscard]] CharDiff diffCharacters(std::u16string_view older, std::u16string_view newer);

// The index into runs of the first run of each change, in reading order; a deletion with the insertion
// that replaces it is one change.
[[nodiscard]] std::vector<std::size_t> changeStarts(const CharDiff& diff);

}  // namespace core
