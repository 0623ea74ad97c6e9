/*
 * Finds up to ten corners inside a clipped box of a grey picture, for optical flow to follow.
 */
#include "pipeline/tracking_points.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>

namespace qvo {

std::vector<cv::Point2f> find_tracking_points(const cv::Mat& grey, const std::array<double, 4>& bbox) {
    // Box corners are truncated to int and clipped to the picture.
    const int x1 = std::max(0, static_cast<int>(bbox[0]));
    const int y1 = std::max(0, static_cast<int>(bbox[1]));
    const int x2 = std::min(grey.cols, static_cast<int>(bbox[2]));
    const int y2 = std::min(grey.rows, static_cast<int>(bbox[3]));
    std::vector<cv::Point2f> corners;
    if (x2 <= x1 || y2 <= y1) return corners;
    // Corners must reach 0.01 of the strongest corner's quality and lie at least 3 pixels apart.
    // They come back relative to the sub-image, so the clip origin is added back below.
    cv::goodFeaturesToTrack(grey(cv::Rect(x1, y1, x2 - x1, y2 - y1)), corners, 10, 0.01, 3);
    for (cv::Point2f& p : corners) p += cv::Point2f(static_cast<float>(x1), static_cast<float>(y1));
    return corners;
}

}  // namespace qvo
