/*
 * Computes where the eyedropper's colour box and swatch go around the pointer, and keeps a pointer
 * inside the picture. It is plain integer arithmetic with no Qt, so the edge flips can be checked
 * with fixed numbers.
 */
#include "ui/control_center/eyedropper_layout.h"

#include <algorithm>

namespace qvo {

namespace {
constexpr int kRightOffset = 15;
constexpr int kLeftOffset = 105;
constexpr int kAboveOffset = 25;
constexpr int kBelowOffset = 15;
constexpr int kSwatchGapLeft = 18;
constexpr int kSwatchGapRight = 4;
constexpr int kSwatchDrop = 3;
}  // namespace

// Example with picture_width 1920 and pointer (1850, 10): 1850 + 15 + 90 = 1955 passes 1920, so
// the box moves left to x 1745 and ends 15 short of the pointer. Next, 10 - 25 is negative, so y
// becomes 25. The swatch goes right of the box, at (1839, 28).
InfoBoxPlacement place_info_box(int pointer_x, int pointer_y, int picture_width) {
    const bool left = pointer_x + kRightOffset + kInfoBoxWidth > picture_width;
    const int box_x = left ? pointer_x - kLeftOffset : pointer_x + kRightOffset;
    int box_y = pointer_y - kAboveOffset;
    if (box_y < 0) box_y = pointer_y + kBelowOffset;
    const int circle_x = left ? box_x + kInfoBoxWidth + kSwatchGapRight : box_x - kSwatchGapLeft;
    return {{box_x, box_y, kInfoBoxWidth, kInfoBoxHeight},
            {circle_x, box_y + kSwatchDrop, kSwatchSize, kSwatchSize}};
}

// The upper bound is floored at 0 so std::clamp's low <= high precondition holds even for a zero
// size, which then yields (0, 0).
void clamp_to_picture(int& x, int& y, int width, int height) {
    x = std::clamp(x, 0, std::max(0, width - 1));
    y = std::clamp(y, 0, std::max(0, height - 1));
}

}  // namespace qvo
