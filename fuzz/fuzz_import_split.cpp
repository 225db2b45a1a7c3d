// 导入TXT from any bytes: detected, decoded and split with the built-in headings and with a pattern of the
// author's, volumes both ways. The first byte says how many of the next bytes are that pattern (UTF-8;
// none: the built-in rules); the rest is the file. Chapters must come in the text's order, inside it,
// each named in one line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/writing/import_text.hpp"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

void split(std::u16string_view text, const core::SplitRules& rules) {
    const auto chapters = core::splitChapters(text, rules);
    for (std::size_t i = 0; i < chapters.size(); ++i) {
        const core::FoundChapter& c = chapters[i];
        check(c.headingBegin <= c.textBegin && c.textBegin <= c.textEnd && c.textEnd <= text.size());
        if (i > 0) check(chapters[i - 1].headingBegin < c.headingBegin && chapters[i - 1].textEnd <= c.headingBegin);
        check(!c.name.empty() && c.name.find_first_of(u"\r\n") == std::u16string::npos);
        const std::u16string body = core::chapterText(text, c);
        for (std::size_t k = 0; k < body.size(); ++k) {
            if (body[k] == u'\r') check(k + 1 < body.size() && body[k + 1] == u'\n');
            if (body[k] == u'\n') check(k > 0 && body[k - 1] == u'\r');
        }
    }
    std::size_t line = 0;
    for (const core::Unstorable& u : core::unstorable(text, chapters)) {
        check(u.line >= 1 && u.line >= line && (chapters.empty() || u.chapter < chapters.size()));
        line = u.line;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const std::size_t patternBytes = std::min<std::size_t>(data[0] % 32, size - 1);
    const std::u16string pattern = core::decodeText(all.substr(1, patternBytes), core::TextEncoding::Utf8);
    const std::string_view bytes = all.substr(1 + patternBytes);

    const core::EncodingGuess guess = core::detectEncoding(bytes);
    check(!guess.candidates.empty() && guess.candidates[0] == guess.encoding);
    std::size_t bad = 0;
    const std::u16string text = core::decodeText(bytes, guess.encoding, &bad);
    check(bad <= bytes.size() && text.size() <= bytes.size());

    for (const bool volumeAsChapter : {false, true}) {
        split(text, core::SplitRules{volumeAsChapter, {}});
        split(text, core::SplitRules{volumeAsChapter, pattern});
    }
    return 0;
}
