#pragma once
// What the history windows show, worked out without windows: the rows of versions and of deleted
// chapters, and two versions compared as runs of the rich text control. Texts are stored bytes (GBK).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/history/history_store.hpp"
#include "runtime/styled_text.hpp"

namespace core {

// Local seconds as 2026-12-13 14:05.
[[nodiscard]] std::string versionTimeText(std::int64_t localSeconds);
// +120, −35, or 0.
[[nodiscard]] std::string countChangeText(std::int64_t change);

// One row a version, newest first, tab-separated: time, why, name, 字数, and the change in 字数 from the
// version before it (empty for the oldest). The name is the author's label, else the chapter's name
// then where it differs from `currentName`, else empty.
[[nodiscard]] std::vector<std::string> versionRows(const std::vector<VersionInfo>& versions, std::string_view currentName);
// name, deleted at, 字数.
[[nodiscard]] std::vector<std::string> deletedRows(const std::vector<DeletedChapter>& chapters);

// Two texts as the comparison shows them: older's text where it differs struck through, newer's
// underlined, the rest plain. Line breaks are one '\n' each, as the control counts them.
struct Comparison {
    std::u16string text;
    std::vector<rt::TextRun> runs;
    std::vector<std::size_t> changeAt;  // where each change starts in text, in reading order
    std::vector<std::size_t> changeEnd; // and where it ends: a deletion with its insertion is one change
    int inserted = 0, deleted = 0;      // runs of each kind; a replacement is one of each
    bool exact = true;                  // false when the texts were too far apart to compare closely
};
[[nodiscard]] Comparison compareTexts(std::string_view older, std::string_view newer);
// 插入 12 处，删除 3 处 / 与当前内容相同 / 与上一版本相同, with a note when not exact.
[[nodiscard]] std::string comparisonSummary(const Comparison& c, bool againstCurrent);

// The next change start after `at` (forward) or before it; -1 when there is none.
[[nodiscard]] std::ptrdiff_t nextChange(const std::vector<std::size_t>& changeAt, std::ptrdiff_t at, bool forward);

}  // namespace core
