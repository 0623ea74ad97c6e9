#pragma once
// Between cycles, drawn translations follow the picture: corner points inside each box are
// tracked from the previous grey picture to the new one and the box moves by their median
// displacement. Boxes pushed to the edge of the window stop following (frozen), because
// text there is usually leaving the screen.

#include <vector>

#include <opencv2/core.hpp>

#include "overlay/model/active_item.h"

namespace qvo {

// One tracking step over `items` (frozen ones are left alone). Both pictures are grey and of
// the same size. Returns true when at least one item took part, i.e. a redraw is due.
bool track_active_items(const cv::Mat& previous_grey, const cv::Mat& grey, std::vector<ActiveItem>& items);

}  // namespace qvo
