/*
 * Tests the zone helpers and the still-screen check. Zones are fractions of the frame (rx1, ry1,
 * rx2, ry2). The cases cover keeping blocks by their centre, turning zones into pixel rectangles
 * and comparing frames only inside include zones. They also cover turning drags into clamped
 * zones, reading hand-edited zone lists from Config while skipping bad entries, and the eraser,
 * append, clear and zone-mode helpers that edit or read that config.
 */
#include <gtest/gtest.h>

#include <optional>

#include "core/config.h"
#include "pipeline/screen_static.h"
#include "records/zones.h"

namespace {

using namespace qvo;

// Only the box is set, since the zone filter reads nothing else.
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
    // Width 200 and height 100 map the centre (100, 50) to (0.5, 0.5). A block is kept if any
    // include zone holds it, and any exclude zone holding it removes it.
    for (const Case& c : cases) EXPECT_EQ(filter_blocks_by_zones(blocks, c.include, c.exclude, 200, 100).size(), c.kept ? 1u : 0u);
}

TEST(ZonesTest, ZonePixelsAreTruncatedAndTinyZonesSkipped) {
    // Each edge is the fraction times the size, truncated: 0.1 x 1920 = 192, 0.25 x 1080 = 270,
    // 0.55 x 1920 = 1056, and 0.999 x 1080 = 1078.92 becomes 1078.
    const auto r = zone_pixel_rect({0.1, 0.25, 0.55, 0.999}, 1920, 1080);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->x1, 192);
    EXPECT_EQ(r->y1, 270);
    EXPECT_EQ(r->x2, 1056);
    EXPECT_EQ(r->y2, 1078);
    // A zone five pixels wide is too narrow and gives nullopt; one just over six pixels is enough.
    EXPECT_FALSE(zone_pixel_rect({0.0, 0.0, 5.0 / 1920, 0.5}, 1920, 1080));
    EXPECT_TRUE(zone_pixel_rect({0.0, 0.0, 6.0 / 1920 + 1e-9, 0.5}, 1920, 1080));
}

TEST(ZonesTest, ScreenIsStaticBelowThreshold) {
    const cv::Mat grey(1080, 1920, CV_8UC3, cv::Scalar(100, 100, 100));
    cv::Mat slightly = grey.clone();
    slightly.setTo(cv::Scalar(101, 101, 101));  // one grey level: below 0.005 * 255
    cv::Mat changed = grey.clone();
    changed.setTo(cv::Scalar(102, 102, 102));
    // The threshold is 0.005 x 255 = 1.275 grey levels, so a change of 1 is static and a change of
    // 2 is not.
    EXPECT_TRUE(is_screen_static(grey, slightly, {}));
    EXPECT_FALSE(is_screen_static(grey, changed, {}));
    // An empty frame, a different channel count or a different size never counts as static.
    EXPECT_FALSE(is_screen_static(grey, cv::Mat(), {}));
    EXPECT_FALSE(is_screen_static(grey, cv::Mat(1080, 1920, CV_8UC1, cv::Scalar(100)), {}));
    EXPECT_FALSE(is_screen_static(grey, cv::Mat(720, 1280, CV_8UC3, cv::Scalar(100, 100, 100)), {}));
}

TEST(ZonesTest, StaticTestLooksOnlyInsideIncludeZones) {
    const cv::Mat before(1080, 1920, CV_8UC3, cv::Scalar(100, 100, 100));
    cv::Mat after = before.clone();
    // The changed rectangle spans x 1500..1900 and y 800..1000. That is outside the top-left
    // quarter, which ends at (960, 540), but inside the bottom-right zone, which starts at (1344,
    // 756).
    after(cv::Rect(1500, 800, 400, 200)).setTo(cv::Scalar(255, 255, 255));  // bottom-right changes
    // tiny is 0.002 x 1920 = 3.84 pixels wide, below the minimum size, so it is skipped.
    const Zone top_left{0.0, 0.0, 0.5, 0.5}, bottom_right{0.7, 0.7, 1.0, 1.0}, tiny{0.0, 0.0, 0.002, 0.002};
    EXPECT_TRUE(is_screen_static(before, after, {top_left}));
    EXPECT_FALSE(is_screen_static(before, after, {top_left, bottom_right}));
    EXPECT_TRUE(is_screen_static(before, after, {tiny}));  // every zone skipped: nothing differs
}

TEST(ZonesTest, DragsBecomeClampedZonesAboveTheMinimumSize) {
    // Fractions as the overlay computes them on a 1000 x 800 canvas.
    struct Case {
        double x1, y1, x2, y2;
        std::optional<Zone> zone;
    };
    const Case cases[] = {
        {0.1, 0.1, 0.6, 0.5, Zone{0.1, 0.1, 0.6, 0.5}},
        {0.6, 0.5, 0.1, 0.1, Zone{0.1, 0.1, 0.6, 0.5}},   // dragged right to left, bottom to top
        {0.5, 0.5, 1.3, 1.2, Zone{0.5, 0.5, 1.0, 1.0}},   // beyond the canvas edge
        {-0.2, 0.2, 0.3, 0.4, Zone{0.0, 0.2, 0.3, 0.4}},
        {0.1, 0.1, 0.104, 0.105, std::nullopt},           // 4 x 4 pixels
        {0.1, 0.1, 0.105, 0.5, std::nullopt},             // exactly 0.005 wide is still too small
        {0.1, 0.1, 0.5, 0.1, std::nullopt},
        {1.1, 0.2, 1.4, 0.6, std::nullopt},               // wholly outside: nothing left after clamping
    };
    for (const Case& c : cases) {
        // Corners are reordered and clamped to 0..1 before the size check, and a side of 0.005 or
        // less is rejected.
        const auto zone = zone_between(c.x1, c.y1, c.x2, c.y2);
        ASSERT_EQ(zone.has_value(), c.zone.has_value()) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
        if (zone) {
            EXPECT_DOUBLE_EQ(zone->rx1, c.zone->rx1);
            EXPECT_DOUBLE_EQ(zone->ry1, c.zone->ry1);
            EXPECT_DOUBLE_EQ(zone->rx2, c.zone->rx2);
            EXPECT_DOUBLE_EQ(zone->ry2, c.zone->ry2);
        }
    }
}

TEST(ZonesTest, HandEditedZonesThatAreNotZonesAreSkippedEverywhere) {
    Config config;
    config.set(INCLUDE_ZONES, Json::parse(R"([[0.1, 0.1, 0.5, 0.5], "left", [0.1, 0.2, 0.3], [0.6, 0.1, 0.2, 0.5],
        [0.1, 0.1, 1.5, 0.5], [-0.1, 0.0, 0.5, 0.5], [0.2, 0.2, 0.2, 0.4], [0.5, 0.5, 0.9, 0.9]])"));
    config.set(EXCLUDE_ZONES, Json::parse(R"({"not": "a list"})"));
    // Only the first and last entries are zones. The others are a string, three numbers, a
    // reversed x range, a side beyond 1, a negative edge and a zero-width range.
    EXPECT_EQ(read_zones(config, INCLUDE_ZONES), (std::vector<Zone>{{0.1, 0.1, 0.5, 0.5}, {0.5, 0.5, 0.9, 0.9}}));
    // A value that is not a list reads as no zones.
    EXPECT_TRUE(read_zones(config, EXCLUDE_ZONES).empty());

    // The eraser passes over the bad entries (a reversed zone "holding" the point) and leaves
    // them where they are; appending keeps them too.
    config.set(INCLUDE_ZONES, Json::parse(R"([[0.6, 0.6, 0.2, 0.2], [0.1, 0.1, 0.9, 0.9]])"));
    EXPECT_TRUE(remove_zone_at(config, 0.4, 0.4));
    // The reversed zone stays in the list while the valid zone holding the point is removed.
    EXPECT_EQ(config.get(INCLUDE_ZONES), Json::parse("[[0.6, 0.6, 0.2, 0.2]]"));
    EXPECT_FALSE(remove_zone_at(config, 0.4, 0.4));
    // Appending to the non-list value still yields one readable zone afterwards.
    append_zone(config, EXCLUDE_ZONES, {0.1, 0.1, 0.2, 0.2});  // the list was not a list
    EXPECT_EQ(read_zones(config, EXCLUDE_ZONES).size(), 1u);
}

TEST(ZonesTest, EraserTakesTheExcludeZoneFirstAndOneZonePerClick) {
    Config config;
    append_zone(config, INCLUDE_ZONES, {0.0, 0.0, 1.0, 1.0});
    append_zone(config, INCLUDE_ZONES, {0.1, 0.1, 0.3, 0.3});
    append_zone(config, EXCLUDE_ZONES, {0.2, 0.2, 0.4, 0.4});
    // The point (0.26, 0.26) lies in all four zones, so each click shows which zone goes first.
    append_zone(config, EXCLUDE_ZONES, {0.25, 0.25, 0.3, 0.3});

    EXPECT_TRUE(remove_zone_at(config, 0.26, 0.26));  // the first exclude zone holding it
    EXPECT_EQ(read_zones(config, EXCLUDE_ZONES), (std::vector<Zone>{{0.25, 0.25, 0.3, 0.3}}));
    EXPECT_EQ(read_zones(config, INCLUDE_ZONES).size(), 2u);
    EXPECT_TRUE(remove_zone_at(config, 0.26, 0.26));
    EXPECT_TRUE(read_zones(config, EXCLUDE_ZONES).empty());
    // Once both exclude zones are gone, include zones go in list order, so the whole-frame zone is
    // removed first.
    EXPECT_TRUE(remove_zone_at(config, 0.26, 0.26));  // now the first include zone
    EXPECT_EQ(read_zones(config, INCLUDE_ZONES), (std::vector<Zone>{{0.1, 0.1, 0.3, 0.3}}));
    // No zone left holds (0.9, 0.9), so nothing is removed.
    EXPECT_FALSE(remove_zone_at(config, 0.9, 0.9));

    clear_zones(config);
    // Clearing leaves both keys as empty arrays rather than removing them.
    EXPECT_EQ(config.get(INCLUDE_ZONES), Json::array());
    EXPECT_EQ(config.get(EXCLUDE_ZONES), Json::array());
}

TEST(ZonesTest, ZoneModeReadsTheFourToolsAndNormalWhenMissing) {
    Config config;
    // A missing key reads as normal.
    EXPECT_EQ(read_zone_mode(config), ZoneMode::normal);
    const std::pair<const char*, ZoneMode> cases[] = {{"normal", ZoneMode::normal},       {"inclusion", ZoneMode::inclusion},
                                                      {"exclusion", ZoneMode::exclusion}, {"eraser", ZoneMode::eraser},
                                                      {"Inclusion", ZoneMode::other},     {"", ZoneMode::other}};
    for (const auto& [value, mode] : cases) {
        config.set("zone_mode", value);
        EXPECT_EQ(read_zone_mode(config), mode) << value;
    }
}

}  // namespace
