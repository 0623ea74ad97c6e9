/*
 * Decides whether two frames look alike by comparing tiny grey thumbnails, either whole or zone by
 * zone, so an idle screen is detected with little work.
 */
#include "pipeline/screen_static.h"

#include <opencv2/imgproc.hpp>

#include "log/log_utils.h"

namespace qvo {
namespace {

cv::Mat grey_thumbnail(const cv::Mat& picture) {
    cv::Mat small;
    // Every input becomes 32 x 32 whatever its aspect, so a small zone is compared at the same
    // coarse grain as the full frame.
    cv::resize(picture, small, cv::Size(32, 32), 0, 0, cv::INTER_NEAREST);
    if (small.channels() == 3) cv::cvtColor(small, small, cv::COLOR_BGR2GRAY);
    return small;
}

double mean_difference(const cv::Mat& a, const cv::Mat& b) {
    cv::Mat diff;
    cv::absdiff(grey_thumbnail(a), grey_thumbnail(b), diff);
    // Dividing by 255 gives a fraction. The default threshold of 0.005 is about 1.3 grey levels of
    // mean difference.
    return cv::mean(diff)[0] / 255.0;
}

}  // namespace

bool is_screen_static(const cv::Mat& previous, const cv::Mat& current, const std::vector<Zone>& include_zones,
                      double threshold) {
    try {
        if (previous.empty() || current.empty()) return false;
        if (previous.size() != current.size() || previous.channels() != current.channels()) return false;
        if (include_zones.empty()) return mean_difference(previous, current) < threshold;
        for (const Zone& zone : include_zones) {
            const auto r = zone_pixel_rect(zone, current.cols, current.rows);
            // Zones that yield no pixel rectangle are skipped; if all of them are, the frame
            // counts as static.
            if (!r) continue;
            const cv::Rect roi(r->x1, r->y1, r->x2 - r->x1, r->y2 - r->y1);
            if (mean_difference(previous(roi), current(roi)) >= threshold) return false;
        }
        return true;
    } catch (...) {
        log_exception(app_log(), "[App] Error in is_screen_static");
        return false;
    }
}

}  // namespace qvo
