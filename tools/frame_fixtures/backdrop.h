#pragma once
// The game world behind the text: a landscape of gradients, ridges, lights, multi-scale
// texture and grain, all from OpenCV and one random stream per seed.

#include <opencv2/core.hpp>

namespace qvo::fixtures::detail {

// Throws std::invalid_argument below 640x360: the layouts are not made for smaller screens.
void require_frame_size(int width, int height);

enum class Light { Any, Bright };

// CV_8UC3. Bright worlds (daylight, snow, sand) are where light text with a dark outline is
// hardest to find.
cv::Mat render_backdrop(unsigned seed, cv::Size size, Light light = Light::Any);

}  // namespace qvo::fixtures::detail
