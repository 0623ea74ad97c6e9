#pragma once
// Small text and box helpers shared by OCR item building and grouping.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "records/records.h"

namespace qvo {

using Box = std::array<int, 4>;  // x1, y1, x2, y2

// Bounds of a polygon, each coordinate truncated toward zero.
Box poly_to_box(const std::vector<std::array<float, 2>>& polygon);

// Smallest x1/y1 and largest x2/y2 of the boxes; all zero for none.
Box union_boxes(const std::vector<Box>& boxes);

// False when the score is below `min_score` or the text normalises to nothing.
bool is_valid_text(std::string_view text, double score, double min_score);

}  // namespace qvo
