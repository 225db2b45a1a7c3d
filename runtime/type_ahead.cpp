/*
 * Implements type-ahead selection. TypeAhead gathers typed characters into one beginning for as
 * long as they arrive within the interval. findByBeginning matches that beginning against the item
 * texts, skipping leading blanks and folding Latin capitals, and searches round from the current
 * item.
 */
#include "runtime/type_ahead.hpp"

namespace rt {

namespace {

bool isBlank(wchar_t c) {
    return c == L' ' || c == L'\t' || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200B) || c == 0x202F ||
           c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// Latin capitals as small letters: ASCII, Latin-1, Latin Extended-A, the pinyin vowels with a caron and the
// full-width letters an input method types. Chinese has no case; other scripts are left as they are.
wchar_t small(wchar_t c) {
    // Capitals in these ranges sit 32 above their small letters, e.g. 'A' (0x41) becomes 0x61.
    if ((c >= L'A' && c <= L'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0xFF21 && c <= 0xFF3A)) return c + 32;
    const bool evenCapital = (c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177);
    const bool oddCapital = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E) || (c >= 0x1CD && c <= 0x1DC);
    // In these blocks a capital and its small letter are neighbours, the capital on the even code
    // in the first set and on the odd code in the second; e.g. 0x100 becomes 0x101 and 0x139
    // becomes 0x13A.
    if ((evenCapital && c % 2 == 0) || (oddCapital && c % 2 == 1)) return c + 1;
    if (c == 0x178) return 0xFF;
    return c;
}

bool beginsWith(const std::wstring& text, std::wstring_view beginning) {
    std::size_t at = 0;
    while (at < text.size() && isBlank(text[at])) ++at;
    // Too few characters left after the blanks means no match, and it keeps the loop below in
    // range.
    if (text.size() - at < beginning.size()) return false;
    for (std::size_t i = 0; i < beginning.size(); ++i) {
        if (small(text[at + i]) != small(beginning[i])) return false;
    }
    return true;
}

}  // namespace

bool typesAhead(wchar_t c) { return c >= 0x20 && !(c >= 0x7F && c <= 0x9F) && !isBlank(c); }

void TypeAhead::type(wchar_t c, std::uint64_t nowMs, std::uint64_t intervalMs) {
    // Resetting on an empty buffer also clears lookedFor_ for the first character of each
    // beginning.
    if (typed_.empty() || nowMs - last_ > intervalMs) reset();
    last_ = nowMs;
    typed_.push_back(c);
}

void TypeAhead::reset() {
    typed_.clear();
    lookedFor_ = false;
}

int findByBeginning(const std::vector<std::wstring>& texts, int current, std::wstring_view beginning, bool stay) {
    const int n = static_cast<int>(texts.size());
    if (n == 0 || beginning.empty()) return -1;
    // With no valid selection the search starts at 0; e.g. n = 5, current = 4 and stay false give
    // from = 5, which the modulo wraps to item 0.
    const int from = current < 0 || current >= n ? 0 : stay ? current : current + 1;
    for (int k = 0; k < n; ++k) {
        const int i = (from + k) % n;
        if (beginsWith(texts[static_cast<std::size_t>(i)], beginning)) return i;
    }
    return -1;
}

}  // namespace rt
