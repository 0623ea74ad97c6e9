#pragma once
// The OpenCV side of the platform boundary's picture type.

#include <opencv2/core.hpp>

#include "platform/image.h"

namespace qvo::platform {

// A matrix over the image's own pixels (no copy): writes go into the image.
inline cv::Mat mat_view(Image& image) {
    return cv::Mat(image.height, image.width, CV_8UC3, image.bgr.data(), image.stride());
}

inline cv::Mat to_mat(const Image& image) {
    if (image.empty()) return {};
    return cv::Mat(image.height, image.width, CV_8UC3, const_cast<std::uint8_t*>(image.bgr.data()), image.stride())
        .clone();
}

// `bgr` must be 8-bit, three channels.
inline Image to_image(const cv::Mat& bgr) {
    Image image(bgr.cols, bgr.rows);
    if (!image.empty()) bgr.copyTo(mat_view(image));
    return image;
}

}  // namespace qvo::platform
