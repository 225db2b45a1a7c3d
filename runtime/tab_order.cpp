/*
 * Orders boxes for keyboard visiting by splitting them recursively into bands. bands groups box
 * indices along one axis by where each starts and how far the group reaches, and order tries a row
 * split, then a column split, recursing into every band in turn. When neither axis splits the
 * group, it is sorted by top, then left. readingOrder starts this with every index and collects
 * the result in one vector.
 */
#include "runtime/tab_order.hpp"

#include <algorithm>

namespace rt {

namespace {

constexpr int kTouch = 4;  // design pixels two neighbours may share

// Splits ids into bands along one axis (rows when `rows`, else columns); one band when nothing splits.
std::vector<std::vector<int>> bands(const std::vector<TabBox>& boxes, std::vector<int> ids, bool rows) {
    // Negative widths and heights count as zero, so such a box ends where it starts.
    auto start = [&](int i) { return rows ? boxes[static_cast<std::size_t>(i)].y : boxes[static_cast<std::size_t>(i)].x; };
    auto end = [&](int i) {
        const TabBox& b = boxes[static_cast<std::size_t>(i)];
        return rows ? b.y + std::max(b.h, 0) : b.x + std::max(b.w, 0);
    };
    // Stable, so boxes that start at the same place keep their index order.
    std::stable_sort(ids.begin(), ids.end(), [&](int a, int b) { return start(a) < start(b); });
    std::vector<std::vector<int>> out;
    int reach = 0;
    for (int i : ids) {
        // A box opens a new band if it starts past the group's reach less kTouch: with reach 20, a
        // box at 18 starts a band (18 > 16), one at 15 joins.
        if (out.empty() || start(i) > reach - kTouch) {
            out.push_back({i});
            reach = end(i);
        } else {
            out.back().push_back(i);
            reach = std::max(reach, end(i));
        }
    }
    return out;
}

// Appends ids to out in reading order; every band is smaller than ids, so the recursion ends.
void order(const std::vector<TabBox>& boxes, std::vector<int> ids, std::vector<int>& out) {
    if (ids.size() <= 1) {
        out.insert(out.end(), ids.begin(), ids.end());
        return;
    }
    // Rows are tried first, so columns are only split inside a single row band.
    for (bool rows : {true, false}) {
        auto split = bands(boxes, ids, rows);
        if (split.size() > 1) {
            for (auto& band : split) order(boxes, std::move(band), out);
            return;
        }
    }
    // Fallback for boxes that overlap on both axes: top first, then left, ties in index order.
    std::stable_sort(ids.begin(), ids.end(), [&](int a, int b) {
        const TabBox& p = boxes[static_cast<std::size_t>(a)];
        const TabBox& q = boxes[static_cast<std::size_t>(b)];
        return p.y != q.y ? p.y < q.y : p.x < q.x;
    });
    out.insert(out.end(), ids.begin(), ids.end());
}

}  // namespace

std::vector<int> readingOrder(const std::vector<TabBox>& boxes) {
    std::vector<int> ids(boxes.size());
    for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = static_cast<int>(i);
    std::vector<int> out;
    out.reserve(ids.size());
    order(boxes, std::move(ids), out);
    return out;
}

}  // namespace rt
