#pragma once
// Between cycles, drawn translations follow the picture: corner points inside each box are
// tracked from the previous grey picture to the new one and the box moves by their median
// displacement. Boxes pushed to the edge of the window stop following (frozen), because
// text there is usually leaving the screen.

#include <vector>

#include <opencv2/core.hpp>

#include "overlay/model/active_item.h"

namespace qvo {

// One tracking step over `items` (frozen ones, and those with nothing changed around them,
// are left alone). Both pictures are grey and of the same size. Returns true when a box moved
// or froze, i.e. a redraw is due: the tracker runs many times a second, and redrawing a
// still overlay each time would cost more than everything else it does.
bool track_active_items(const cv::Mat& previous_grey, const cv::Mat& grey, std::vector<ActiveItem>& items);

// Where a change of a picture of `size` can move the boxes: around each box that is not
// frozen, as far as the flow reaches, within the picture; overlapping areas joined into one.
// Where these pixels stayed the same, a tracking step leaves every box where it is.
std::vector<cv::Rect> watched_areas(const std::vector<ActiveItem>& items, cv::Size size);

// The two pictures (grey, of the same size) hold the same bytes within `area`.
bool same_within(const cv::Mat& a, const cv::Mat& b, const cv::Rect& area);

}  // namespace qvo
