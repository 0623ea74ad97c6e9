#pragma once
// The game world behind the text: a landscape of gradients, ridges, lights, multi-scale
// texture and grain, all from OpenCV and one random stream per seed.

#include <opencv2/core.hpp>

namespace qvo::fixtures::detail {

cv::Mat render_backdrop(unsigned seed, cv::Size size);  // CV_8UC3

}  // namespace qvo::fixtures::detail
