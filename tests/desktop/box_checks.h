#pragma once
// Where the overlay's boxes are in a picture of the whole screen.

#include <cstdlib>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "records/records.h"
#include "ui/overlay/overlay_blocks.h"
#include "x_session.h"

namespace qvo::test {

// The box found around each line of `lines` over `target` in `screen` (screen pixels), into
// `boxes`; true when every box is centred on its line within 3 px.
inline bool boxes_on_lines(const cv::Mat& screen, const CaptureRect& target, const std::vector<ShownText>& lines,
                           std::vector<cv::Rect>& boxes) {
    boxes.clear();
    if (screen.empty()) return false;
    bool placed = true;
    for (const ShownText& line : lines) {
        const auto& b = line.box;
        const cv::Rect around = cv::Rect(target.x1 + b[0] - 150, target.y1 + b[1] - 40, b[2] - b[0] + 300,
                                         b[3] - b[1] + 80) &
                                cv::Rect(0, 0, screen.cols, screen.rows);
        const cv::Rect box = box_colour_bounds(screen(around)) + around.tl();
        boxes.push_back(box);
        const cv::Point line_centre(target.x1 + (b[0] + b[2]) / 2, target.y1 + (b[1] + b[3]) / 2);
        const cv::Point box_centre = (box.tl() + box.br()) / 2;
        placed = placed && box.area() > 0 && std::abs(box_centre.x - line_centre.x) <= 3 &&
                 std::abs(box_centre.y - line_centre.y) <= 3;
    }
    return placed;
}

// Where the zone outlines' pure green is in `bgr`.
inline cv::Rect zone_colour_bounds(const cv::Mat& bgr) {
    cv::Mat mask;
    cv::inRange(bgr, cv::Scalar(0, 200, 0), cv::Scalar(60, 255, 60), mask);
    return cv::boundingRect(mask);
}

inline bool near(const cv::Rect& a, const cv::Rect& b, int tolerance) {
    return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance &&
           std::abs(a.br().x - b.br().x) <= tolerance && std::abs(a.br().y - b.br().y) <= tolerance;
}

}  // namespace qvo::test
