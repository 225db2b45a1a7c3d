// A word list file as an author's editor, another program or a damaged disk may leave it: read in whatever
// charset it seems to be, taken as terms and as pairs, and matched against chapters. Whatever the bytes,
// every hit lies within its chapter on one line, and the shown line keeps to its width.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/writing/publish_check.hpp"

namespace {

bool blank(char16_t u) { return u == u' ' || u == u'\t' || u == 0x3000 || u == 0xA0; }
bool han(char16_t u) { return u >= 0x4E00 && u <= 0x9FFF; }

std::size_t characters(std::u16string_view s) {
    std::size_t n = 0;
    for (const char16_t u : s) n += u < 0xDC00 || u >= 0xE000;
    return n;
}

void checkHits(std::u16string_view text, const std::vector<core::CheckHit>& hits) {
    for (std::size_t i = 0; i < hits.size(); ++i) {
        const core::CheckHit& h = hits[i];
        if (h.length == 0 || h.at > text.size() || h.length > text.size() - h.at) __builtin_trap();
        if (text.substr(h.at, h.length).find_first_of(u"\r\n") != std::u16string_view::npos) __builtin_trap();
        if (i > 0 && hits[i - 1].at > h.at) __builtin_trap();
        const std::u16string shown = core::shownLine(text, h, 20);
        if (characters(shown) > 20 || shown.find(u'【') == std::u16string::npos || shown.find(u'】') == std::u16string::npos)
            __builtin_trap();
        if (core::kindText(h).empty()) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const core::ListFile file = core::readListFile(bytes);
    for (const std::u16string& line : file.lines) {
        if (line.empty() || blank(line.front()) || blank(line.back()) || line.front() == u'#') __builtin_trap();
        if (line.find_first_of(u"\r\n") != std::u16string::npos) __builtin_trap();
    }
    for (std::size_t i = 0; i < file.badLines.size(); ++i)
        if (file.badLines[i] == 0 || (i > 0 && file.badLines[i - 1] >= file.badLines[i])) __builtin_trap();

    std::vector<std::size_t> lonely;
    const core::WordLists lists{.sensitive = core::sensitiveTerms(file), .typos = core::typoPairs(file, &lonely)};
    for (const std::size_t n : lonely)
        if (n >= file.lines.size()) __builtin_trap();
    const core::WordMatcher matcher(lists);

    // The bytes as a chapter in UTF-16, and the list's own lines as one, where its terms stand.
    std::u16string wide;
    for (std::size_t i = 0; i + 1 < size; i += 2) wide.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    std::u16string joined;
    std::vector<std::size_t> starts;
    for (const std::u16string& line : file.lines) {
        starts.push_back(joined.size());
        joined += line;
        joined += u"\r\n";
    }
    const core::CheckRules rules{.longParagraph = 8};
    checkHits(wide, core::checkChapter(wide, matcher, rules));
    const std::vector<core::CheckHit> hits = core::checkChapter(joined, matcher, rules);
    checkHits(joined, hits);
    // A term of Chinese characters only is found where its line stands.
    for (std::size_t n = 0; n < file.lines.size(); ++n) {
        const std::u16string& line = file.lines[n];
        bool plain = true;
        for (const char16_t u : line) plain = plain && han(u);
        if (!plain) continue;
        bool seen = false;
        for (const core::CheckHit& h : hits)
            seen = seen || (h.kind == core::HitKind::Sensitive && h.at == starts[n] && h.length == line.size());
        if (!seen) __builtin_trap();
    }
    return 0;
}
