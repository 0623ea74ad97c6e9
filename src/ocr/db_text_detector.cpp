/*
 * Finds text lines with a DB network through OpenCV's dnn module and turns its probability map
 * into four-point boxes. detect and detect_region choose an input size. run then takes the Net
 * kept for that size from nets_, a most-recent-first list, feeds it a normalised blob and hands
 * the map to boxes_from_map. That step thresholds the map, scores and grows each contour's
 * min-area box, scales the boxes to the picture given and sorts them into reading order.
 */
#include "ocr/db_text_detector.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>
#include <polyclipping/clipper.hpp>

namespace qvo {

namespace {

// Beyond this many networks, net_for drops the least recently used input size.
constexpr std::size_t kMaxNets = 8;
// Region inputs are rounded up to multiples of this, so regions share a few networks.
constexpr int kRegionQuantum = 64;
// Contours past this count are ignored, which bounds post-processing on noisy maps.
constexpr int kMaxCandidates = 1000;
// A box whose shorter side, in map pixels, is below this is dropped; a grown box must reach this
// plus 2.
constexpr float kMinSide = 3.0f;

// Scales the longer side down to limit_side_len when it is larger (a limit of 0 or less turns this
// off) and rounds each side to the nearest multiple of 32, with 32 as the minimum. For example,
// 1920x1080 with limit 960 gives a ratio of 0.5, then 960 and 540, and 540/32 = 16.875 rounds to
// 17, giving 960x544.
cv::Size detector_input_size(const cv::Size& frame, int limit_side_len) {
    const int longer = std::max(frame.width, frame.height);
    const double ratio = (limit_side_len > 0 && longer > limit_side_len) ? double(limit_side_len) / longer : 1.0;
    auto to_32 = [&](int v) { return std::max(32, static_cast<int>(std::lround(v * ratio / 32.0)) * 32); };
    return {to_32(frame.width), to_32(frame.height)};
}

cv::Mat make_blob(const cv::Mat& bgr, const cv::Size& size) {
    cv::Mat resized, f;
    cv::resize(bgr, resized, size);
    resized.convertTo(f, CV_32FC3, 1.0 / 255.0);
    // The detector was trained on BGR input normalised with these per-channel statistics.
    f -= cv::Scalar(0.485, 0.456, 0.406);
    cv::divide(f, cv::Scalar(0.229, 0.224, 0.225), f);
    return cv::dnn::blobFromImage(f);
}

// The min-area rectangle of a point set as four ordered corners, and its shorter side.
std::array<cv::Point2f, 4> mini_box(const std::vector<cv::Point2f>& points, float& short_side) {
    const cv::RotatedRect rect = cv::minAreaRect(points);
    std::array<cv::Point2f, 4> corners;
    rect.points(corners.data());
    // Sorting by x splits the corners into a left pair and a right pair; within each pair the
    // smaller y is the upper corner, which gives tl, tr, br, bl.
    std::sort(corners.begin(), corners.end(), [](const auto& a, const auto& b) { return a.x < b.x; });
    auto [tl, bl] = corners[0].y <= corners[1].y ? std::pair(corners[0], corners[1]) : std::pair(corners[1], corners[0]);
    auto [tr, br] = corners[2].y <= corners[3].y ? std::pair(corners[2], corners[3]) : std::pair(corners[3], corners[2]);
    short_side = std::min(rect.size.width, rect.size.height);
    return {tl, tr, br, bl};
}

// Mean probability inside the box: how sure the detector is about the whole box.
double box_score(const cv::Mat& prob, const std::array<cv::Point2f, 4>& box) {
    float xmin = box[0].x, xmax = box[0].x, ymin = box[0].y, ymax = box[0].y;
    for (const auto& p : box) {
        xmin = std::min(xmin, p.x), xmax = std::max(xmax, p.x);
        ymin = std::min(ymin, p.y), ymax = std::max(ymax, p.y);
    }
    const int x0 = std::clamp(static_cast<int>(std::floor(xmin)), 0, prob.cols - 1);
    const int x1 = std::clamp(static_cast<int>(std::ceil(xmax)), 0, prob.cols - 1);
    const int y0 = std::clamp(static_cast<int>(std::floor(ymin)), 0, prob.rows - 1);
    const int y1 = std::clamp(static_cast<int>(std::ceil(ymax)), 0, prob.rows - 1);
    cv::Mat mask = cv::Mat::zeros(y1 - y0 + 1, x1 - x0 + 1, CV_8U);
    std::vector<cv::Point> shifted;
    // Corners are truncated to whole pixels and shifted into the cropped window; the filled
    // polygon masks the mean.
    for (const auto& p : box) shifted.emplace_back(static_cast<int>(p.x) - x0, static_cast<int>(p.y) - y0);
    cv::fillPoly(mask, std::vector<std::vector<cv::Point>>{shifted}, cv::Scalar(1));
    return cv::mean(prob(cv::Rect(x0, y0, x1 - x0 + 1, y1 - y0 + 1)), mask)[0];
}

// Grows the box by area * ratio / perimeter on every side, with rounded corners.
std::vector<cv::Point2f> unclip(const std::array<cv::Point2f, 4>& box, double ratio) {
    std::vector<cv::Point2f> contour(box.begin(), box.end());
    const double area = std::abs(cv::contourArea(contour));
    const double length = cv::arcLength(contour, true);
    // A zero-perimeter box would divide by zero; its empty result is dropped by the caller's size
    // check.
    if (length <= 0) return {};
    ClipperLib::Path path;
    for (const auto& p : box) path.emplace_back(static_cast<ClipperLib::cInt>(p.x), static_cast<ClipperLib::cInt>(p.y));
    ClipperLib::ClipperOffset offset;
    offset.AddPath(path, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
    ClipperLib::Paths grown;
    // For example, a 100x10 box with ratio 1.5 grows by 1000*1.5/220, about 6.8 pixels on each
    // side.
    offset.Execute(grown, area * ratio / length);
    std::vector<cv::Point2f> out;
    if (!grown.empty()) {
        for (const auto& p : grown.front()) out.emplace_back(static_cast<float>(p.X), static_cast<float>(p.Y));
    }
    return out;
}

std::vector<Polygon> boxes_from_map(const cv::Mat& prob, const cv::Size& frame, const DetectorSettings& s) {
    // Pixels above det_db_thresh become 255 and the rest 0, so each connected blob is one
    // candidate.
    cv::Mat bitmap = prob > s.det_db_thresh;
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(bitmap, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
    // These scale map pixels back to the picture passed in, which is a region rather than the
    // whole frame when detect_region calls.
    const float sx = float(frame.width) / prob.cols, sy = float(frame.height) / prob.rows;
    std::vector<Polygon> out;
    const int count = std::min<int>(static_cast<int>(contours.size()), kMaxCandidates);
    for (int i = 0; i < count; ++i) {
        std::vector<cv::Point2f> points(contours[i].begin(), contours[i].end());
        if (points.size() < 3) continue;
        float side = 0;
        const auto box = mini_box(points, side);
        if (side < kMinSide || box_score(prob, box) < s.det_db_box_thresh) continue;
        const auto grown = unclip(box, s.det_db_unclip_ratio);
        if (grown.size() < 3) continue;
        // The box is taken again on the grown outline, so the final box is a rectangle once more.
        const auto final_box = mini_box(grown, side);
        if (side < kMinSide + 2) continue;
        Polygon poly;
        for (const auto& p : final_box) {
            // Corners are rounded and clamped to [0, width] and [0, height], so a box may touch
            // the picture's edge but not pass it.
            poly.push_back({std::clamp(std::round(p.x * sx), 0.0f, float(frame.width)),
                            std::clamp(std::round(p.y * sy), 0.0f, float(frame.height))});
        }
        out.push_back(std::move(poly));
    }
    // mini_box makes the first corner the top left, which sort_into_reading_order relies on.
    sort_into_reading_order(out);
    return out;
}

}  // namespace

void sort_into_reading_order(std::vector<Polygon>& boxes) {
    // "Tops less than 10 apart" is not transitive, so it cannot drive a sort by itself: lines
    // are formed first, each taking the boxes whose tops lie within 10 pixels of its topmost
    // box, and the sort then orders by (line, left edge).
    constexpr float kSameLine = 10.0f;
    auto top = [](const Polygon& p) { return p[0][1]; };
    auto left = [](const Polygon& p) { return p[0][0]; };
    // Sorting by top first makes line_top the smallest top of each line as the loop advances.
    std::stable_sort(boxes.begin(), boxes.end(), [&](const Polygon& a, const Polygon& b) { return top(a) < top(b); });
    std::vector<std::pair<std::size_t, Polygon>> numbered;
    std::size_t line = 0;
    float line_top = boxes.empty() ? 0.0f : top(boxes.front());
    for (auto& box : boxes) {
        if (top(box) - line_top >= kSameLine) {
            ++line;
            line_top = top(box);
        }
        numbered.emplace_back(line, std::move(box));
    }
    std::stable_sort(numbered.begin(), numbered.end(), [&](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : left(a.second) < left(b.second);
    });
    for (std::size_t i = 0; i < boxes.size(); ++i) boxes[i] = std::move(numbered[i].second);
}

// The probe is discarded; the networks that actually run are built per input size by net_for.
DbTextDetector::DbTextDetector(std::filesystem::path onnx_path, bool use_cuda)
    : path_(std::move(onnx_path)), use_cuda_(use_cuda) {
    // Reading once here makes a missing or corrupt file fail at build time, not per frame.
    cv::dnn::Net probe = cv::dnn::readNetFromONNX(path_.string());
    if (probe.empty()) throw std::runtime_error("cannot read text detection model " + path_.string());
}

cv::dnn::Net& DbTextDetector::net_for(const cv::Size& input_size) {
    for (auto it = nets_.begin(); it != nets_.end(); ++it) {
        if (it->first == input_size) {
            nets_.splice(nets_.begin(), nets_, it);
            return nets_.front().second;
        }
    }
    // A miss evicts the least recently used size, at the back, and then reads the model file
    // again.
    if (nets_.size() >= kMaxNets) nets_.pop_back();
    cv::dnn::Net net = cv::dnn::readNetFromONNX(path_.string());
    if (use_cuda_) {
        net.setPreferableBackend(cv::dnn::DNN_BACKEND_CUDA);
        net.setPreferableTarget(cv::dnn::DNN_TARGET_CUDA);
    }
    nets_.emplace_front(input_size, std::move(net));
    return nets_.front().second;
}

std::vector<Polygon> DbTextDetector::detect(const cv::Mat& bgr, const DetectorSettings& settings) {
    if (bgr.empty()) return {};
    return run(bgr, detector_input_size(bgr.size(), settings.det_limit_side_len), settings);
}

// For example, 1920x1080 with limit 960 gives a full size of 960x544 and a scale of about 0.5. A
// wanted 200x100 maps to 100x50.4, which rounds up to 128x64, so a 256x127 window centred on
// wanted is read.
RegionBoxes DbTextDetector::detect_region(const cv::Mat& bgr, const cv::Rect& wanted, const DetectorSettings& settings) {
    const cv::Rect whole(0, 0, bgr.cols, bgr.rows);
    const cv::Size full = detector_input_size(bgr.size(), settings.det_limit_side_len);
    const double sx = double(full.width) / bgr.cols, sy = double(full.height) / bgr.rows;
    auto side = [](double v, int cap) {
        return std::min(cap, std::max(1, static_cast<int>(std::ceil(v / kRegionQuantum))) * kRegionQuantum);
    };
    const cv::Size input(side(wanted.width * sx, full.width), side(wanted.height * sy, full.height));
    // When rounding up reaches the full size, the whole frame is detected instead and reported as
    // the region looked at.
    if (bgr.empty() || wanted == whole || input == full) return {whole, detect(bgr, settings)};
    // The frame pixels that map onto `input` at the whole frame's scale, centred on `wanted`.
    const int w = std::min(bgr.cols, static_cast<int>(std::lround(input.width / sx)));
    const int h = std::min(bgr.rows, static_cast<int>(std::lround(input.height / sy)));
    // Clamping moves the window inside the frame instead of shrinking it, so the network keeps the
    // scale of a whole-frame detection.
    const int x = std::clamp(wanted.x + wanted.width / 2 - w / 2, 0, bgr.cols - w);
    const int y = std::clamp(wanted.y + wanted.height / 2 - h / 2, 0, bgr.rows - h);
    const cv::Rect region(x, y, w, h);
    std::vector<Polygon> boxes = run(bgr(region), input, settings);
    // run returns boxes relative to the window, so each point is shifted back by the window's
    // origin.
    for (Polygon& box : boxes) {
        for (auto& p : box) p = {p[0] + static_cast<float>(x), p[1] + static_cast<float>(y)};
    }
    return {region, std::move(boxes)};
}

std::vector<Polygon> DbTextDetector::run(const cv::Mat& bgr, const cv::Size& input, const DetectorSettings& settings) {
    cv::dnn::Net& net = net_for(input);
    net.setInput(make_blob(bgr, input));
    cv::Mat out = net.forward();
    // 1 x 1 x H x W probability map, viewed in place (`out` outlives the post-processing).
    const cv::Mat prob(out.size[2], out.size[3], CV_32F, out.ptr<float>());
    return boxes_from_map(prob, bgr.size(), settings);
}

}  // namespace qvo
