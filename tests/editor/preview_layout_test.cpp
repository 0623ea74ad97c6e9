/*
 * Tests the preview layout functions: how a frame is fitted and centred on a canvas, how image
 * boxes and fractional zones map to canvas rectangles and back, the edge exclusion bands, the
 * outline style chosen for a block, which block a canvas point hits, and regrouping of the kept
 * OCR items. Inputs are built directly or from the fixture's three-block state, so every expected
 * rectangle can be checked by hand.
 */
#include <gtest/gtest.h>

#include "core/config.h"
#include "editor/model/preview_grouping.h"
#include "editor/model/preview_layout.h"
#include "editor/preview_fixture.h"

namespace qvo {
namespace {

using test::preview_item;
using test::signature;

TEST(PreviewGeometry, FrameShrinksToFitAndIsCentredButNeverEnlarged) {
    // Scale is the smaller of canvas over frame on each side, capped at 1; the scaled size is
    // truncated and the leftover split in half, rounding down. For 1000 × 333 on 500 × 500: scale
    // 0.5, height 166.5 becomes 166, and dy = (500 − 166) / 2 = 167.
    struct Case {
        PixelSize canvas, frame;
        double scale;
        int scaled_width, scaled_height, dx, dy;
    } cases[] = {
        {{800, 600}, {400, 300}, 1.0, 400, 300, 200, 150},  // smaller frame: real pixels, centred
        {{960, 540}, {1920, 1080}, 0.5, 960, 540, 0, 0},
        {{500, 500}, {1000, 300}, 0.5, 500, 150, 0, 175},   // width decides
        {{101, 101}, {50, 50}, 1.0, 50, 50, 25, 25},        // odd leftover rounds down
        {{500, 500}, {1000, 333}, 0.5, 500, 166, 0, 167},   // scaled size truncated
    };
    for (const Case& c : cases) {
        const PreviewGeometry g = fit_frame(c.canvas, c.frame);
        SCOPED_TRACE(testing::Message() << c.frame.width << "x" << c.frame.height << " on " << c.canvas.width);
        EXPECT_DOUBLE_EQ(g.scale, c.scale);
        EXPECT_EQ(g.scaled_width, c.scaled_width);
        EXPECT_EQ(g.scaled_height, c.scaled_height);
        EXPECT_EQ(g.dx, c.dx);
        EXPECT_EQ(g.dy, c.dy);
    }
}

TEST(PreviewGeometry, CanvasNotLaidOutFallsBackToWindowThenDefault) {
    // Each side comes from the canvas when at least 100, else from the window when large enough,
    // else from the 640 × 360 default; {99, 300} with a 50 × 50 window gives width 640 and height
    // 300.
    struct Case {
        PixelSize canvas, window, expected;
    } cases[] = {
        {{800, 450}, {10, 10}, {800, 450}},
        {{1, 1}, {900, 500}, {900, 500}},
        {{1, 1}, {50, 99}, {640, 360}},
        {{300, 99}, {800, 600}, {300, 600}},  // each side on its own
        {{99, 300}, {50, 50}, {640, 300}},
        {{100, 100}, {0, 0}, {100, 100}},     // 100 counts as laid out
    };
    for (const Case& c : cases) EXPECT_EQ(effective_canvas_size(c.canvas, c.window), c.expected);
}

TEST(PreviewGeometry, MapsImageBoxesZonesAndBackToFractions) {
    // A canvas point is the image coordinate times 0.5 plus the offset, so x 100 maps to 150 and y
    // 200 to 150; zone fractions are first multiplied by the scaled 800 × 400.
    const PreviewGeometry g = geometry_at_scale({1000, 500}, {1600, 800}, 0.5);  // 800 x 400 at (100, 50)
    EXPECT_EQ(g.to_canvas(std::array<double, 4>{100, 200, 300, 400}), (CanvasRect{150, 150, 250, 250}));
    EXPECT_EQ(g.zone_to_canvas(Zone{0.25, 0.5, 1.0, 1.0}), (CanvasRect{300, 250, 900, 450}));
    // to_fraction inverts this, (300 − 100) / 800 = 0.25, and clamps points outside the image to 0
    // and 1.
    const CanvasPoint inside = g.to_fraction({300, 250});
    EXPECT_DOUBLE_EQ(inside.x, 0.25);
    EXPECT_DOUBLE_EQ(inside.y, 0.5);
    const CanvasPoint outside = g.to_fraction({-40, 999});
    EXPECT_DOUBLE_EQ(outside.x, 0.0);
    EXPECT_DOUBLE_EQ(outside.y, 1.0);
}

TEST(PreviewGeometry, EdgeBandsInScaledPixelsWithInnerEdgesTruncated) {
    GroupingParams p;
    // A default GroupingParams has no band enabled.
    EXPECT_TRUE(edge_band_rects(p, 960, 540).empty());
    p.top_edge_exclusion_enabled = p.bottom_edge_exclusion_enabled = true;
    p.left_edge_exclusion_enabled = p.right_edge_exclusion_enabled = true;
    const auto bands = edge_band_rects(p, 960, 540);
    ASSERT_EQ(bands.size(), 4u);
    // Bands come in the order top, bottom, left, right, each running from its frame edge inward
    // across the full other side; the top inner edge is truncated to 43.
    const std::array<int, 4> expected[] = {{0, 0, 960, 43}, {0, 513, 960, 540}, {0, 0, 48, 540}, {912, 0, 960, 540}};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ((std::array<int, 4>{bands[i].x1, bands[i].y1, bands[i].x2, bands[i].y2}), expected[i]) << i;
}

TEST(BlockOutlineStyle, FirstMatchingRowWins) {
    const OcrItem a = preview_item(1, "alpha", 10, 10, 100, 30);
    const OcrItem b = preview_item(2, "beta", 10, 40, 100, 60);
    const TranslationBlock pair = make_block(1, {a, b});
    const TranslationBlock single = make_block(2, {a});
    const std::string other = "00000000_0_0_5_5";
    const MergeGroups none;
    const MergeGroups merged = {{signature(a), signature(b)}};
    const MergeGroups half_merged = {{signature(a), other}};
    const SeparateGroups apart;
    const SeparateGroups separated = {SeparateGroup::of_lines({other, signature(b)})};
    // Kept apart from another block as a whole: the block holds one part entirely.
    const SeparateGroups kept_whole = {SeparateGroup{{{signature(a), signature(b)}, {other}}}};
    // The styles are tried in the order selected, separated, merged, paragraph, single, and the
    // first that applies wins, so a selected block gets the width 3 style even when merged or
    // separated; a selection only counts when it holds one of this block's lines.
    struct Case {
        const char* name;
        const TranslationBlock& block;
        std::set<std::string> selected;
        const MergeGroups& merges;
        const SeparateGroups& separates;
        BlockOutlineStyle expected;
    } cases[] = {
        {"single", single, {}, none, apart, {"#5D3FD3", 2, "#FFFFFF"}},
        {"paragraph", pair, {}, none, apart, {"#3399FF", 2, "#FFFFFF"}},
        {"merged", pair, {}, merged, apart, {"#33FF33", 2, "#000000"}},
        {"one shared signature merges nothing", pair, {}, half_merged, apart, {"#3399FF", 2, "#FFFFFF"}},
        {"separated through one signature", pair, {}, merged, separated, {"#FF3333", 2, "#FFFFFF"}},
        {"kept apart as a whole block", pair, {}, none, kept_whole, {"#FF3333", 2, "#FFFFFF"}},
        {"selected and merged", pair, {signature(b)}, merged, apart, {"#FFD700", 3, "#000000"}},
        {"selected and separated", pair, {signature(a)}, none, separated, {"#FFD700", 3, "#000000"}},
        {"selection of another block", single, {signature(b)}, none, apart, {"#5D3FD3", 2, "#FFFFFF"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(block_outline_style(c.block, c.selected, c.merges, c.separates), c.expected) << c.name;
}

TEST(BlockHitTest, EdgesCountAndTheFirstBlockInOrderWins) {
    PreviewState state = test::three_block_state();
    // Block 4 overlaps block 2; block 2 comes first.
    state.preview_blocks.push_back(make_block(4, {preview_item(9, "over", 300, 30, 380, 60)}));
    // The 400 × 200 frame fits the 800 × 400 canvas unscaled, so block 1's box (20, 20)-(180, 65)
    // lands at (220, 120)-(380, 165), edges included.
    const PreviewGeometry g = fit_frame({800, 400}, frame_size(state.frame));  // scale 1 at (200, 100)
    struct Case {
        CanvasPoint point;
        std::optional<std::size_t> expected;
    } cases[] = {
        {{220, 120}, 0},              // corner of block 1
        {{380, 165}, 0},              // bottom-right corner
        {{381, 165}, std::nullopt},
        {{520, 135}, 1},              // inside blocks 2 and 4
        {{570, 155}, 3},
        {{10, 10}, std::nullopt},
    };
    // block_at returns the index in preview_blocks, not the block id: block 4 is index 3, and
    // (570, 155) lies below block 2's bottom at 140, so only block 4 is hit.
    for (const Case& c : cases) EXPECT_EQ(block_at(state.preview_blocks, g, c.point), c.expected) << c.point.x;
}

TEST(RegroupPreview, GroupsWithTheFramesSizeMergeGroupsAndGrammarHook) {
    Config config{Json::object()};
    config.set("right_edge_exclusion_enabled", true);
    config.set("enable_grammar_pass", true);
    PreviewState state;
    regroup_preview(state, config, {}, {});
    EXPECT_TRUE(state.preview_blocks.empty()) << "no frame, nothing to group";

    state.frame = cv::Mat(1000, 2000, CV_8UC3, cv::Scalar::all(0));
    // Right band of a 2000 wide frame starts at 1900: this item stays, though it would lie
    // in the band of the 1920 pixel default width.
    const OcrItem near_right = preview_item(1, "Near the right edge", 1700, 500, 1850, 520);
    const OcrItem top = preview_item(2, "Top words", 100, 100, 300, 120);
    const OcrItem bottom = preview_item(3, "Far below", 100, 700, 300, 720);
    state.preview_raw_items = {near_right, top, bottom};

    std::pair<int, int> hook_size{};
    // The hook passes the groups through unchanged and records the height and width it gets, which
    // must come from the frame, 1000 × 2000.
    const GrammarPassHook hook = [&](const ItemGroups& groups, int h, int w) {
        hook_size = {h, w};
        return groups;
    };
    const MergeGroups merges = {{signature(top), signature(bottom)}};
    // Two blocks are expected: the merge group joins top and bottom, 600 pixels apart, and
    // near_right stays on its own.
    regroup_preview(state, config, merges, hook);
    EXPECT_EQ(hook_size, std::make_pair(1000, 2000));
    ASSERT_EQ(state.preview_blocks.size(), 2u);
    std::size_t largest = 0;
    for (const auto& block : state.preview_blocks) largest = std::max(largest, block.items.size());
    EXPECT_EQ(largest, 2u) << "the merge group joins two distant lines";
    EXPECT_EQ(state.preview_raw_items.size(), 3u) << "the kept OCR items are not touched";
}

}  // namespace
}  // namespace qvo
