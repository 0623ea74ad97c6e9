#pragma once
// Corner features inside a block, which window tracking follows between cycles.

#include <array>
#include <vector>

#include <opencv2/core.hpp>

namespace qvo {

// Up to 10 Shi-Tomasi corners of the part of `grey` under `bbox` (clipped to the picture),
// in frame coordinates; empty when the clipped box is empty or has no corner.
std::vector<cv::Point2f> find_tracking_points(const cv::Mat& grey, const std::array<double, 4>& bbox);

}  // namespace qvo
