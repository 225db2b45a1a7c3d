#pragma once
// 导入TXT as a whole: a file's bytes read in the encoding chosen, cut at its headings, and the chapters
// as the chapter store takes them.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/writing/import_text.hpp"

namespace core {

struct ImportPlan {
    std::u16string text;
    std::size_t badBytes = 0;  // bytes that decoded to nothing
    std::vector<FoundChapter> chapters;
    std::vector<Unstorable> unstorable;
};

[[nodiscard]] ImportPlan planImport(std::string_view bytes, TextEncoding encoding, const SplitRules& rules);

// (name, text) as stored bytes, line ends CR LF, the first line's leading spaces dropped as the editor's
// save drops them. Of what unstorable() lists, a NUL or a lone surrogate half becomes U+FFFD (the editor
// would end the text at a NUL); the rest is kept as it is.
[[nodiscard]] std::vector<std::pair<std::string, std::string>> storedChapters(const ImportPlan& plan);

// The bytes' first lines read as `encoding`, for choosing between readings: at most `lines` lines.
[[nodiscard]] std::u16string previewLines(std::string_view bytes, TextEncoding encoding, std::size_t lines);
[[nodiscard]] std::u16string_view encodingName(TextEncoding encoding);
// How one character of unstorable() is named to the author: U+0000, U+FFFD, U+D800.
[[nodiscard]] std::u16string characterCode(char32_t c);

}  // namespace core
