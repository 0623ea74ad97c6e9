#pragma once
// Where text sits on a frame, independent of what it says, so that two screens of the same
// kind (a dialogue box, an inventory) can be recognised as alike.

#include <vector>

#include <nlohmann/json.hpp>

#include "records/records.h"

namespace qvo {

struct LayoutFeatures {
    std::vector<double> grid_feature;          // 10 x 10 cells, row by row, summing to 1
    std::vector<double> centroid_histogram_x;  // 10 vertical strips, left to right
    std::vector<double> centroid_histogram_y;  // 10 horizontal strips, top to bottom
};

LayoutFeatures extract_layout_features(const std::vector<OcrItem>& items, int image_height, int image_width);

// 0.0 (unlike, or a record missing) to 1.0 (identical distribution).
double compare_layout_features(const LayoutFeatures& a, const LayoutFeatures& b);

// Stored in structure-profile files under these member names.
void to_json(nlohmann::ordered_json& j, const LayoutFeatures& f);
void from_json(const nlohmann::ordered_json& j, LayoutFeatures& f);

}  // namespace qvo
