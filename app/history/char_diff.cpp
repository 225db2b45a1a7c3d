#include "app/history/char_diff.hpp"

#include <algorithm>
#include <limits>
#include <memory>

namespace core {

namespace {

bool isHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// A lone surrogate stays its own value, which no pair's code point (0x10000 and up) can equal.
std::vector<char32_t> codePoints(std::u16string_view s) {
    std::vector<char32_t> out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (isHigh(s[i]) && i + 1 < s.size() && isLow(s[i + 1])) {
            out.push_back(0x10000 + ((char32_t(s[i]) - 0xD800) << 10) + (char32_t(s[i + 1]) - 0xDC00));
            ++i;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

// Runs in characters as the search finds them; a stretch between two equal runs gathers its
// deletions and insertions, so that it comes out as one deletion then one insertion.
class Script {
public:
    void same(std::size_t n) {
        if (n == 0) return;
        flush();
        if (!runs_.empty() && runs_.back().change == Change::Same)
            runs_.back().length += n;
        else
            runs_.push_back({Change::Same, 0, n});
    }
    void deleted(std::size_t n) { deleted_ += n; }
    void inserted(std::size_t n) { inserted_ += n; }
    std::vector<DiffRun> finish() {
        flush();
        return std::move(runs_);
    }

private:
    void flush() {
        if (deleted_) runs_.push_back({Change::Deleted, 0, deleted_});
        if (inserted_) runs_.push_back({Change::Inserted, 0, inserted_});
        deleted_ = inserted_ = 0;
    }
    std::vector<DiffRun> runs_;
    std::size_t deleted_ = 0, inserted_ = 0;
};

// Myers' O(ND) difference in linear space: the middle snake of each part found by searching from both
// ends at once, then the two halves compared the same way. Diagonals are x - y, offset into the arrays.
class Comparer {
public:
    Comparer(const std::vector<char32_t>& a, const std::vector<char32_t>& b, Script& script)
        : a_(a.data()), b_(b.data()), script_(script),
          // Only diagonals already reached are read, so the arrays need no clearing.
          forward_(new int[a.size() + b.size() + 3]), backward_(new int[a.size() + b.size() + 3]),
          fd_(forward_.get() + b.size() + 1), bd_(backward_.get() + b.size() + 1) {}

    // False when the effort limit ran out; the script is then half made.
    bool compare(int xoff, int xlim, int yoff, int ylim) {
        int head = 0;
        while (xoff < xlim && yoff < ylim && a_[xoff] == b_[yoff]) ++xoff, ++yoff, ++head;
        script_.same(static_cast<std::size_t>(head));
        int tail = 0;
        while (xoff < xlim && yoff < ylim && a_[xlim - 1] == b_[ylim - 1]) --xlim, --ylim, ++tail;
        if (xoff == xlim) {
            script_.inserted(static_cast<std::size_t>(ylim - yoff));
        } else if (yoff == ylim) {
            script_.deleted(static_cast<std::size_t>(xlim - xoff));
        } else {
            int xmid = 0, ymid = 0;
            if (!middleSnake(xoff, xlim, yoff, ylim, xmid, ymid)) return false;
            if (!compare(xoff, xmid, yoff, ymid) || !compare(xmid, xlim, ymid, ylim)) return false;
        }
        script_.same(static_cast<std::size_t>(tail));
        return true;
    }

private:
    // A point (xmid, ymid) on a shortest path through the box, where the furthest-reaching paths from
    // both corners first overlap. The box's texts differ at both ends, so the point splits it in two
    // smaller boxes.
    bool middleSnake(int xoff, int xlim, int yoff, int ylim, int& xmid, int& ymid) {
        constexpr int kNone = -1, kPast = std::numeric_limits<int>::max();
        const char32_t* const a = a_;
        const char32_t* const b = b_;
        int* const fd = fd_;
        int* const bd = bd_;
        const int dmin = xoff - ylim, dmax = xlim - yoff;
        const int fmid = xoff - yoff, bmid = xlim - ylim;
        int fmin = fmid, fmax = fmid, bmin = bmid, bmax = bmid;
        // With an odd distance between the two middles, the paths meet in a forward step.
        const bool odd = ((fmid - bmid) & 1) != 0;
        fd[fmid] = xoff;
        bd[bmid] = xlim;
        std::uint64_t effort = effort_;
        for (;;) {
            if (fmin > dmin) fd[--fmin - 1] = kNone; else ++fmin;
            if (fmax < dmax) fd[++fmax + 1] = kNone; else --fmax;
            effort += static_cast<std::uint64_t>(fmax - fmin) / 2 + 1;
            for (int d = fmax; d >= fmin; d -= 2) {
                const int lo = fd[d - 1], hi = fd[d + 1];
                const int x0 = lo < hi ? hi : lo + 1;
                int x = x0, y = x0 - d;
                while (x < xlim && y < ylim && a[x] == b[y]) ++x, ++y;
                effort += static_cast<std::uint64_t>(x - x0);
                fd[d] = x;
                if (odd && bmin <= d && d <= bmax && bd[d] <= x) {
                    xmid = x, ymid = y;
                    effort_ = effort;
                    return true;
                }
            }
            if (bmin > dmin) bd[--bmin - 1] = kPast; else ++bmin;
            if (bmax < dmax) bd[++bmax + 1] = kPast; else --bmax;
            effort += static_cast<std::uint64_t>(bmax - bmin) / 2 + 1;
            for (int d = bmax; d >= bmin; d -= 2) {
                const int lo = bd[d - 1], hi = bd[d + 1];
                const int x0 = lo < hi ? lo : hi - 1;
                int x = x0, y = x0 - d;
                while (xoff < x && yoff < y && a[x - 1] == b[y - 1]) --x, --y;
                effort += static_cast<std::uint64_t>(x0 - x);
                bd[d] = x;
                if (!odd && fmin <= d && d <= fmax && x <= fd[d]) {
                    xmid = x, ymid = y;
                    effort_ = effort;
                    return true;
                }
            }
            if (effort > kDiffEffort) return false;
        }
    }

    const char32_t* a_;
    const char32_t* b_;
    Script& script_;
    std::unique_ptr<int[]> forward_, backward_;
    int* fd_;  // furthest x reached on each diagonal, from the top left and from the bottom right
    int* bd_;
    std::uint64_t effort_ = 0;  // steps of the search so far, over all boxes
};

// UTF-16 units of the next n characters of s from pos.
std::size_t unitsOf(const std::vector<char32_t>& s, std::size_t& pos, std::size_t n) {
    std::size_t units = 0;
    for (const std::size_t end = pos + n; pos < end; ++pos) units += s[pos] > 0xFFFF ? 2 : 1;
    return units;
}

}  // namespace

CharDiff diffCharacters(std::u16string_view older, std::u16string_view newer) {
    // The common ends are compared by units, then pulled back so as not to end inside a pair: a unit
    // other than a high surrogate always ends a character, one other than a low surrogate starts one.
    std::size_t head = 0;
    const std::size_t shorter = std::min(older.size(), newer.size());
    while (head < shorter && older[head] == newer[head]) ++head;
    if (head > 0 && isHigh(older[head - 1])) --head;
    std::size_t tail = 0;
    while (tail < shorter - head && older[older.size() - 1 - tail] == newer[newer.size() - 1 - tail]) ++tail;
    if (tail > 0 && isLow(older[older.size() - tail])) --tail;

    const std::u16string_view oldMiddle = older.substr(head, older.size() - head - tail);
    const std::u16string_view newMiddle = newer.substr(head, newer.size() - head - tail);
    CharDiff out;
    // The common ends join the middle's first and last runs when those are equal text too.
    auto keep = [&](Change change, std::size_t at, std::size_t length) {
        if (length == 0) return;
        if (!out.runs.empty() && out.runs.back().change == change)
            out.runs.back().length += length;
        else
            out.runs.push_back({change, at, length});
    };
    keep(Change::Same, 0, head);

    bool found = false;
    // Past this the positions would not fit the search's ints; such texts are far beyond the effort.
    constexpr std::size_t kMostUnits = std::numeric_limits<int>::max() / 2 - 2;
    if (oldMiddle.size() + newMiddle.size() <= kMostUnits) {
        const auto a = codePoints(oldMiddle), b = codePoints(newMiddle);
        Script script;
        Comparer comparer(a, b, script);
        found = comparer.compare(0, static_cast<int>(a.size()), 0, static_cast<int>(b.size()));
        if (found) {
            std::size_t ai = 0, bi = 0, oldAt = head, newAt = head;
            for (const DiffRun& r : script.finish()) {
                if (r.change == Change::Inserted) {
                    const std::size_t n = unitsOf(b, bi, r.length);
                    keep(r.change, newAt, n);
                    newAt += n;
                } else {
                    const std::size_t n = unitsOf(a, ai, r.length);
                    keep(r.change, oldAt, n);
                    oldAt += n;
                    if (r.change == Change::Same) {
                        bi += r.length;
                        newAt += n;
                    }
                }
            }
        }
    }
    if (!found) {
        out.exact = false;
        keep(Change::Deleted, head, oldMiddle.size());
        keep(Change::Inserted, head, newMiddle.size());
    }
    keep(Change::Same, older.size() - tail, tail);
    return out;
}

std::vector<std::size_t> changeStarts(const CharDiff& diff) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < diff.runs.size(); ++i)
        if (diff.runs[i].change != Change::Same && (i == 0 || diff.runs[i - 1].change == Change::Same)) out.push_back(i);
    return out;
}

}  // namespace core
