/*
 * Summarises where OCR items sit in a frame and compares two such summaries.
 * extract_layout_features counts item centres in a 10 by 10 grid and in 10 horizontal and 10
 * vertical bands, each normalised to sum to 1. compare_layout_features adds 0.7 times the grid's
 * cosine similarity to 0.3 times the mean cosine similarity of the two band histograms. The JSON
 * functions store and load the three vectors by name.
 */
#include "ocr/layout_features.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace qvo {

namespace {

void normalise(std::vector<double>& v) {
    const double sum = std::accumulate(v.begin(), v.end(), 0.0);
    // An all-zero vector is left as it is.
    if (sum > 0) for (auto& x : v) x /= sum;
}

double cosine(const std::vector<double>& a, const std::vector<double>& b) {
    // A size mismatch, such as a vector loaded with a different length, scores 0.
    if (a.empty() || b.empty() || a.size() != b.size()) return 0.0;
    const double dot = std::inner_product(a.begin(), a.end(), b.begin(), 0.0);
    const double na = std::sqrt(std::inner_product(a.begin(), a.end(), a.begin(), 0.0));
    const double nb = std::sqrt(std::inner_product(b.begin(), b.end(), b.begin(), 0.0));
    return (na == 0 || nb == 0) ? 0.0 : dot / (na * nb);
}

bool is_empty(const LayoutFeatures& f) {
    return f.grid_feature.empty() && f.centroid_histogram_x.empty() && f.centroid_histogram_y.empty();
}

std::vector<double> member(const nlohmann::ordered_json& j, const char* name) {
    std::vector<double> out;
    const auto it = j.find(name);
    if (it == j.end() || !it->is_array()) return out;
    // Non-numeric entries become 0, so the remaining values keep their positions.
    for (const auto& v : *it) out.push_back(v.is_number() ? v.get<double>() : 0.0);
    return out;
}

}  // namespace

LayoutFeatures extract_layout_features(const std::vector<OcrItem>& items, int image_height, int image_width) {
    LayoutFeatures f{std::vector<double>(100, 0.0), std::vector<double>(10, 0.0), std::vector<double>(10, 0.0)};
    // With no items or a non-positive size, the zero vectors are returned; comparing them scores 0
    // through cosine's zero-norm case.
    if (items.empty() || image_height <= 0 || image_width <= 0) return f;
    const int cell_w = std::max(1, image_width / 10);
    const int cell_h = std::max(1, image_height / 10);
    for (const auto& item : items) {
        const double cx = (item.x1 + item.x2) / 2.0;
        const double cy = (item.y1 + item.y2) / 2.0;
        if (cx < 0 || cy < 0) continue;  // outside the frame: no cell to count it in
        // The grid uses whole-pixel cells and clamps to the last one: width 1925 gives cells of
        // 192, so a centre at x 1920 maps to column 10 and is clamped to 9. Centres past the right
        // or bottom edge land there too.
        const int col = std::min(9, static_cast<int>(cx / cell_w));
        const int row = std::min(9, static_cast<int>(cy / cell_h));
        f.grid_feature[static_cast<std::size_t>(row * 10 + col)] += 1;
        // The bands use the exact fraction of the width, so a centre's band can differ from its
        // grid column.
        f.centroid_histogram_x[static_cast<std::size_t>(std::min(9, static_cast<int>(cx * 10 / image_width)))] += 1;
        f.centroid_histogram_y[static_cast<std::size_t>(std::min(9, static_cast<int>(cy * 10 / image_height)))] += 1;
    }
    normalise(f.grid_feature);
    normalise(f.centroid_histogram_x);
    normalise(f.centroid_histogram_y);
    return f;
}

double compare_layout_features(const LayoutFeatures& a, const LayoutFeatures& b) {
    if (is_empty(a) || is_empty(b)) return 0.0;
    const double grid = cosine(a.grid_feature, b.grid_feature);
    const double hist = (cosine(a.centroid_histogram_x, b.centroid_histogram_x) +
                         cosine(a.centroid_histogram_y, b.centroid_histogram_y)) / 2.0;
    return 0.7 * grid + 0.3 * hist;
}

void to_json(nlohmann::ordered_json& j, const LayoutFeatures& f) {
    j = nlohmann::ordered_json{{"grid_feature", f.grid_feature},
                               {"centroid_histogram_x", f.centroid_histogram_x},
                               {"centroid_histogram_y", f.centroid_histogram_y}};
}

void from_json(const nlohmann::ordered_json& j, LayoutFeatures& f) {
    // Reset first, so a non-object leaves all three vectors empty and comparing it returns 0.
    f = {};
    if (!j.is_object()) return;
    f.grid_feature = member(j, "grid_feature");
    f.centroid_histogram_x = member(j, "centroid_histogram_x");
    f.centroid_histogram_y = member(j, "centroid_histogram_y");
}

}  // namespace qvo
