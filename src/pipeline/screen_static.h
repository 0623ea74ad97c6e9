#pragma once
// The cheap "has anything changed?" test that lets an idle screen skip OCR entirely.

#include <vector>

#include <opencv2/core.hpp>

#include "records/zones.h"

namespace qvo {

// True when `current` looks the same as `previous`: both shrunk to 32 x 32 thumbnails
// (nearest neighbour, grey), compared inside every usable include zone, or as a whole when
// there is none, by mean absolute difference against `threshold` (fraction of 255).
// Pictures of different sizes or channel counts, or a missing one, are never static.
bool is_screen_static(const cv::Mat& previous, const cv::Mat& current, const std::vector<Zone>& include_zones,
                      double threshold = 0.005);

}  // namespace qvo
