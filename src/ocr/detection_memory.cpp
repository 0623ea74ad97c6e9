#include "ocr/detection_memory.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <opencv2/imgproc.hpp>

#include "ocr/db_text_detector.h"
#include "ocr/line_memory.h"

namespace qvo {

namespace {

// A box within this many pixels of a region's inner edge may go on beyond it.
constexpr int kEdgeSlack = 2;
// A box found again that lies this much inside a kept box is a piece of that line.
constexpr double kPieceOfKept = 0.3;

cv::Rect bounds_of(const Polygon& box) {
    float x0 = box.front()[0], x1 = x0, y0 = box.front()[1], y1 = y0;
    for (const auto& p : box) {
        x0 = std::min(x0, p[0]), x1 = std::max(x1, p[0]);
        y0 = std::min(y0, p[1]), y1 = std::max(y1, p[1]);
    }
    const int left = static_cast<int>(std::floor(x0)), top = static_cast<int>(std::floor(y0));
    return {left, top, static_cast<int>(std::ceil(x1)) - left + 1, static_cast<int>(std::ceil(y1)) - top + 1};
}

cv::Rect grown(const cv::Rect& r, int margin, const cv::Size& frame) {
    return cv::Rect(r.x - margin, r.y - margin, r.width + 2 * margin, r.height + 2 * margin) &
           cv::Rect(0, 0, frame.width, frame.height);
}

// Unites overlapping rectangles until none overlap.
std::vector<cv::Rect> merged(std::vector<cv::Rect> rects) {
    for (bool again = true; again;) {
        again = false;
        for (std::size_t i = 0; i < rects.size() && !again; ++i) {
            for (std::size_t j = i + 1; j < rects.size(); ++j) {
                if ((rects[i] & rects[j]).empty()) continue;
                rects[i] |= rects[j];
                rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                again = true;
                break;
            }
        }
    }
    return rects;
}

// Grows the regions over every remembered line they touch (a line is detected whole or not
// at all), until no line lies partly inside one; marks the lines taken in `absorbed`.
std::vector<cv::Rect> absorb_lines(std::vector<cv::Rect> regions, const std::vector<cv::Rect>& lines,
                                   std::vector<bool>& absorbed) {
    absorbed.assign(lines.size(), false);
    for (bool again = true; again;) {
        again = false;
        for (cv::Rect& region : regions) {
            for (std::size_t i = 0; i < lines.size(); ++i) {
                if (absorbed[i] || (region & lines[i]).empty()) continue;
                region |= lines[i];
                absorbed[i] = true;
                again = true;
            }
        }
        regions = merged(std::move(regions));
    }
    return regions;
}

// What the detector is shown: each region with context around it. Lines in the context that
// were not absorbed come back as pieces of kept lines and are dropped.
std::vector<cv::Rect> with_context(std::vector<cv::Rect> regions, int margin, const cv::Size& frame) {
    for (cv::Rect& region : regions) region = grown(region, margin, frame);
    return merged(std::move(regions));
}

bool crosses_inner_edge(const cv::Rect& box, const cv::Rect& region, const cv::Size& frame) {
    return (region.x > 0 && box.x <= region.x + kEdgeSlack) ||
           (region.y > 0 && box.y <= region.y + kEdgeSlack) ||
           (region.br().x < frame.width && box.br().x >= region.br().x - kEdgeSlack) ||
           (region.br().y < frame.height && box.br().y >= region.br().y - kEdgeSlack);
}

std::vector<cv::Rect> rects_of(const std::vector<Polygon>& boxes) {
    std::vector<cv::Rect> rects;
    for (const Polygon& box : boxes) rects.push_back(bounds_of(box));
    return rects;
}

bool overlaps_any(const cv::Rect& box, const std::vector<cv::Rect>& rects) {
    return std::any_of(rects.begin(), rects.end(), [&](const cv::Rect& r) { return !(box & r).empty(); });
}

bool is_piece_of(const cv::Rect& box, const std::vector<cv::Rect>& kept) {
    return std::any_of(kept.begin(), kept.end(), [&](const cv::Rect& k) {
        return (box & k).area() > kPieceOfKept * static_cast<double>(box.area());
    });
}

long long area_of(const std::vector<cv::Rect>& rects) {
    long long sum = 0;
    for (const cv::Rect& r : rects) sum += r.area();
    return sum;
}

}  // namespace

std::vector<cv::Rect> changed_regions(const cv::Mat& previous, const cv::Mat& current, int tile, int margin) {
    CV_Assert(previous.size() == current.size() && previous.type() == current.type() && tile > 0);
    const int cols = (current.cols + tile - 1) / tile, rows = (current.rows + tile - 1) / tile;
    cv::Mat changed = cv::Mat::zeros(rows, cols, CV_8U);
    const std::size_t pixel = current.elemSize();
    for (int y = 0; y < current.rows; ++y) {
        const uchar* a = previous.ptr(y);
        const uchar* b = current.ptr(y);
        uchar* marks = changed.ptr(y / tile);
        for (int tx = 0; tx < cols; ++tx) {
            if (marks[tx]) continue;
            const int x = tx * tile;
            const std::size_t bytes = static_cast<std::size_t>(std::min(tile, current.cols - x)) * pixel;
            if (std::memcmp(a + x * pixel, b + x * pixel, bytes) != 0) marks[tx] = 1;
        }
    }
    std::vector<std::vector<cv::Point>> blobs;
    cv::findContours(changed, blobs, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    std::vector<cv::Rect> regions;
    for (const auto& blob : blobs) {
        const cv::Rect cells = cv::boundingRect(blob);
        const cv::Rect pixels(cells.x * tile, cells.y * tile, cells.width * tile, cells.height * tile);
        regions.push_back(grown(pixels, margin, current.size()));
    }
    return merged(std::move(regions));
}

DetectionMemory::DetectionMemory() : DetectionMemory(Settings{}) {}

DetectionMemory::DetectionMemory(Settings settings) : settings_(settings) {}

std::vector<Polygon> DetectionMemory::detect(const cv::Mat& picture, const DetectIn& detect_in) {
    counts_ = {};
    if (picture.empty()) return {};
    Frame* previous = find(picture);
    if (!previous) return detect_whole(picture, detect_in);
    std::vector<cv::Rect> regions = changed_regions(previous->pixels, picture, settings_.tile, settings_.reach);
    if (regions.empty()) {
        counts_.kept = static_cast<int>(previous->boxes.size());
        return previous->boxes;
    }
    return detect_changes(picture, *previous, regions, detect_in);
}

std::vector<Polygon> DetectionMemory::detect_whole(const cv::Mat& picture, const DetectIn& detect_in) {
    const cv::Rect whole(0, 0, picture.cols, picture.rows);
    std::vector<Polygon> boxes = detect_in(whole).boxes;
    sort_into_reading_order(boxes);
    counts_ = {{whole}, 0, true};
    remember(picture, boxes);
    return boxes;
}

std::vector<Polygon> DetectionMemory::detect_changes(const cv::Mat& picture, const Frame& previous,
                                                     const std::vector<cv::Rect>& changed, const DetectIn& detect_in) {
    const std::vector<cv::Rect> lines = rects_of(previous.boxes);
    std::vector<bool> absorbed;
    const std::vector<cv::Rect> looked_at = absorb_lines(changed, lines, absorbed);
    const std::vector<cv::Rect> regions = with_context(looked_at, settings_.margin, picture.size());
    if (static_cast<int>(regions.size()) > settings_.max_regions ||
        area_of(regions) > settings_.most_of_the_frame * static_cast<double>(picture.total()))
        return detect_whole(picture, detect_in);

    std::vector<Polygon> boxes;
    std::vector<cv::Rect> kept;
    for (std::size_t i = 0; i < previous.boxes.size(); ++i) {
        if (absorbed[i]) continue;
        boxes.push_back(previous.boxes[i]);
        kept.push_back(lines[i]);
    }
    FrameCounts counts{{}, static_cast<int>(kept.size()), false};
    for (const cv::Rect& wanted : regions) {
        RegionBoxes found = detect_in(wanted);
        counts.regions.push_back(found.region);
        for (Polygon& box : found.boxes) {
            const cv::Rect at = bounds_of(box);
            // Away from what changed the last frame's verdict stands: the detector saw those
            // pixels whole then, and only as the context of a region now.
            if (!overlaps_any(at, looked_at) || is_piece_of(at, kept)) continue;
            // A line going on beyond what the detector saw would be read cut in two.
            if (crosses_inner_edge(at, found.region, picture.size())) return detect_whole(picture, detect_in);
            boxes.push_back(std::move(box));
        }
    }
    // The detector's output depends on the whole picture, and a region is a smaller one: a
    // line it lost although none of its pixels changed is kept, and one whose pixels changed
    // is gone only if the whole frame says so.
    const std::vector<cv::Rect> found = rects_of({boxes.begin() + counts.kept, boxes.end()});
    for (std::size_t i = 0; i < previous.boxes.size(); ++i) {
        if (!absorbed[i] || overlaps_any(lines[i], found)) continue;
        const cv::Rect at = lines[i] & cv::Rect(0, 0, picture.cols, picture.rows);
        if (!same_pixels(previous.pixels(at), picture(at))) return detect_whole(picture, detect_in);
        boxes.push_back(previous.boxes[i]);
        ++counts.kept;
    }
    sort_into_reading_order(boxes);
    counts_ = std::move(counts);
    remember(picture, boxes);
    return boxes;
}

DetectionMemory::Frame* DetectionMemory::find(const cv::Mat& picture) {
    for (auto it = frames_.begin(); it != frames_.end(); ++it) {
        if (it->pixels.size() != picture.size() || it->pixels.type() != picture.type()) continue;
        frames_.splice(frames_.begin(), frames_, it);
        return &frames_.front();
    }
    return nullptr;
}

void DetectionMemory::remember(const cv::Mat& picture, const std::vector<Polygon>& boxes) {
    if (Frame* same_size = find(picture)) {
        picture.copyTo(same_size->pixels);
        same_size->boxes = boxes;
        return;
    }
    frames_.push_front({picture.clone(), boxes});
    while (static_cast<int>(frames_.size()) > settings_.sizes_kept) frames_.pop_back();
}

}  // namespace qvo
