/*
 * Moves each box that is not frozen by the median displacement of its corner points between two
 * grey pictures, using OpenCV's pyramidal Lucas-Kanade flow. track_active_items puts the points of
 * every item whose surroundings changed into one array and runs the flow once. It then hands each
 * item its slice, by a running offset, to follow, which shifts, keeps or freezes the box.
 * watched_areas and the skip test in tracking use the same reach around each box.
 */
#include "pipeline/optical_flow.h"

#include <algorithm>
#include <cstring>

#include <opencv2/video/tracking.hpp>

#include "pipeline/tracking_points.h"

namespace qvo {
namespace {

// The middle value; the mean of the two middle ones for an even count.
float median(std::vector<float> values) {
    // Takes a copy, so the caller's order is kept, and callers pass at least two values. For {4,
    // 1, 3, 2}: mid is 2, and nth_element puts 3 there with 1 and 2 before it. The largest of
    // those is 2, so the result is 2.5.
    const std::size_t mid = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(mid), values.end());
    const float upper = values[mid];
    if (values.size() % 2 == 1) return upper;
    const float lower = *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(mid));
    return (lower + upper) / 2.0f;
}

// The flow of a point depends on the pixels this far around it (the search window on the
// coarsest pyramid level and the blur that builds it).
constexpr int kFlowReach = 48;

// Grows the box by kFlowReach on each side, truncating its corners to int, and clips it to the
// picture. A box {100, 50, 200, 80} in 1920 x 1080 gives corners (52, 2) and (248, 128). The
// result is empty when the box lies wholly outside the picture.
cv::Rect flow_area(const BoxF& box, cv::Size size) {
    const cv::Point from(static_cast<int>(box[0]) - kFlowReach, static_cast<int>(box[1]) - kFlowReach);
    const cv::Point to(static_cast<int>(box[2]) + kFlowReach, static_cast<int>(box[3]) + kFlowReach);
    return cv::Rect(from, to) & cv::Rect(cv::Point(), size);
}

// The band is 4% of each side. A 1000-pixel-wide picture gives 40, so a box whose left edge is
// below 40 or whose right edge is beyond 960 is in it.
bool in_border_band(const BoxF& box, int width, int height) {
    const int mx = static_cast<int>(width * 0.04), my = static_cast<int>(height * 0.04);
    return box[0] < mx || box[1] < my || box[2] > width - mx || box[3] > height - my;
}

// From then on, tracking and watched_areas skip the item.
void freeze(ActiveItem& item) {
    item.frozen = true;
    item.tracking_points.clear();
}

// Applies the flow found for one item's points; true when its box moved or froze.
bool follow(ActiveItem& item, const std::vector<cv::Point2f>& moved, const std::vector<uchar>& found,
            std::size_t offset, int width, int height) {
    // Lost points, where found is 0, are dropped; kept holds the survivors at their new places.
    std::vector<float> dx, dy;
    std::vector<cv::Point2f> kept;
    for (std::size_t i = 0; i < item.tracking_points.size(); ++i) {
        if (!found[offset + i]) continue;
        dx.push_back(moved[offset + i].x - item.tracking_points[i].x);
        dy.push_back(moved[offset + i].y - item.tracking_points[i].y);
        kept.push_back(moved[offset + i]);
    }
    // With fewer than two survivors no motion is trusted. The points are cleared so the next step
    // finds new ones, and the box freezes only if it already sits in the band.
    if (kept.size() < 2) {
        item.tracking_points.clear();
        if (in_border_band(item.bbox, width, height)) freeze(item);
        return item.frozen;
    }
    // The median ignores a few stray points: a dx of {2, 3, 10} moves the box by 3.
    const double mx = median(dx), my = median(dy);
    item.bbox = {item.bbox[0] + mx, item.bbox[1] + my, item.bbox[2] + mx, item.bbox[3] + my};
    if (in_border_band(item.bbox, width, height)) freeze(item);
    else item.tracking_points = std::move(kept);
    // A zero shift that did not freeze needs no redraw.
    return mx != 0.0 || my != 0.0 || item.frozen;
}

}  // namespace

// Compares area.width bytes per row, which covers the area only at one byte per pixel, and the
// area must lie within both pictures. An empty area compares nothing and counts as the same.
bool same_within(const cv::Mat& a, const cv::Mat& b, const cv::Rect& area) {
    for (int y = area.y; y < area.br().y; ++y) {
        if (std::memcmp(a.ptr(y, area.x), b.ptr(y, area.x), static_cast<std::size_t>(area.width)) != 0) return false;
    }
    return true;
}

std::vector<cv::Rect> watched_areas(const std::vector<ActiveItem>& items, cv::Size size) {
    std::vector<cv::Rect> areas;
    for (const ActiveItem& item : items) {
        if (item.frozen) continue;
        cv::Rect area = flow_area(item.bbox, size);
        if (area.empty()) continue;
        // Joining may make an area meet one it did not meet before: join until none meet.
        for (auto it = areas.begin(); it != areas.end();) {
            if ((*it & area).empty()) {
                ++it;
                continue;
            }
            area |= *it;
            areas.erase(it);
            it = areas.begin();
        }
        areas.push_back(area);
    }
    return areas;
}

bool track_active_items(const cv::Mat& previous_grey, const cv::Mat& grey, std::vector<ActiveItem>& items) {
    std::vector<ActiveItem*> tracked;
    std::vector<cv::Point2f> points;
    for (ActiveItem& item : items) {
        // Where nothing changed around the box, the flow would not move it, so the item is left
        // out.
        if (item.frozen || same_within(previous_grey, grey, flow_area(item.bbox, grey.size()))) continue;
        // Points are found in the previous picture because the flow maps them from there into the
        // new one. A set of fewer than four is replaced by a fresh one.
        if (item.tracking_points.size() < 4) item.tracking_points = find_tracking_points(previous_grey, item.bbox);
        if (item.tracking_points.empty()) continue;
        tracked.push_back(&item);
        points.insert(points.end(), item.tracking_points.begin(), item.tracking_points.end());
    }
    if (tracked.empty()) return false;
    std::vector<cv::Point2f> moved;
    std::vector<uchar> found;
    std::vector<float> error;
    // One call covers every item's points: a 15 x 15 window, pyramid levels up to 2, stopping
    // after 10 iterations or a change below 0.03.
    cv::calcOpticalFlowPyrLK(previous_grey, grey, points, moved, found, error, cv::Size(15, 15), 2,
                             cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 10, 0.03));
    std::size_t offset = 0;
    bool any_moved = false;
    for (ActiveItem* item : tracked) {
        // The count is read before follow, which may clear or replace the item's points, so the
        // offset still steps over exactly this item's slice.
        const std::size_t count = item->tracking_points.size();
        any_moved |= follow(*item, moved, found, offset, grey.cols, grey.rows);
        offset += count;
    }
    return any_moved;
}

}  // namespace qvo
