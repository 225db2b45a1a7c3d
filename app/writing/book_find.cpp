#include "app/writing/book_find.hpp"

#include <algorithm>

#include "runtime/text.hpp"

namespace core {

namespace {

constexpr std::string_view kEllipsis = "\xA1\xAD";  // … in GBK

bool isLead(char c) { return static_cast<unsigned char>(c) >= 0x80; }

// Bytes of the character at i; a leading byte with nothing after it stands alone.
std::size_t charLength(std::string_view s, std::size_t i) { return rt::charLengthAt(s, i); }

// A search text ending in a leading byte without its partner would match half of a text's character.
bool endsInLoneLead(std::string_view what) {
    bool lone = false;
    for (std::size_t i = 0; i < what.size();) {
        const std::size_t n = charLength(what, i);
        lone = n == 1 && isLead(what[i]);
        i += n;
    }
    return lone;
}

// Byte search for candidates, each checked against a walk of the character boundaries that only moves
// forward, so a whole text costs one walk however many candidates it holds.
class Matcher {
public:
    Matcher(std::string_view text, std::string_view what) : text_(text), what_(what), loneEnd_(endsInLoneLead(what)) {}

    // The first match starting at or after from; npos when none.
    std::size_t next(std::size_t from) {
        if (what_.empty()) return std::string_view::npos;
        for (std::size_t pos = from;;) {
            const std::size_t c = text_.find(what_, pos);
            if (c == std::string_view::npos) return c;
            while (walk_ < c) walk_ += charLength(text_, walk_);
            if (walk_ == c && (!loneEnd_ || c + what_.size() == text_.size())) return c;
            pos = c + 1;
        }
    }

private:
    std::string_view text_, what_;
    bool loneEnd_;
    std::size_t walk_ = 0;  // a character boundary at or before every candidate still to come
};

bool isBlankAt(std::string_view s, std::size_t i) {
    return s[i] == ' ' || s[i] == '\t' || s.substr(i, 2) == "\xA1\xA1";
}

// The line [start, end) around the match at `at`, shown as a result list shows it.
std::string shownLine(std::string_view text, std::size_t start, std::size_t end, std::size_t at, std::size_t whatLength) {
    while (start < at && isBlankAt(text, start)) start += charLength(text, start);
    std::size_t from = start;
    while (from + kShownBefore < at) from += charLength(text, from);
    std::size_t to = from;
    while (to < end && to + charLength(text, to) <= from + kShownBytes) to += charLength(text, to);
    to = std::min(end, std::max(to, at + whatLength));
    std::string out;
    if (from > start) out += kEllipsis;
    out += text.substr(from, to - from);
    if (to < end) out += kEllipsis;
    return out;
}

}  // namespace

std::vector<std::size_t> findAll(std::string_view text, std::string_view what) {
    std::vector<std::size_t> out;
    Matcher m(text, what);
    for (std::size_t at = m.next(0); at != std::string_view::npos; at = m.next(at + what.size())) out.push_back(at);
    return out;
}

std::size_t countMatches(std::string_view text, std::string_view what) {
    std::size_t n = 0;
    Matcher m(text, what);
    for (std::size_t at = m.next(0); at != std::string_view::npos; at = m.next(at + what.size())) ++n;
    return n;
}

bool isMatchAt(std::string_view text, std::string_view what, std::size_t pos) {
    if (what.empty() || pos > text.size() || text.substr(pos, what.size()) != what) return false;
    return Matcher(text, what).next(pos) == pos;
}

std::optional<FindHit> findNext(std::string_view text, std::string_view what, std::size_t from) {
    from = std::min(from, text.size());
    if (const std::size_t at = Matcher(text, what).next(from); at != std::string_view::npos) return FindHit{at, false};
    const std::size_t first = Matcher(text, what).next(0);
    if (first == std::string_view::npos) return std::nullopt;
    return FindHit{first, true};
}

std::optional<FindHit> findPrevious(std::string_view text, std::string_view what, std::size_t before) {
    Matcher m(text, what);
    std::size_t last = std::string_view::npos, lastBefore = std::string_view::npos;
    // Every start counts, overlapping ones too, so stepping back visits what stepping forward does.
    for (std::size_t at = m.next(0); at != std::string_view::npos; at = m.next(at + 1)) {
        if (at < before) lastBefore = at;
        last = at;
    }
    if (lastBefore != std::string_view::npos) return FindHit{lastBefore, false};
    if (last == std::string_view::npos) return std::nullopt;
    return FindHit{last, true};
}

Replaced replaceAllMatches(std::string_view text, std::string_view what, std::string_view with) {
    Replaced r;
    std::size_t copied = 0;
    Matcher m(text, what);
    for (std::size_t at = m.next(0); at != std::string_view::npos; at = m.next(at + what.size())) {
        r.text.append(text.substr(copied, at - copied));
        r.text.append(with);
        copied = at + what.size();
        ++r.count;
    }
    r.text.append(text.substr(copied));
    return r;
}

ChapterHits findInChapter(std::string_view text, std::string_view what, std::size_t maxLines) {
    ChapterHits hits;
    std::size_t lineEnd = 0;  // end of the last line listed, or counted past the limit
    bool anyLine = false;
    Matcher m(text, what);
    for (std::size_t at = m.next(0); at != std::string_view::npos; at = m.next(at + what.size())) {
        ++hits.count;
        if (anyLine && at < lineEnd) continue;
        // LF is below every trailing byte, so it always ends a line.
        const std::size_t lf = text.rfind('\n', at);
        const std::size_t start = lf == std::string_view::npos ? 0 : lf + 1;
        std::size_t end = text.find('\n', at);
        lineEnd = end == std::string_view::npos ? text.size() : end;
        anyLine = true;
        if (hits.lines.size() >= maxLines) continue;
        end = lineEnd;
        if (end > start && text[end - 1] == '\r') --end;
        hits.lines.push_back({at, shownLine(text, start, std::max(end, std::min(lineEnd, at + what.size())), at, what.size())});
    }
    return hits;
}

std::vector<ChapterHits> findInBook(std::span<const BookChapter> book, std::string_view what, std::size_t maxLinesPerChapter) {
    std::vector<ChapterHits> out;
    for (std::size_t i = 0; i < book.size(); ++i) {
        ChapterHits h = findInChapter(book[i].text, what, maxLinesPerChapter);
        if (h.count == 0) continue;
        h.chapter = i;
        out.push_back(std::move(h));
    }
    return out;
}

}  // namespace core
