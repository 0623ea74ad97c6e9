#include "pipeline/optical_flow.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

namespace {

using namespace qvo;

// A grey 800 x 600 page with a few lines of text on it, starting `shift` pixels lower.
cv::Mat page(int shift) {
    cv::Mat grey(600, 800, CV_8UC1, cv::Scalar(30));
    for (int i = 0; i < 6; ++i)
        cv::putText(grey, "Line of dialogue " + std::to_string(i), cv::Point(100, 150 + 60 * i + shift),
                    cv::FONT_HERSHEY_SIMPLEX, 1.0, cv::Scalar(230), 2);
    return grey;
}

ActiveItem item_at(const BoxF& box) {
    ActiveItem item;
    item.bbox = box;
    return item;
}

TEST(OpticalFlowTest, BoxesFollowScrolledText) {
    std::vector<ActiveItem> items = {item_at({90, 120, 420, 160}), item_at({90, 240, 420, 280})};
    ASSERT_TRUE(track_active_items(page(0), page(-20), items));
    for (const ActiveItem& item : items) {
        EXPECT_FALSE(item.frozen);
        EXPECT_GE(item.tracking_points.size(), 2u);
    }
    EXPECT_NEAR(items[0].bbox[1], 100, 1.5);
    EXPECT_NEAR(items[0].bbox[0], 90, 1.5);
    EXPECT_NEAR(items[1].bbox[3], 260, 1.5);
}

TEST(OpticalFlowTest, BoxPushedIntoTheBorderBandFreezes) {
    // Scrolling 20 pixels a step: the box's top goes 125 -> 105 ... -> 25 (still outside the
    // band of 4 % of 600 = 24 pixels) -> 5, where it freezes.
    std::vector<ActiveItem> items = {item_at({90, 125, 420, 160})};
    for (int step = 1; step <= 5; ++step) {
        ASSERT_TRUE(track_active_items(page(-20 * (step - 1)), page(-20 * step), items));
        EXPECT_FALSE(items[0].frozen) << "step " << step;
    }
    EXPECT_NEAR(items[0].bbox[1], 25, 2);
    ASSERT_TRUE(track_active_items(page(-100), page(-120), items));
    EXPECT_TRUE(items[0].frozen);
    EXPECT_TRUE(items[0].tracking_points.empty());
    const BoxF frozen_at = items[0].bbox;
    EXPECT_FALSE(track_active_items(page(-120), page(-140), items));
    EXPECT_EQ(items[0].bbox, frozen_at);
}

TEST(OpticalFlowTest, ItemWithoutCornersStaysAndIsSeededAgainLater) {
    std::vector<ActiveItem> items = {item_at({500, 500, 700, 540})};  // empty part of the page
    EXPECT_FALSE(track_active_items(page(0), page(-20), items));
    EXPECT_EQ(items[0].bbox, (BoxF{500, 500, 700, 540}));
    EXPECT_TRUE(items[0].tracking_points.empty());
}

TEST(OpticalFlowTest, NothingIsTrackedOrRedrawnWhereThePictureStayedStill) {
    std::vector<ActiveItem> items = {item_at({90, 120, 420, 160}), item_at({90, 240, 420, 280})};
    ASSERT_TRUE(track_active_items(page(0), page(-20), items));
    const std::vector<ActiveItem> after_scroll = items;
    EXPECT_FALSE(track_active_items(page(-20), page(-20), items)) << "the same picture again";
    cv::Mat sprite = page(-20);
    cv::circle(sprite, {700, 520}, 40, cv::Scalar(200), cv::FILLED);  // away from both lines
    EXPECT_FALSE(track_active_items(page(-20), sprite, items));
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].bbox, after_scroll[i].bbox);
        EXPECT_EQ(items[i].tracking_points, after_scroll[i].tracking_points);
    }
}

// The areas whose pixels can move a box: as far as the flow reaches around each box that still
// follows the picture, within the picture, one area where they meet.
TEST(OpticalFlowTest, WatchedAreasReachAsFarAsTheFlowAroundBoxesThatFollow) {
    ActiveItem frozen = item_at({500, 300, 600, 340});
    frozen.frozen = true;
    const struct {
        const char* what;
        std::vector<ActiveItem> items;
        std::vector<cv::Rect> areas;
    } cases[] = {
        {"nothing drawn", {}, {}},
        {"one box", {item_at({90, 120, 420, 160})}, {{42, 72, 426, 136}}},
        {"a frozen box is not watched", {frozen}, {}},
        {"at the edge, cut to the picture", {item_at({10, 570.5, 200, 598})}, {{0, 522, 248, 78}}},
        {"two lines close together are one area",
         {item_at({90, 120, 420, 160}), item_at({90, 180, 300, 220})},
         {{42, 72, 426, 196}}},
        {"lines far apart are two", {item_at({90, 20, 420, 60}), item_at({90, 400, 420, 440})},
         {{42, 0, 426, 108}, {42, 352, 426, 136}}},
        {"a join that reaches a third area takes it in too",
         {item_at({0, 0, 50, 40}), item_at({0, 140, 3, 150}), item_at({100, 100, 150, 140})},
         {{0, 0, 198, 198}}},
        {"a box wholly outside the picture", {item_at({900, 700, 950, 720})}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(watched_areas(c.items, {800, 600}), c.areas) << c.what;
}

// Where the watched areas hold the same pixels, a tracking step moves nothing.
TEST(OpticalFlowTest, SameWatchedAreasLeaveEveryBoxInPlace) {
    std::vector<ActiveItem> items = {item_at({90, 120, 420, 160}), item_at({90, 360, 420, 400})};
    cv::Mat changed = page(0);
    cv::circle(changed, {700, 560}, 30, cv::Scalar(255), cv::FILLED);  // a sprite away from both
    const auto areas = watched_areas(items, changed.size());
    for (const cv::Rect& area : areas) EXPECT_TRUE(same_within(page(0), changed, area));
    EXPECT_FALSE(same_within(page(0), changed, cv::Rect(0, 0, 800, 600)));
    EXPECT_FALSE(track_active_items(page(0), changed, items));
    EXPECT_EQ(items[0].bbox, (BoxF{90, 120, 420, 160}));
}

}  // namespace
