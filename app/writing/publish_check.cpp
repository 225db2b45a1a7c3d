/*
 * Checks a chapter before it is published and reports each finding as a CheckHit: listed sensitive
 * words and typos, unpaired quotes and brackets, half-width marks among Chinese, doubled function
 * words and over-long paragraphs. Listed words are found by WordMatcher, an Aho–Corasick automaton
 * over folded UTF-16 units, built once from the word lists and shared by every scan; the other
 * checks run paragraph by paragraph, a paragraph being one line. checkChapter gathers every hit
 * and sorts them by position, kind, length and word, and shownLine and kindText turn a hit into
 * the text the list shows. readListFile, sensitiveTerms and typoPairs read the word list files,
 * which newSensitiveListFile and newTypoListFile start off.
 */
#include "app/writing/publish_check.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <unordered_map>

#include "app/writing/import_text.hpp"

namespace core {

namespace {

// What a UTF-16 unit is to the matcher and the checks. kSeparator and kLatin are of the folded unit, so
// ＳＢ and sb, or ＊ and *, are alike.
enum : std::uint8_t { kSeparator = 1, kLatin = 2, kBlank = 4, kLineEnd = 8 };

// One entry per UTF-16 unit: two 64K tables of about 192 KiB in all, which is why classes() holds
// them on the heap.
struct Classes {
    std::array<char16_t, 0x10000> fold;
    std::array<std::uint8_t, 0x10000> flags;
};

// Full-width ASCII moves down by 0xFEE0 before the case fold, so full-width capitals are
// lowercased too: Ｓ (0xFF33) becomes S (0x53) and then s (0x73). Latin-1 capitals À to Þ, but not
// ×, get their small forms.
char16_t foldUnit(char32_t u) {
    if (u >= 0xFF01 && u <= 0xFF5E) u -= 0xFEE0;
    else if (u == 0x3000) u = U' ';
    if ((u >= U'A' && u <= U'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7)) u += 0x20;
    return static_cast<char16_t>(u);
}

// Put between the characters of a word to get it past a filter: blanks, invisible marks, symbols.
// Sentence punctuation is no separator: "过敏，感冒" holds no 敏感.
bool separatorUnit(char16_t f) {
    // Takes the folded unit, so the full-width forms of these symbols (＊, ＿ and so on) already
    // arrive as their ASCII forms.
    switch (f) {
    case u' ': case u'\t': case 0xA0: case u'.': case u'*': case u'-': case u'_': case u'~': case 0xB7:
    case u'/': case u'\\': case u'|': case u'+': case u'=': case u'#': case u'@': case u'&': case u'^':
    case u'`': case 0xAD: case 0x2022: case 0x2027: case 0x202F: case 0x205F: case 0x2060: case 0x30FB:
    case 0xFEFF: case 0xFF65: case 0xFFE3:
        return true;
    default:
        // 0x2000 to 0x200D covers the typographic spaces and the zero-width space, non-joiner and
        // joiner.
        return (f >= 0x2000 && f <= 0x200D);  // the typographic spaces and zero-width marks
    }
}

// Only small letters are tested because the unit is already folded; ß through the Latin Extended
// letters count as word letters, ÷ does not.
bool latinUnit(char16_t f) {
    return (f >= u'a' && f <= u'z') || (f >= u'0' && f <= u'9') || (f >= 0xDF && f <= 0x24F && f != 0xF7);
}

// Built once, on first use; a function-local static is initialised only once even when several
// threads reach it.
const Classes& classes() {
    static const std::unique_ptr<const Classes> table = [] {
        auto t = std::make_unique<Classes>();
        // The counter is char32_t: a char16_t counter would wrap from 0xFFFF to 0 and the loop
        // would never end.
        for (char32_t u = 0; u < 0x10000; ++u) {
            const char16_t f = foldUnit(u);
            t->fold[u] = f;
            std::uint8_t flags = 0;
            if (separatorUnit(f)) flags |= kSeparator;
            if (latinUnit(f)) flags |= kLatin;
            if (u == U' ' || u == U'\t' || u == 0x3000 || u == 0xA0) flags |= kBlank;
            if (u == U'\r' || u == U'\n') flags |= kLineEnd;
            t->flags[u] = flags;
        }
        return std::unique_ptr<const Classes>(std::move(t));
    }();
    return *table;
}

bool isHighSurrogate(char16_t u) { return u >= 0xD800 && u < 0xDC00; }
bool isLowSurrogate(char16_t u) { return u >= 0xDC00 && u < 0xE000; }
bool isLineEnd(char16_t u) { return u == u'\r' || u == u'\n'; }
bool isBlank(char16_t u) { return u == u' ' || u == u'\t' || u == 0x3000 || u == 0xA0; }

// A term as the matcher holds it: folded, its separators left out. Empty for one that can never be
// found whole: across a line end, or with half a surrogate pair.
std::u16string normalised(std::u16string_view term) {
    const Classes& c = classes();
    std::u16string out;
    for (std::size_t i = 0; i < term.size(); ++i) {
        const char16_t u = term[i];
        if (isLineEnd(u)) return {};
        // A high surrogate must have a low one right after it, and a unit followed by a low
        // surrogate must itself be high; together with the next line, any lone half of a pair
        // empties the term.
        if (isHighSurrogate(u) != (i + 1 < term.size() && isLowSurrogate(term[i + 1]))) return {};
        if (isLowSurrogate(u) && (i == 0 || !isHighSurrogate(term[i - 1]))) return {};
        // Separators are dropped, so "s b", "s.b" and "ｓ＊ｂ" all become "sb", as the text does in
        // find().
        if (c.flags[u] & kSeparator) continue;
        out.push_back(c.fold[u]);
    }
    return out;
}

// A total order over every field, so equal hits sort next to each other and the order does not
// depend on the order in which the checks found them.
bool hitBefore(const CheckHit& a, const CheckHit& b) {
    if (a.at != b.at) return a.at < b.at;
    if (a.kind != b.kind) return a.kind < b.kind;
    if (a.length != b.length) return a.length < b.length;
    return a.word < b.word;
}

}  // namespace

struct WordMatcher::Impl {
    static constexpr std::int32_t kNone = -1;
    // The trie: node 0 is the root; a node's children are edges [edgeStart[n], edgeStart[n + 1]) sorted
    // by unit, and the root's are also in a table by unit, as most steps start over from it. That table
    // comes in pages of 256 units, made only for the units the terms begin with.
    std::array<std::uint16_t, 256> rootPage{};  // 1 + index into rootPages; 0 for none
    std::vector<std::array<std::uint32_t, 256>> rootPages;
    std::vector<std::uint32_t> edgeStart;
    std::vector<char16_t> edgeUnit;
    std::vector<std::uint32_t> edgeNode;
    // fail[n] is the node of the longest proper suffix of n's term that is also in the trie;
    // outLink[n] is the nearest node along that chain with an entry, 0 for none; depth[n] is the
    // term's length in units. Node 0 never has an entry because empty keys are skipped, so 0 works
    // as "none".
    std::vector<std::uint32_t> fail, outLink, depth;
    std::vector<std::int32_t> sensitive, typo;  // the entry ending at each node
    std::vector<std::u16string> sensitiveWords;
    struct Typo {
        std::u16string wrong, right;
        // The right words (index into rights) that hold this wrong word, and where in them it stands.
        std::vector<std::pair<std::uint32_t, std::uint32_t>> heldBy;
    };
    std::vector<Typo> typos;
    std::vector<std::u16string> rights;  // normalised

    // The high byte picks the page and the low byte the entry: 敏 (0x654F) is looked up in
    // rootPage[0x65], then entry 0x4F. 0 means the root has no edge on that unit.
    [[nodiscard]] std::uint32_t rootNext(char16_t c) const {
        const std::uint16_t page = rootPage[c >> 8];
        return page == 0 ? 0 : rootPages[page - 1u][c & 0xFF];
    }

    [[nodiscard]] bool hasOutput(std::uint32_t n) const { return sensitive[n] != kNone || typo[n] != kNone; }

    // Returns 0 for no edge; that cannot be mistaken for a child, since node 0 is the root and no
    // node's child.
    [[nodiscard]] std::uint32_t child(std::uint32_t n, char16_t c) const {
        if (n == 0) return rootNext(c);
        const auto first = edgeUnit.begin() + edgeStart[n], last = edgeUnit.begin() + edgeStart[n + 1];
        const auto it = std::lower_bound(first, last, c);
        return it != last && *it == c ? edgeNode[static_cast<std::size_t>(it - edgeUnit.begin())] : 0;
    }

    // Falls back along the failure links until some suffix can take c. At the root a missing edge
    // leaves the matcher at the root.
    [[nodiscard]] std::uint32_t step(std::uint32_t n, char16_t c) const {
        for (;;) {
            if (n == 0) return rootNext(c);
            if (const std::uint32_t next = child(n, c)) return next;
            n = fail[n];
        }
    }

    // Calls found(node, end) for every term ending at each unit of s.
    template <class Found>
    void scan(std::u16string_view s, Found&& found) const {
        // The term of node o ending at unit j starts at j + 1 - depth[o].
        std::uint32_t n = 0;
        for (std::size_t j = 0; j < s.size(); ++j) {
            n = step(n, s[j]);
            for (std::uint32_t o = hasOutput(n) ? n : outLink[n]; o != 0; o = outLink[o]) found(o, j);
        }
    }

    void build(const WordLists& lists);
};

void WordMatcher::Impl::build(const WordLists& lists) {
    // Edges keyed by parent << 16 | unit; a new node takes the id depth.size(), so the three
    // per-node vectors grow in step and ids follow the order of creation.
    std::unordered_map<std::uint64_t, std::uint32_t> edges;
    std::size_t units = 0;
    for (const auto& w : lists.sensitive) units += w.size();
    for (const auto& [w, r] : lists.typos) units += w.size();
    edges.reserve(units);
    depth = {0};
    sensitive = {kNone};
    typo = {kNone};
    auto insert = [&](const std::u16string& key) {
        std::uint32_t n = 0;
        for (const char16_t c : key) {
            const auto [it, fresh] = edges.try_emplace(std::uint64_t{n} << 16 | c, static_cast<std::uint32_t>(depth.size()));
            if (fresh) {
                depth.push_back(depth[n] + 1);
                sensitive.push_back(kNone);
                typo.push_back(kNone);
            }
            n = it->second;
        }
        return n;
    };
    for (const std::u16string& word : lists.sensitive) {
        const std::u16string key = normalised(word);
        if (key.empty()) continue;
        const std::uint32_t n = insert(key);
        // Spellings that fold to the same key share one node; the first one listed is the word
        // reported.
        if (sensitive[n] != kNone) continue;  // the same term spelled another way: one report is enough
        sensitive[n] = static_cast<std::int32_t>(sensitiveWords.size());
        sensitiveWords.push_back(word);
    }
    for (const auto& [wrong, right] : lists.typos) {
        std::u16string key = normalised(wrong), rightKey = normalised(right);
        if (key.empty() || rightKey.empty() || key == rightKey) continue;
        // Every pair's right word joins rights, even when its wrong word repeats an earlier one,
        // so it still shields that wrong word wherever it occurs.
        rights.push_back(std::move(rightKey));
        const std::uint32_t n = insert(key);
        if (typo[n] != kNone) continue;
        typo[n] = static_cast<std::int32_t>(typos.size());
        typos.push_back({wrong, right, {}});
    }

    // The edges by node and unit, for the binary search of each step.
    const std::size_t nodes = depth.size();
    std::vector<std::pair<std::uint64_t, std::uint32_t>> sorted(edges.begin(), edges.end());
    edges = {};
    // Sorting the keys groups edges by parent and, within a parent, by unit, which is the order
    // child() binary-searches.
    std::sort(sorted.begin(), sorted.end());
    edgeStart.assign(nodes + 1, 0);
    edgeUnit.reserve(sorted.size());
    edgeNode.reserve(sorted.size());
    for (const auto& [k, child] : sorted) {
        ++edgeStart[(k >> 16) + 1];
        edgeUnit.push_back(static_cast<char16_t>(k & 0xFFFF));
        edgeNode.push_back(child);
        if ((k >> 16) == 0) {
            // A root edge also goes into the page of its unit's high byte; a page is made the
            // first time a unit with that high byte starts a term, and rootPage holds its index
            // plus one.
            std::uint16_t& page = rootPage[(k >> 8) & 0xFF];
            if (page == 0) {
                rootPages.emplace_back();
                rootPages.back().fill(0);
                page = static_cast<std::uint16_t>(rootPages.size());
            }
            rootPages[page - 1u][k & 0xFF] = child;
        }
    }
    // Prefix sums turn the counts into ranges: if node 0 has 3 edges and node 1 has 2, the counts
    // [0,3,2] become [0,3,5], so node 1's edges are [3,5).
    for (std::size_t n = 0; n < nodes; ++n) edgeStart[n + 1] += edgeStart[n];

    // Failure links breadth first, so a node's shorter suffixes are linked before it.
    fail.assign(nodes, 0);
    outLink.assign(nodes, 0);
    std::vector<std::uint32_t> queue;
    queue.reserve(nodes);
    queue.push_back(0);
    for (std::size_t q = 0; q < queue.size(); ++q) {
        const std::uint32_t n = queue[q];
        for (std::uint32_t e = edgeStart[n]; e < edgeStart[n + 1]; ++e) {
            const std::uint32_t v = edgeNode[e];
            // The root's children fail to the root; every other node steps from its parent's fail
            // on the same unit. That node is shallower, so breadth-first order has already set it.
            const std::uint32_t f = n == 0 ? 0 : step(fail[n], edgeUnit[e]);
            fail[v] = f;
            // outLink skips nodes with no entry, so scan() reaches only nodes with something to
            // report.
            outLink[v] = hasOutput(f) ? f : outLink[f];
            queue.push_back(v);
        }
    }

    // Which right words hold which wrong words, found by the automaton itself: no pair of lists compared.
    for (std::uint32_t r = 0; r < rights.size(); ++r) {
        scan(rights[r], [&](std::uint32_t o, std::size_t end) {
            if (typo[o] == kNone) return;
            auto& held = typos[static_cast<std::size_t>(typo[o])].heldBy;
            const std::pair<std::uint32_t, std::uint32_t> at{r, static_cast<std::uint32_t>(end + 1 - depth[o])};
            if (std::find(held.begin(), held.end(), at) == held.end()) held.push_back(at);
        });
    }
}

WordMatcher::WordMatcher() = default;

// A matcher with nothing to find drops its Impl, so empty() is true and find() returns at once.
WordMatcher::WordMatcher(const WordLists& lists) : impl_(new Impl) {
    impl_->build(lists);
    if (impl_->sensitiveWords.empty() && impl_->typos.empty()) {
        delete impl_;
        impl_ = nullptr;
    }
}

WordMatcher::~WordMatcher() { delete impl_; }
WordMatcher::WordMatcher(WordMatcher&& o) noexcept : impl_(o.impl_) { o.impl_ = nullptr; }
// The old Impl goes to o and is freed by o's destructor.
WordMatcher& WordMatcher::operator=(WordMatcher&& o) noexcept {
    std::swap(impl_, o.impl_);
    return *this;
}

bool WordMatcher::empty() const { return impl_ == nullptr; }

void WordMatcher::find(std::u16string_view text, std::vector<CheckHit>& out) const {
    if (!impl_) return;
    const Impl& m = *impl_;
    const Classes& c = classes();
    // The text as the terms are held: folded, separators left out, each unit remembering where it stood.
    std::u16string s;
    std::vector<std::uint32_t> pos;
    s.reserve(text.size());
    pos.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        if (c.flags[u] & kSeparator) continue;
        s.push_back(c.fold[u]);
        pos.push_back(static_cast<std::uint32_t>(i));
    }
    const std::size_t first = out.size();
    m.scan(s, [&](std::uint32_t o, std::size_t j) {
        // at is the text index of the first kept unit, end one past the last: in "s b", s is "sb",
        // pos is {0,2}, and the hit is at 0 with length 3. Separators inside a hit count in its
        // length; those around it do not.
        const std::size_t start = j + 1 - m.depth[o];
        const std::size_t at = pos[start], end = pos[j] + 1;
        // A Latin word or number is only found whole: "sb" is not in "sbx" or "asb".
        if ((c.flags[s[start]] & kLatin) && at > 0 && (c.flags[text[at - 1]] & kLatin)) return;
        if ((c.flags[s[j]] & kLatin) && end < text.size() && (c.flags[text[end]] & kLatin)) return;
        if (const std::int32_t e = m.sensitive[o]; e != Impl::kNone) {
            out.push_back({at, end - at, HitKind::Sensitive, m.sensitiveWords[static_cast<std::size_t>(e)], {}});
        }
        if (const std::int32_t e = m.typo[o]; e != Impl::kNone) {
            const Impl::Typo& t = m.typos[static_cast<std::size_t>(e)];
            for (const auto& [r, k] : t.heldBy) {
                const std::u16string& right = m.rights[r];
                // The typo is not reported when the folded text, k units before it, spells a right
                // word that holds it. The return leaves the callback only after any sensitive hit
                // at this node has been pushed.
                if (start >= k && start - k + right.size() <= s.size() &&
                    std::u16string_view(s).substr(start - k, right.size()) == right)
                    return;
            }
            out.push_back({at, end - at, HitKind::Typo, t.wrong, t.right});
        }
    });
    // Only the hits added by this call are sorted; earlier entries of out are left in place.
    std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(), hitBefore);
}

namespace {

// A surrogate without its partner is returned as it stands.
char32_t codePointAt(std::u16string_view t, std::size_t i) {
    const char16_t u = t[i];
    if (isHighSurrogate(u) && i + 1 < t.size() && isLowSurrogate(t[i + 1]))
        return 0x10000 + ((char32_t{u} - 0xD800) << 10) + (char32_t{t[i + 1]} - 0xDC00);
    return u;
}

// The character that ends just before i, or 0 at the start.
char32_t codePointBefore(std::u16string_view t, std::size_t i) {
    if (i == 0) return 0;
    if (isLowSurrogate(t[i - 1]) && i >= 2 && isHighSurrogate(t[i - 2])) return codePointAt(t, i - 2);
    return t[i - 1];
}

// The unified ideographs, Extension A, compatibility ideographs, planes 2 and 3, and 〇.
bool isHan(char32_t c) {
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0x20000 && c <= 0x3FFFF) || c == 0x3007;
}

// 〇 is left out here because isHan counts it as a character.
bool isChinesePunctuation(char32_t c) {
    return (c >= 0x3001 && c <= 0x303F && c != 0x3007) || (c >= 0xFF01 && c <= 0xFF0F) || (c >= 0xFF1A && c <= 0xFF20) ||
           (c >= 0xFF3B && c <= 0xFF40) || (c >= 0xFF5B && c <= 0xFF65) || (c >= 0x2010 && c <= 0x2027) || c == 0xB7;
}

bool isAsciiLetter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }

// Quotes and brackets that open and close within a paragraph.
struct Pair {
    char16_t open, close;
};
constexpr Pair kPairs[] = {{u'“', u'”'}, {u'‘', u'’'}, {u'「', u'」'}, {u'『', u'』'},
                           {u'（', u'）'}, {u'《', u'》'}, {u'【', u'】'}};
constexpr std::size_t kPairCount = std::size(kPairs);

// The open stacks are passed in so their storage is reused from one paragraph to the next. Each
// kind of pair has its own stack, so "（“）”" is not reported: each kind pairs up on its own.
void unpairedMarks(std::u16string_view text, std::size_t from, std::size_t to, std::vector<CheckHit>& out,
                   std::array<std::vector<std::size_t>, kPairCount>& open) {
    for (auto& o : open) o.clear();
    for (std::size_t i = from; i < to; ++i) {
        const char16_t u = text[i];
        for (std::size_t p = 0; p < kPairCount; ++p) {
            if (u == kPairs[p].open) {
                open[p].push_back(i);
            } else if (u == kPairs[p].close) {
                // An apostrophe (don’t) is the same character as the closing single quote.
                if (u == u'’' && isAsciiLetter(codePointBefore(text, i)) && i + 1 < to && isAsciiLetter(text[i + 1])) break;
                // A close with nothing open is reported at once; openings still open at the
                // paragraph's end are reported after the loop.
                if (!open[p].empty()) open[p].pop_back();
                else out.push_back({i, 1, HitKind::Unpaired, std::u16string(1, u), {}});
            } else {
                continue;
            }
            // A unit matches at most one pair, so the search over pairs stops at the first match.
            break;
        }
    }
    for (const auto& o : open)
        for (const std::size_t i : o) out.push_back({i, 1, HitKind::Unpaired, std::u16string(1, text[i]), {}});
}

bool isHalfWidthMark(char16_t u) {
    return u == u',' || u == u'.' || u == u'!' || u == u'?' || u == u':' || u == u';';
}

// Half-width , . ! ? : ; right after a Chinese character, and before another, Chinese punctuation or the
// paragraph's end: "3.14", "Hello, world" and web addresses are left alone.
void halfWidthMarks(std::u16string_view text, std::size_t from, std::size_t to, std::vector<CheckHit>& out) {
    for (std::size_t i = from; i < to; ++i) {
        if (!isHalfWidthMark(text[i])) continue;
        std::size_t end = i + 1;
        while (end < to && isHalfWidthMark(text[end])) ++end;
        if (isHan(codePointBefore(text, i))) {
            std::size_t next = end;
            while (next < to && (text[next] == u' ' || text[next] == u'\t')) ++next;
            const char32_t after = next < to ? codePointAt(text, next) : 0;
            if (next == to || isHan(after) || isChinesePunctuation(after))
                out.push_back({i, end - i, HitKind::HalfWidth, std::u16string(text.substr(i, end - i)), {}});
        }
        // Moves past the whole run, so "!?" is not checked again from "?".
        i = end - 1;
    }
}

// A function word typed twice, unless the two belong to different words (受不了了, 为了了解, 现在在,
// 但是是) or make one (的的确确, 实实在在, 是是非非). Three or more in a row are always reported.
struct Doubled {
    char16_t c;
    std::u16string_view before;  // characters that end a word with the first
    std::u16string_view after;   // characters that begin a word with the second
    std::u16string_view phrase;  // a word holding the two, or empty
};
constexpr Doubled kDoubled[] = {
    {u'的', u"目标", u"", u"的的确确"},
    {u'了', u"不为除", u"解结却断然无如事", u"了了分明"},
    {u'是', u"但可于要就还总若只正凡倒却或便真不都也老硬像算自即实乃亦又更竟尤特偏光", u"非否", u""},
    {u'在', u"现实自存所好", u"", u""},
    {u'吗', u"", u"", u""},
    {u'呢', u"", u"", u""},
};

// Examples: in 受不了了 the unit before is 不, listed in before, so it passes. In 了了分明 the phrase holds
// 了了 at k = 0 and matches the text. In 是是是 the run is three long and is reported.
void doubledWords(std::u16string_view text, std::size_t from, std::size_t to, std::vector<CheckHit>& out) {
    for (std::size_t i = from; i + 1 < to; ++i) {
        if (text[i + 1] != text[i]) continue;
        const auto rule = std::find_if(std::begin(kDoubled), std::end(kDoubled), [&](const Doubled& d) { return d.c == text[i]; });
        if (rule == std::end(kDoubled)) continue;
        std::size_t end = i + 2;
        while (end < to && text[end] == text[i]) ++end;
        bool real = false;
        if (end - i == 2) {
            real = (i > from && rule->before.find(text[i - 1]) != std::u16string_view::npos) ||
                   (end < to && rule->after.find(text[end]) != std::u16string_view::npos);
            if (!real && !rule->phrase.empty()) {
                const std::size_t k = rule->phrase.find(std::u16string{text[i], text[i]});
                real = i >= from + k && text.substr(i - k, rule->phrase.size()) == rule->phrase;
            }
        }
        if (!real) out.push_back({i, end - i, HitKind::Doubled, std::u16string(text.substr(i, end - i)), {}});
        i = end - 1;
    }
}

}  // namespace

// from can reach text.size(), so the last paragraph is checked even without a line end. Between CR
// and LF the segment is empty and is skipped.
std::vector<CheckHit> checkChapter(std::u16string_view text, const WordMatcher& matcher, const CheckRules& rules) {
    std::vector<CheckHit> hits;
    matcher.find(text, hits);
    std::array<std::vector<std::size_t>, kPairCount> open;
    for (std::size_t from = 0; from <= text.size();) {
        std::size_t to = from;
        while (to < text.size() && !isLineEnd(text[to])) ++to;
        if (to > from) {
            unpairedMarks(text, from, to, hits, open);
            halfWidthMarks(text, from, to, hits);
            doubledWords(text, from, to, hits);
            // 0 turns the check off. Blanks are not counted and a surrogate pair counts once: with
            // longParagraph 3, "我 爱😀你" has 4 characters and is reported.
            if (rules.longParagraph != 0) {
                std::size_t characters = 0;
                for (std::size_t i = from; i < to; ++i)
                    if (!isBlank(text[i]) && !isLowSurrogate(text[i])) ++characters;
                if (characters > rules.longParagraph) hits.push_back({from, to - from, HitKind::LongParagraph, {}, {}});
            }
        }
        from = to + 1;
    }
    std::sort(hits.begin(), hits.end(), hitBefore);
    return hits;
}

// The hit's line in at most width characters, the hit within 【】 and … where the line is cut. The
// line's leading blanks are left out, and the hit is clamped to the line.
std::u16string shownLine(std::u16string_view text, const CheckHit& hit, std::size_t width) {
    if (hit.at > text.size()) return {};
    width = std::max<std::size_t>(width, 6);  // room for 【, a character, …, 】 and a … either side
    std::size_t lineStart = hit.at, lineEnd = hit.at;
    while (lineStart > 0 && !isLineEnd(text[lineStart - 1])) --lineStart;
    while (lineEnd < text.size() && !isLineEnd(text[lineEnd])) ++lineEnd;
    while (lineStart < lineEnd && isBlank(text[lineStart])) ++lineStart;
    const std::size_t hitStart = std::clamp(hit.at, lineStart, lineEnd);
    const std::size_t hitEnd = std::clamp(hit.at + std::min(hit.length, text.size() - hit.at), hitStart, lineEnd);

    // Characters, not units: a cut never splits a surrogate pair.
    auto characters = [&](std::size_t from, std::size_t to) {
        std::vector<std::size_t> starts;
        for (std::size_t i = from; i < to; ++i)
            if (!(isLowSurrogate(text[i]) && i > from && isHighSurrogate(text[i - 1]))) starts.push_back(i);
        starts.push_back(to);
        return starts;
    };
    const auto before = characters(lineStart, hitStart), inside = characters(hitStart, hitEnd), after = characters(hitEnd, lineEnd);
    const std::size_t nb = before.size() - 1, nh = inside.size() - 1, na = after.size() - 1;

    std::u16string out;
    // The +2 is for 【 and 】.
    if (nb + nh + na + 2 <= width) {
        out.append(text.substr(lineStart, hitStart - lineStart)).append(u"【");
        out.append(text.substr(hitStart, hitEnd - hitStart)).append(u"】");
        return out.append(text.substr(hitEnd, lineEnd - hitEnd));
    }
    const std::size_t leftMark = nb > 0 ? 1 : 0;
    if (nh + 2 + leftMark + (na > 0 ? 1 : 0) > width) {
        // The hit alone is too long: its start, cut.
        const std::size_t keep = width - 3 - leftMark;
        if (leftMark) out.append(u"…");
        out.append(u"【").append(text.substr(hitStart, inside[keep] - hitStart)).append(u"…】");
        return out;
    }
    // The hit kept whole, with as much on either side as fits, about half each.
    const std::size_t room0 = width - 2 - nh;
    std::size_t left = 0, right = 0, lm = nb > 0, rm = na > 0;
    for (int pass = 0; pass < 3; ++pass) {
        const std::size_t room = room0 - lm - rm;
        left = std::min(nb, (room + 1) / 2);
        right = std::min(na, room - left);
        left = std::min(nb, room - right);
        lm = left < nb;
        rm = right < na;
    }
    if (lm) out.append(u"…");
    out.append(text.substr(before[nb - left], hitStart - before[nb - left])).append(u"【");
    out.append(text.substr(hitStart, hitEnd - hitStart)).append(u"】");
    out.append(text.substr(hitEnd, after[right] - hitEnd));
    if (rm) out.append(u"…");
    return out;
}

std::u16string kindText(const CheckHit& hit) {
    switch (hit.kind) {
    case HitKind::Sensitive: return u"敏感词";
    case HitKind::Typo: return u"错别字";
    case HitKind::Unpaired:
        // Unpaired quotes and unpaired brackets share a kind and are told apart by the mark.
        return hit.word.find_first_of(u"“”‘’「」『』") != std::u16string::npos ? u"引号不成对" : u"括号不成对";
    case HitKind::HalfWidth: return u"半角标点";
    case HitKind::Doubled: return u"重复的字";
    case HitKind::LongParagraph: return u"段落过长";
    }
    return {};
}

namespace {

void trimBlanks(std::u16string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && isBlank(s[a])) ++a;
    while (b > a && isBlank(s[b - 1])) --b;
    s = s.substr(a, b - a);
}

// A note starts with # or with full-width ＃, before which only blanks may stand, as they are
// trimmed first.
bool isNote(std::u16string_view line) { return !line.empty() && (line[0] == u'#' || line[0] == u'＃'); }

}  // namespace

ListFile readListFile(std::string_view bytes) {
    ListFile file;
    const EncodingGuess guess = detectEncoding(bytes);
    std::size_t bom = 0;
    switch (guess.encoding) {
    // BOM length per encoding; it is removed only when detectEncoding found one.
    case TextEncoding::Utf8: file.encoding = ListFile::Encoding::Utf8, bom = 3; break;
    case TextEncoding::Gb18030: file.encoding = ListFile::Encoding::Gb18030, bom = 4; break;
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16Be: file.encoding = ListFile::Encoding::Utf16, bom = 2; break;
    }
    if (guess.bom) bytes.remove_prefix(bom);
    std::u16string text;
    std::vector<std::size_t> bad;  // where bytes that begin no character stood, in order
    // Bad positions are compared with indices into text.
    decodeTextInto(bytes, guess.encoding, true, text, &bad);

    std::size_t number = 0;
    auto nextBad = bad.begin();
    for (std::size_t from = 0; from < text.size();) {
        std::size_t to = from;
        while (to < text.size() && text[to] != u'\r' && text[to] != u'\n') ++to;
        // number counts every line, empty ones and notes included, so badLines gives the line
        // number as an editor shows it, counting from 1.
        ++number;
        bool ok = true;
        for (; nextBad != bad.end() && *nextBad < to; ++nextBad) ok = false;
        std::u16string line = text.substr(from, to - from);
        trimBlanks(line);
        if (!isNote(line)) {
            // A line with bytes that cannot be decoded is reported, not kept; a note is skipped
            // either way.
            if (!ok) file.badLines.push_back(number);
            else if (!line.empty()) file.lines.push_back(std::move(line));
        }
        from = to;
        // CR LF, a lone CR and a lone LF each end one line.
        if (from < text.size() && text[from] == u'\r') ++from;
        if (from < text.size() && text[from] == u'\n') ++from;
    }
    return file;
}

std::vector<std::u16string> sensitiveTerms(const ListFile& file) { return file.lines; }

// lonely receives indexes into file.lines, not line numbers, and may be null. "在坐 在座 旧写法" gives
// the pair (在坐, 在座); the third word is never read, as the loop stops at two. "a->b" gives (a, b).
// A pair whose two words are the same is dropped without a report.
std::vector<std::pair<std::u16string, std::u16string>> typoPairs(const ListFile& file, std::vector<std::size_t>* lonely) {
    std::vector<std::pair<std::u16string, std::u16string>> pairs;
    for (std::size_t n = 0; n < file.lines.size(); ++n) {
        const std::u16string_view line = file.lines[n];
        // Words parted by blanks, a tab, a comma, → or ->; a third word, if any, is the author's note.
        std::vector<std::u16string_view> words;
        for (std::size_t i = 0; i < line.size() && words.size() < 2;) {
            auto parting = [&](std::size_t k) -> std::size_t {
                const char16_t u = line[k];
                if (isBlank(u) || u == u',' || u == u'，' || u == u'→') return 1;
                return u == u'-' && k + 1 < line.size() && line[k + 1] == u'>' ? 2 : 0;
            };
            if (const std::size_t p = parting(i)) {
                i += p;
                continue;
            }
            std::size_t end = i;
            while (end < line.size() && parting(end) == 0) ++end;
            words.push_back(line.substr(i, end - i));
            i = end;
        }
        if (words.size() < 2) {
            if (lonely) lonely->push_back(n);
        } else if (words[0] != words[1]) {
            pairs.emplace_back(words[0], words[1]);
        }
    }
    return pairs;
}

// A UTF-8 BOM and CR LF lines; every line is a note, so a new file gives no terms until the author
// adds some.
std::string newSensitiveListFile() {
    return "\xEF\xBB\xBF"
           "# 敏感词表：发布检查时，正文里出现的这些词会列出来。\r\n"
           "# 每行写一个词。以 # 开头的行是说明，不算词。\r\n"
           "# 例如下面这一行（去掉开头的 # 就生效）：\r\n"
           "# 某某词\r\n";
}

std::string newTypoListFile() {
    return "\xEF\xBB\xBF"
           "# 错别字表：发布检查时，正文里出现的错字会列出来，并给出正确的写法。\r\n"
           "# 每行写一对：错的在前，对的在后，中间用空格、逗号或 → 隔开。以 # 开头的行是说明。\r\n"
           "# 例如下面这一行（去掉开头的 # 就生效）：\r\n"
           "# 在坐 在座\r\n";
}

}  // namespace core
