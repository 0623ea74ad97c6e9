#include <gtest/gtest.h>

#include "pipeline/screen_static.h"
#include "pipeline/zones.h"

namespace {

using namespace qvo;

TranslationBlock block_at(double x1, double y1, double x2, double y2) {
    TranslationBlock b;
    b.bbox = {x1, y1, x2, y2};
    return b;
}

TEST(ZonesTest, BlocksAreKeptByTheirCentre) {
    // 200 x 100 frame; the block's centre is at (0.5, 0.5).
    const std::vector<TranslationBlock> blocks = {block_at(90, 40, 110, 60)};
    const Zone left_half{0.0, 0.0, 0.5, 1.0}, right_quarter{0.75, 0.0, 1.0, 1.0}, centre{0.4, 0.4, 0.6, 0.6};
    struct Case {
        std::vector<Zone> include, exclude;
        bool kept;
    };
    const Case cases[] = {
        {{}, {}, true},
        {{left_half}, {}, true},  // the edge counts as inside
        {{right_quarter}, {}, false},
        {{right_quarter, centre}, {}, true},
        {{}, {centre}, false},
        {{centre}, {left_half}, false},  // exclude wins
    };
    for (const Case& c : cases) EXPECT_EQ(filter_blocks_by_zones(blocks, c.include, c.exclude, 200, 100).size(), c.kept ? 1u : 0u);
}

TEST(ZonesTest, ZonePixelsAreTruncatedAndTinyZonesSkipped) {
    const auto r = zone_pixel_rect({0.1, 0.25, 0.55, 0.999}, 1920, 1080);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->x1, 192);
    EXPECT_EQ(r->y1, 270);
    EXPECT_EQ(r->x2, 1056);
    EXPECT_EQ(r->y2, 1078);
    EXPECT_FALSE(zone_pixel_rect({0.0, 0.0, 5.0 / 1920, 0.5}, 1920, 1080));
    EXPECT_TRUE(zone_pixel_rect({0.0, 0.0, 6.0 / 1920 + 1e-9, 0.5}, 1920, 1080));
}

TEST(ZonesTest, ScreenIsStaticBelowThreshold) {
    const cv::Mat grey(1080, 1920, CV_8UC3, cv::Scalar(100, 100, 100));
    cv::Mat slightly = grey.clone();
    slightly.setTo(cv::Scalar(101, 101, 101));  // one grey level: below 0.005 * 255
    cv::Mat changed = grey.clone();
    changed.setTo(cv::Scalar(102, 102, 102));
    EXPECT_TRUE(is_screen_static(grey, slightly, {}));
    EXPECT_FALSE(is_screen_static(grey, changed, {}));
    EXPECT_FALSE(is_screen_static(grey, cv::Mat(), {}));
    EXPECT_FALSE(is_screen_static(grey, cv::Mat(1080, 1920, CV_8UC1, cv::Scalar(100)), {}));
    EXPECT_FALSE(is_screen_static(grey, cv::Mat(720, 1280, CV_8UC3, cv::Scalar(100, 100, 100)), {}));
}

TEST(ZonesTest, StaticTestLooksOnlyInsideIncludeZones) {
    const cv::Mat before(1080, 1920, CV_8UC3, cv::Scalar(100, 100, 100));
    cv::Mat after = before.clone();
    after(cv::Rect(1500, 800, 400, 200)).setTo(cv::Scalar(255, 255, 255));  // bottom-right changes
    const Zone top_left{0.0, 0.0, 0.5, 0.5}, bottom_right{0.7, 0.7, 1.0, 1.0}, tiny{0.0, 0.0, 0.002, 0.002};
    EXPECT_TRUE(is_screen_static(before, after, {top_left}));
    EXPECT_FALSE(is_screen_static(before, after, {top_left, bottom_right}));
    EXPECT_TRUE(is_screen_static(before, after, {tiny}));  // every zone skipped: nothing differs
}

}  // namespace
