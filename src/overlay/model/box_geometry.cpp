/*
 * Overlap and distance for x1, y1, x2, y2 boxes in doubles.
 */
#include "overlay/model/box_geometry.h"

#include <algorithm>
#include <cmath>

namespace qvo {

double get_iou(const BoxF& a, const BoxF& b) {
    const double w = std::max(0.0, std::min(a[2], b[2]) - std::max(a[0], b[0]));
    const double h = std::max(0.0, std::min(a[3], b[3]) - std::max(a[1], b[1]));
    const double inter = w * h;
    // This also catches boxes that only share an edge, where the width or the height is exactly
    // zero.
    if (inter == 0.0) return 0.0;
    // e.g. boxes 0,0,2,2 and 1,1,3,3: the intersection is 1 and the union is 4+4-1=7, so the IoU
    // is about 0.14.
    const double uni = (a[2] - a[0]) * (a[3] - a[1]) + (b[2] - b[0]) * (b[3] - b[1]) - inter;
    if (uni == 0.0) return 0.0;
    return inter / uni;
}

double center_distance(const BoxF& a, const BoxF& b) {
    return std::hypot((a[0] + a[2]) / 2.0 - (b[0] + b[2]) / 2.0, (a[1] + a[3]) / 2.0 - (b[1] + b[3]) / 2.0);
}

}  // namespace qvo
