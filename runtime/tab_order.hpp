#pragma once
// The order in which the keyboard visits a window's controls: the order a reader takes them in.
#include <vector>

namespace rt {

struct TabBox {
    int x = 0, y = 0, w = 0, h = 0;  // in one coordinate space for all boxes
};

// Indices of `boxes` top to bottom, left to right: the boxes are split into bands that no box crosses
// (rows first, then columns within a row, recursively), so a column of fields beside another column is
// read down before the next; boxes that can be split no further are read by their top, then their left.
// Overlaps of a few pixels do not join two bands: designs place neighbours edge to edge.
[[nodiscard]] std::vector<int> readingOrder(const std::vector<TabBox>& boxes);

}  // namespace rt
