#pragma once
// Box arithmetic shared by identity tracking and layout. Boxes are x1, y1, x2, y2.

#include <array>

namespace qvo {

// Fractional: boxes moved by window tracking are no longer whole pixels.
using BoxF = std::array<double, 4>;

// Intersection over union; 0.0 when the boxes do not overlap or have no area.
double get_iou(const BoxF& a, const BoxF& b);

// Euclidean distance between the box centres.
double center_distance(const BoxF& a, const BoxF& b);

}  // namespace qvo
