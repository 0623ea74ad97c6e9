#pragma once
// Where the overlay's boxes are in a picture of the whole screen.

#include <cstdlib>
#include <vector>

#include <opencv2/core.hpp>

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

}  // namespace qvo::test
