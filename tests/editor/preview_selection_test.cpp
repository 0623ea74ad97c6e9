/*
 * Tests turning mouse input on the preview into selections and zones. press_selection and
 * release_selection edit the selected raw signatures of a PreviewState, finding blocks through the
 * frame's geometry on the canvas, and add_zone_from_drag writes a dragged rectangle as fractions
 * under the config key of the current zone mode. Each case starts from a fresh fixture state, so
 * selections compare as the signature sets of whole blocks.
 */
#include <gtest/gtest.h>

#include "core/config.h"
#include "editor/model/preview_selection.h"
#include "editor/preview_fixture.h"

namespace qvo {
namespace {

using test::signatures_of;
using test::three_block_state;

// The fixture's 400 x 200 frame drawn at scale 1 on a 600 x 300 canvas: offset (100, 50).
// Block 1 spans canvas (120, 70)-(280, 115), block 2 (350, 70)-(450, 90), block 3
// (350, 200)-(450, 220).
constexpr PixelSize kCanvas{600, 300};

TEST(PreviewPress, ClicksSelectToggleAndClear) {
    struct Case {
        const char* name;
        std::initializer_list<int> selected_before;
        CanvasPoint point;
        bool modifier;
        std::initializer_list<int> selected_after;
        // The outcome's two flags: whether to redraw, and whether the press starts a rubber band
        // that release will finish.
        PressOutcome expected;
    } cases[] = {
        {"click selects all lines of a block", {2}, {150, 100}, false, {1}, {true, false}},
        {"click on the block's edge", {}, {280, 115}, false, {1}, {true, false}},
        {"modifier click adds another block", {1}, {400, 80}, true, {1, 2}, {true, false}},
        {"modifier click on a selected block deselects it", {1, 2}, {150, 75}, true, {2}, {true, false}},
        {"plain click on empty canvas clears and starts a band", {1, 3}, {20, 20}, false, {}, {true, true}},
        {"modifier click on empty canvas waits for the band", {1}, {20, 20}, true, {1}, {false, true}},
    };
    for (const Case& c : cases) {
        PreviewState state = three_block_state();
        state.selected_raw_signatures = signatures_of(state, c.selected_before);
        const PressOutcome out = press_selection(state, kCanvas, c.point, c.modifier);
        EXPECT_EQ(state.selected_raw_signatures, signatures_of(state, c.selected_after)) << c.name;
        EXPECT_EQ(out.redraw, c.expected.redraw) << c.name;
        EXPECT_EQ(out.keeps_drag, c.expected.keeps_drag) << c.name;
    }
}

TEST(PreviewPress, PartlySelectedBlockIsDeselectedWhole) {
    PreviewState state = three_block_state();
    const std::string one_line = test::signature(state.preview_blocks[0].items[1]);
    state.selected_raw_signatures = {one_line};
    // A block with any selected line counts as selected, so the modifier click removes that line
    // instead of adding the rest of the block.
    press_selection(state, kCanvas, {150, 100}, true);
    EXPECT_TRUE(state.selected_raw_signatures.empty());
}

TEST(PreviewRelease, RubberBandAddsTouchedBlocks) {
    struct Case {
        const char* name;
        std::initializer_list<int> selected_before;
        CanvasPoint start, end;
        bool modifier;
        std::initializer_list<int> selected_after;
        bool redraw;
    } cases[] = {
        {"plain band replaces the selection", {1}, {340, 60}, {460, 200}, false, {2, 3}, true},
        {"band drawn backwards", {1}, {460, 200}, {340, 60}, false, {2, 3}, true},
        {"modifier band keeps the selection", {1}, {340, 60}, {460, 95}, true, {1, 2}, true},
        {"band only touching an edge", {}, {450, 220}, {500, 260}, false, {3}, true},
        {"plain band over nothing clears", {1}, {10, 10}, {60, 40}, false, {}, true},
        {"band under 3 pixels wide changes nothing", {1}, {340, 60}, {342, 200}, false, {1}, false},
        {"band under 3 pixels high changes nothing", {1}, {0, 80}, {600, 82}, true, {1}, false},
    };
    // The band is normalised, so its corners can come in either order, and a block it touches even
    // at an edge or corner is selected; (340, 60)-(460, 200) reaches block 3 only at its top edge,
    // height 200. A band under 3 pixels on either side is ignored and reports no redraw.
    for (const Case& c : cases) {
        PreviewState state = three_block_state();
        state.selected_raw_signatures = signatures_of(state, c.selected_before);
        EXPECT_EQ(release_selection(state, kCanvas, c.start, c.end, c.modifier), c.redraw) << c.name;
        EXPECT_EQ(state.selected_raw_signatures, signatures_of(state, c.selected_after)) << c.name;
    }
}

TEST(PreviewMouse, NothingIsSelectedBeforeACaptureOrWithoutScale) {
    PreviewState no_frame = three_block_state();
    no_frame.frame = Frame();
    PreviewState no_scale = three_block_state();
    no_scale.preview_scale = 0.0;
    // An empty frame and a zero scale each disable both press and release.
    for (PreviewState* state : {&no_frame, &no_scale}) {
        const PressOutcome press = press_selection(*state, kCanvas, {150, 100}, false);
        EXPECT_FALSE(press.redraw);
        EXPECT_FALSE(release_selection(*state, kCanvas, {0, 0}, {600, 300}, false));
        EXPECT_TRUE(state->selected_raw_signatures.empty());
    }
}

TEST(PreviewMouse, SelectionMapsThroughTheLastScale) {
    PreviewState state = three_block_state();
    // 200 x 100 at (200, 100): block 1 at (210, 110)-(290, 132.5), block 2 at (325, 110)-(375, 120).
    state.preview_scale = 0.5;
    // The press maps through preview_scale, the scale of the last drawing, so (280, 112) falls
    // inside block 1's halved box and (330, 115) inside block 2's.
    press_selection(state, kCanvas, {280, 112}, false);
    EXPECT_EQ(state.selected_raw_signatures, signatures_of(state, {1}));
    press_selection(state, kCanvas, {330, 115}, false);
    EXPECT_EQ(state.selected_raw_signatures, signatures_of(state, {2}));
}

// Returns the string "missing" when the key is absent, which the cases compare against instead of
// an array.
Json zones(const Config& config, const char* key) { return config.get(key, "missing"); }

TEST(PreviewZones, DragsBecomeZonesOfTheCurrentMode) {
    struct Case {
        const char* name;
        const char* mode;
        CanvasPoint start, end;
        const char* key;
        Json stored;
    } cases[] = {
        {"inclusion", "inclusion", {200, 80}, {700, 400}, "include_zones", Json::parse("[[0.1, 0.1, 0.6, 0.5]]")},
        {"drawn backwards", "inclusion", {700, 400}, {200, 80}, "include_zones", Json::parse("[[0.1, 0.1, 0.6, 0.5]]")},
        {"beyond the frame is clamped", "exclusion", {50, -20}, {1300, 400}, "exclude_zones",
         Json::parse("[[0.0, 0.0, 1.0, 0.5]]")},
        {"unknown modes draw exclude zones", "paint", {200, 80}, {700, 400}, "exclude_zones",
         Json::parse("[[0.1, 0.1, 0.6, 0.5]]")},
        {"4 pixels (0.004) is too narrow", "inclusion", {200, 80}, {204, 400}, "include_zones", "missing"},
        {"6 pixels (0.0075) is enough", "inclusion", {200, 80}, {206, 400}, "include_zones",
         Json::parse("[[0.1, 0.1, 0.106, 0.5]]")},
        {"eraser adds nothing", "eraser", {200, 80}, {700, 400}, "include_zones", "missing"},
        {"normal mode adds nothing", "normal", {200, 80}, {700, 400}, "exclude_zones", "missing"},
    };
    for (const Case& c : cases) {
        // A 1000 x 800 frame at scale 1 on a 1200 x 800 canvas: offset (100, 0).
        PreviewState state;
        state.frame = cv::Mat(800, 1000, CV_8UC3, cv::Scalar::all(0));
        Config config{Json::object()};
        config.set("zone_mode", c.mode);
        // Canvas x minus 100 over 1000 and y over 800: (200, 80)-(700, 400) becomes 0.1, 0.1, 0.6,
        // 0.5, with points beyond the frame clamped to 0 and 1.
        const bool added = add_zone_from_drag(state, config, {1200, 800}, c.start, c.end);
        EXPECT_EQ(added, c.stored != "missing") << c.name;
        const Json stored = zones(config, c.key);
        ASSERT_EQ(stored.size(), c.stored.size()) << c.name << ": " << stored.dump();
        if (c.stored.is_array()) {
            for (std::size_t i = 0; i < 4; ++i)
                EXPECT_NEAR(stored[0][i].get<double>(), c.stored[0][i].get<double>(), 1e-9) << c.name;
        }
        // Each drag writes only the key of its own mode, never both.
        EXPECT_FALSE(config.contains("include_zones") && config.contains("exclude_zones")) << c.name;
    }
}

TEST(PreviewZones, NewZoneIsAppendedAndNeedsAFrame) {
    Config config{Json::object()};
    config.set("zone_mode", "inclusion");
    config.set("include_zones", Json::parse("[[0.5, 0.5, 0.9, 0.9]]"));
    PreviewState state;
    // Without a frame there is no geometry, so the drag is refused and the config keeps its one
    // zone.
    EXPECT_FALSE(add_zone_from_drag(state, config, {1000, 800}, {0, 0}, {500, 400})) << "no frame yet";
    state.frame = cv::Mat(800, 1000, CV_8UC3, cv::Scalar::all(0));
    ASSERT_TRUE(add_zone_from_drag(state, config, {1000, 800}, {0, 0}, {500, 400}));
    // The new zone goes after the existing one; at scale 1 with no offset, (500, 400) on 1000 ×
    // 800 becomes (0.5, 0.5).
    EXPECT_EQ(config.get("include_zones"), Json::parse("[[0.5, 0.5, 0.9, 0.9], [0.0, 0.0, 0.5, 0.5]]"));
}

}  // namespace
}  // namespace qvo
