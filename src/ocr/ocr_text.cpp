/*
 * Reduces detector polygons to integer boxes, merges boxes into their common bounds and filters
 * OCR results by score and text.
 */
#include "ocr/ocr_text.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/unicode_text.h"

namespace qvo {

Box poly_to_box(const std::vector<std::array<float, 2>>& polygon) {
    if (polygon.empty()) return {0, 0, 0, 0};
    Box box{std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), std::numeric_limits<int>::min(),
            std::numeric_limits<int>::min()};
    for (const auto& p : polygon) {
        // std::trunc moves toward zero, so a corner at 3.9 gives 3 and one at -0.5 gives 0.
        const int x = static_cast<int>(std::trunc(p[0]));
        const int y = static_cast<int>(std::trunc(p[1]));
        box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
    }
    return box;
}

Box union_boxes(const std::vector<Box>& boxes) {
    if (boxes.empty()) return {0, 0, 0, 0};
    Box out = boxes.front();
    for (const auto& b : boxes) {
        out = {std::min(out[0], b[0]), std::min(out[1], b[1]), std::max(out[2], b[2]), std::max(out[3], b[3])};
    }
    return out;
}

bool is_valid_text(std::string_view text, double score, double min_score) {
    if (score < min_score) return false;
    // Text that fold_white_space reduces to nothing, such as only spaces, is dropped even with a
    // high score.
    return !fold_white_space(text).empty();
}

}  // namespace qvo
