/*
 * Checks layout features built from item centres: a 10 by 10 grid plus a 10-bin histogram per
 * axis, all over a 1920 by 1080 frame. It also checks their weighted similarity score and their
 * JSON form when members are missing.
 */
#include <gtest/gtest.h>

#include "ocr/layout_features.h"

namespace qvo {
namespace {

// Every test item has the same id, text and score, so only its box affects the features.
OcrItem at(int x1, int y1, int x2, int y2) { return make_ocr_item(1, "x", 0.9, {x1, y1, x2, y2}); }

TEST(LayoutFeatures, CentresLandInCellsAndStrips) {
    // With two items, each centre adds 0.5 to its bins. The size is passed as height 1080, then
    // width 1920.
    const auto f = extract_layout_features({at(90, 90, 110, 110), at(1900, 1060, 1920, 1080)}, 1080, 1920);
    ASSERT_EQ(f.grid_feature.size(), 100u);
    EXPECT_DOUBLE_EQ(f.grid_feature[0], 0.5);   // (100, 100): column 100/192 -> 0, row 100/108 -> 0
    EXPECT_DOUBLE_EQ(f.grid_feature[99], 0.5);  // centre on the right and bottom edge: last cell
    EXPECT_DOUBLE_EQ(f.centroid_histogram_x[0], 0.5);
    EXPECT_DOUBLE_EQ(f.centroid_histogram_x[9], 0.5);
    EXPECT_DOUBLE_EQ(f.centroid_histogram_y[9], 0.5);

    const auto empty = extract_layout_features({}, 1080, 1920);
    EXPECT_EQ(empty.grid_feature, std::vector<double>(100, 0.0));
    // A zero height gives an all-zero vertical histogram.
    EXPECT_EQ(extract_layout_features({at(1, 1, 2, 2)}, 0, 1920).centroid_histogram_y, std::vector<double>(10, 0.0));
}

TEST(LayoutFeatures, Similarity) {
    const std::vector<OcrItem> top{at(100, 100, 300, 120), at(900, 200, 1100, 220)};
    const std::vector<OcrItem> bottom{at(100, 900, 300, 920), at(900, 800, 1100, 820)};
    const auto a = extract_layout_features(top, 1080, 1920);
    const auto b = extract_layout_features(bottom, 1080, 1920);
    EXPECT_DOUBLE_EQ(compare_layout_features(a, a), 1.0);
    // Same columns, different rows: only the horizontal histogram agrees (0.3 / 2).
    EXPECT_NEAR(compare_layout_features(a, b), 0.15, 1e-12);
    EXPECT_DOUBLE_EQ(compare_layout_features(a, extract_layout_features({}, 1080, 1920)), 0.0);
    // A default-built value has empty vectors and scores 0 against real features.
    EXPECT_DOUBLE_EQ(compare_layout_features(a, LayoutFeatures{}), 0.0);

    LayoutFeatures bad_grid = a;
    bad_grid.grid_feature.resize(50);
    // A grid of the wrong length adds nothing, so the two matching histograms alone give 0.3.
    // Together with the 0.15 above, this makes each histogram worth 0.15.
    EXPECT_NEAR(compare_layout_features(a, bad_grid), 0.3, 1e-12);
}

TEST(LayoutFeatures, JsonRoundTripAndMissingMembers) {
    const auto f = extract_layout_features({at(100, 100, 300, 120)}, 1080, 1920);
    // ordered_json keeps members in insertion order, so grid_feature is the first key.
    nlohmann::ordered_json j = f;
    EXPECT_EQ(j.begin().key(), "grid_feature");
    const auto back = j.get<LayoutFeatures>();
    EXPECT_DOUBLE_EQ(compare_layout_features(f, back), 1.0);
    // Members absent from the JSON come back empty and add nothing, like the resized grid. Only
    // the horizontal histogram scores here, giving 0.15.
    const auto partial = nlohmann::ordered_json{{"centroid_histogram_x", f.centroid_histogram_x}}.get<LayoutFeatures>();
    EXPECT_TRUE(partial.grid_feature.empty());
    EXPECT_NEAR(compare_layout_features(f, partial), 0.15, 1e-12);
}

}  // namespace
}  // namespace qvo
