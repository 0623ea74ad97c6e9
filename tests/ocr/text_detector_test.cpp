#include <gtest/gtest.h>

#include <algorithm>

#include "ocr/db_text_detector.h"

namespace qvo {
namespace {

// A box of 40 x 12 pixels whose top-left corner is (x, y).
Polygon box_at(float x, float y) { return {{x, y}, {x + 40, y}, {x + 40, y + 12}, {x, y + 12}}; }

std::vector<std::array<float, 2>> corners(const std::vector<Polygon>& boxes) {
    std::vector<std::array<float, 2>> out;
    for (const auto& b : boxes) out.push_back(b[0]);
    return out;
}

// Every arrival order of the boxes gives the same reading order.
void expect_reading_order(const std::vector<std::array<float, 2>>& expected) {
    std::vector<std::size_t> order(expected.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    do {
        std::vector<Polygon> boxes;
        for (std::size_t i : order) boxes.push_back(box_at(expected[i][0], expected[i][1]));
        sort_into_reading_order(boxes);
        EXPECT_EQ(corners(boxes), expected) << "arrival order starting with box " << order[0];
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST(ReadingOrder, LinesTopToBottomAndLeftToRightWithinALine) {
    // Two lines whose boxes' tops wander by a few pixels, and a third line below.
    expect_reading_order({{300, 104}, {420, 100}, {540, 107}, {300, 140}, {420, 136}, {300, 180}});
}

TEST(ReadingOrder, TopsSteppingDownByLessThanALineDoNotDependOnArrival) {
    // Tops 0, 9 and 18: each is within a line's reach of the next, the first and last are not.
    // A line takes the boxes near its topmost one, so the box at 18 starts the next line.
    expect_reading_order({{50, 9}, {100, 0}, {0, 18}});
}

}  // namespace
}  // namespace qvo
