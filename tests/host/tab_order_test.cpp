#include "runtime/tab_order.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Named {
    std::string name;
    rt::TabBox box;
};

std::vector<std::string> orderOf(const std::vector<Named>& items) {
    std::vector<rt::TabBox> boxes;
    for (const Named& n : items) boxes.push_back(n.box);
    std::vector<std::string> out;
    for (int i : rt::readingOrder(boxes)) out.push_back(items[static_cast<std::size_t>(i)].name);
    return out;
}

struct Case {
    const char* what;
    std::vector<Named> items;
    std::vector<std::string> expected;
};

class ReadingOrder : public ::testing::TestWithParam<Case> {};

TEST_P(ReadingOrder, VisitsAsAReaderDoes) {
    const Case& c = GetParam();
    EXPECT_EQ(orderOf(c.items), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ReadingOrder,
    ::testing::Values(
        Case{"nothing", {}, {}},
        // Buttons of one row whose tops wander by a few pixels are still read left to right.
        Case{"a row with uneven tops",
             {{"help", {748, 23, 65, 65}}, {"outline", {240, 20, 65, 65}}, {"write", {71, 21, 65, 65}},
              {"search", {578, 24, 65, 65}}, {"music", {409, 22, 65, 65}}},
             {"write", "outline", "music", "search", "help"}},
        // A column of fields beside a framed group: the column is read down before the group, and the
        // button below both comes last, although the group's top is above the first field's.
        Case{"two columns and a foot",
             {{"export", {714, 426, 144, 32}}, {"group", {474, 41, 400, 380}}, {"name", {78, 48, 124, 24}},
              {"kind", {79, 84, 123, 24}}, {"place", {77, 181, 373, 120}}, {"summary", {76, 315, 374, 109}}},
             {"name", "kind", "place", "summary", "group", "export"}},
        // Neighbours that share an edge of a few pixels stay apart: the caption row above the navigation row.
        Case{"edge to edge rows",
             {{"nav", {71, 20, 65, 65}}, {"close", {845, 2, 40, 20}}, {"tray", {756, 2, 40, 20}},
              {"nav2", {748, 23, 65, 65}}},
             {"tray", "close", "nav", "nav2"}},
        // A button lying within a larger box cannot be split off: top first, then left.
        Case{"a box within a box",
             {{"link", {201, 135, 96, 16}}, {"text", {6, 16, 488, 387}}},
             {"text", "link"}},
        // The writing window: caption buttons, then the left column, the editor, the settings column.
        Case{"writing window",
             {{"editor", {128, 35, 496, 327}}, {"min", {716, 2, 40, 20}}, {"close", {761, 2, 40, 20}},
              {"name", {3, 33, 109, 24}}, {"new", {6, 62, 50, 24}}, {"delete", {63, 62, 53, 24}},
              {"list", {4, 88, 111, 280}}, {"settings", {632, 40, 152, 216}}},
             {"min", "close", "name", "new", "delete", "list", "editor", "settings"}}));

}  // namespace
