/*
 * Tests build_redraw end to end with the fixed-width fake metrics: which items are drawn, how
 * merge and collision settings group and shrink boxes, how a streaming translation keeps its
 * layout, the order and styling of canvas pieces, and the hover border. It also checks
 * overlay_font_family and the defaults of read_redraw_settings. Collision cases count the
 * resolution lines written to verbose_blocks.log.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/config.h"
#include "overlay/model/redraw_plan.h"
#include "redraw_helpers.h"
#include "support/temp_dir.h"

namespace qvo {
namespace {

using test::drawn_sizes;
using test::item;
using test::redraw;
using test::settings_of;

// The configured family is kept unless the language has a family of its own. ja, th and both
// Chinese variants switch to theirs, zh and zh-tw to the same one, while ko and en keep whatever
// is configured.
TEST(OverlayFontFamily, LanguagesWithTheirOwnScriptUseTheirFamily) {
    struct Case {
        const char* configured;
        const char* lang;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"Malgun Gothic", "ko", "Malgun Gothic"}, {"Malgun Gothic", "en", "Malgun Gothic"},
        {"Arial", "en", "Arial"},                 {"Arial", "ko", "Arial"},
        {"Arial", "ja", "Meiryo"},                {"Malgun Gothic", "th", "Leelawadee UI"},
        {"Arial", "zh", "Microsoft YaHei"},       {"Arial", "zh-tw", "Microsoft YaHei"},
    };
    for (const auto& c : cases) EXPECT_EQ(overlay_font_family(c.configured, c.lang), c.expected) << c.lang;
}

// An empty object gives collision check and merging on, sizes 14 down to 6, a wrap floor of 40,
// square corners and a dark background. For merge_overlapping_mode, a non-ASCII value also reads
// as merge, while "separate" turns merging off.
TEST(ReadRedrawSettings, MissingKeysUseTheLayoutDefaults) {
    const RedrawSettings s = settings_of(Json::object());
    EXPECT_TRUE(s.merge.collision_check);
    EXPECT_TRUE(s.merge.merge);
    EXPECT_EQ(s.fit.font_family, "Malgun Gothic");
    EXPECT_EQ(s.fit.font_size, 14);
    EXPECT_EQ(s.fit.min_font_size, 6);
    EXPECT_EQ(s.fit.min_wrap_width, 40);
    EXPECT_EQ(s.box_corner_radius, 0);
    EXPECT_EQ(s.bg_color, "#191919");
    EXPECT_TRUE(settings_of({{"merge_overlapping_mode", "합치기"}}).merge.merge);
    EXPECT_FALSE(settings_of({{"merge_overlapping_mode", "separate"}}).merge.merge);
}

// The "<SKIP>" marker and an empty translation both yield no visual item and no canvas piece.
TEST(BuildRedraw, NothingToShowIsNotDrawn) {
    const auto plan = redraw({item(1, {0, 0, 100, 20}, "<SKIP>"), item(2, {0, 0, 100, 20}, "")}, settings_of({}));
    EXPECT_TRUE(plan.visual_items.empty());
    EXPECT_TRUE(plan.canvas.items().empty());
}

// With the check off, two boxes overlapping well past the 0.25 IoU limit both keep the start size
// 14.
TEST(BuildRedraw, CollisionCheckOffDrawsOverlappingBoxesUnshrunk) {
    const auto plan = redraw({item(1, {100, 100, 300, 140}, "First"), item(2, {110, 105, 310, 145}, "Second")},
                             settings_of({{"enable_overlay_collision_check", false}}));
    ASSERT_EQ(plan.visual_items.size(), 2u);
    EXPECT_EQ(drawn_sizes(plan), (std::vector<int>{14, 14}));
    ASSERT_TRUE(plan.visual_items[0].rendered_bbox && plan.visual_items[1].rendered_bbox);
    EXPECT_GT(get_iou(*plan.visual_items[0].rendered_bbox, *plan.visual_items[1].rendered_bbox), 0.25);
}

// Thin source boxes side by side: "ab" fits at 14 in a 26 x 32 box, wider than its source,
// so the fitted boxes overlap while the sources do not.
std::vector<ActiveItem> neighbours(double dx) {
    return {item(1, {100, 0, 102, 40}, "ab"), item(2, {100 + dx, 0, 102 + dx, 40}, "ab")};
}

// With dx 17 the IoU is 9/43, about 0.21, below the limit, so nothing changes. With dx 14 it is
// 12/40 = 0.3, and three one-point steps to 11 are needed before it drops below 0.25. A
// min_font_size of 12 ends the loop after two steps, though the boxes still collide. Both boxes
// always end at the same size.
TEST(BuildRedraw, CollisionsShrinkBothBoxesUntilResolved) {
    struct Case {
        const char* name;
        double dx;  // IoU of the boxes at 14 = (26 - dx) / (26 + dx)
        Json config;
        int expected_size;
        int expected_adjustments;
    };
    const std::vector<Case> cases = {
        {"IoU 0.21 left alone", 17, Json::object(), 14, 0},
        {"IoU 0.3 shrinks until below 0.25", 14, Json::object(), 11, 3},
        {"stops at the minimum size", 14, {{"min_font_size", 12}}, 12, 2},
    };
    for (const auto& c : cases) {
        const auto plan = redraw(neighbours(c.dx), settings_of(c.config));
        ASSERT_EQ(plan.visual_items.size(), 2u) << c.name;
        EXPECT_EQ(drawn_sizes(plan), (std::vector<int>{c.expected_size, c.expected_size})) << c.name;
        // The logged line names block 1 and the start size 14; a case with no adjustments must log
        // nothing at all.
        const std::string line = "[CollisionResolution] block_id=[1] profile=unknown font 14 -> " +
                                 std::to_string(c.expected_size) + " after " +
                                 std::to_string(c.expected_adjustments) + " adjustments";
        EXPECT_EQ(test::count_log_lines("verbose_blocks.log", line), c.expected_adjustments > 0 ? 1 : 0) << c.name;
    }
}

// Two identical boxes have IoU 1 at any size, so shrinking cannot resolve them. It stops after 15
// adjustments at 30 - 15 = 15, still above the minimum of 6, and the line is logged for block 4.
TEST(BuildRedraw, SeparateModeShrinksCoveringBoxesForAtMostFifteenIterations) {
    const BoxF box{100, 100, 400, 300};
    const auto plan = redraw({item(3, box, "Same place"), item(4, box, "Other text")},
                             settings_of({{"merge_overlapping_mode", "separate"}, {"font_size", 30}}));
    EXPECT_EQ(drawn_sizes(plan), (std::vector<int>{15, 15}));
    EXPECT_EQ(test::count_log_lines("verbose_blocks.log",
                                    "[CollisionResolution] block_id=[4] profile=unknown font 30 -> 15 after 15 adjustments"),
              1);
}

// While the model writes a translation its box neither moves nor changes size, nor does its
// font; it shows the beginning of the text, and the finished text is fitted once.
TEST(BuildRedraw, AStreamingTranslationKeepsItsBoxAndFontWhileItGrows) {
    const std::string final_text = "문을 열고 경비병과 이야기하라, 그러면 길이 열릴 것이다";
    // Draws one item with a fixed source text and the given streaming flag; everything else comes
    // from item and the settings.
    const auto draw = [](const std::string& text, bool streaming, const RedrawSettings& s) {
        ActiveItem a = item(1, {100, 100, 300, 140}, text);
        a.source_text = "Open the gate and talk to the guard";
        a.streaming = streaming;
        return redraw({a}, s);
    };
    // Run with and without cover_source_text, since either setting must keep the streaming layout
    // fixed.
    for (const bool cover : {false, true}) {
        SCOPED_TRACE(cover);
        const RedrawSettings s = settings_of({{"cover_source_text", cover}});
        std::optional<BoxF> box;
        std::optional<int> size;
        for (std::size_t n = 1; n <= final_text.size(); ++n) {
            // Bytes of the form 10xxxxxx continue a UTF-8 character, so a prefix ending just
            // before one is skipped.
            if (n < final_text.size() && (static_cast<unsigned char>(final_text[n]) & 0xC0) == 0x80)
                continue;  // mid-character: the model only ever hands out whole ones
            const auto plan = draw(final_text.substr(0, n), true, s);
            ASSERT_EQ(plan.visual_items.size(), 1u);
            ASSERT_TRUE(plan.visual_items[0].rendered_bbox);
            // The first drawn prefix fixes the box and size that every later prefix must match
            // exactly.
            if (!box) box = plan.visual_items[0].rendered_bbox, size = drawn_sizes(plan)[0];
            EXPECT_EQ(*plan.visual_items[0].rendered_bbox, *box) << n;
            EXPECT_EQ(drawn_sizes(plan)[0], *size) << n;
        }
        const auto finished = draw(final_text, false, s);
        // Once streaming is off the full text is fitted again, so its box differs from the one
        // held during streaming.
        EXPECT_NE(*finished.visual_items[0].rendered_bbox, *box) << "the finished text is fitted for itself";
    }
}

TEST(BuildRedraw, MergedItemsAreOneBoxLoggedWithAllIds) {
    // Members are ordered by top edge; 3 and 5 tie and keep the order the search reached them.
    const auto plan = redraw({item(3, {100, 100, 400, 120}, "Top"), item(4, {100, 120, 400, 140}, "Bottom"),
                              item(5, {100, 100, 400, 140}, "Other")},
                             settings_of({{"merge_overlapping_mode", "merge"}}));
    // Item 5's box covers both others, so all three join. The merged translation joins the member
    // texts with newlines in member order.
    ASSERT_EQ(plan.visual_items.size(), 1u);
    EXPECT_EQ(plan.visual_items[0].block_ids, (std::vector<int>{3, 5, 4}));
    EXPECT_EQ(plan.visual_items[0].translated_text, "Top\nOther\nBottom");
}

// The first tag of every canvas piece, in drawing order.
std::vector<std::string> tag_sequence(const RedrawPlan& plan) {
    std::vector<std::string> tags;
    for (const auto& piece : plan.canvas.items()) tags.push_back(piece.tags.at(0));
    return tags;
}

// Each line is drawn as one shadow, four stroke copies and the text itself, after the background
// and before the border. The border appears because the redraw is interactive.
TEST(BuildRedraw, DrawPassPiecesInOrder) {
    const auto s = settings_of({{"use_text_shadow", true}, {"use_text_stroke", true}, {"font_color", "#ABCDEF"}});
    // Fits at 14 in two lines wrapped at 40 pixels: "abcde", "fgh".
    const auto plan = redraw({item(1, {100, 100, 140, 200}, "abcdefgh")}, s, true);
    std::vector<std::string> expected = {"bg_0"};
    for (int line = 0; line < 2; ++line) {
        expected.insert(expected.end(), {"text_shadow_0", "text_stroke_0", "text_stroke_0", "text_stroke_0",
                                         "text_stroke_0", "text_0"});
    }
    expected.push_back("border_0");
    ASSERT_EQ(tag_sequence(plan), expected);

    const BoxF box = *plan.visual_items[0].rendered_bbox;
    const auto& items = plan.canvas.items();
    // Text starts 6 pixels in from the box's top-left corner; the next line is one line spacing of
    // 16 plus 4 lower.
    const double x = box[0] + 6, y = box[1] + 6, line_height = 16 + 4;
    const std::vector<std::array<double, 2>> offsets = {{1, 1}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}, {0, 0}};
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        // Pieces 1 to 6 belong to the first line and 7 to 12 to the second, in the order of
        // offsets: shadow at (1,1), strokes left, right, up and down by one pixel, text at (0,0).
        const auto& first = items[1 + i];
        const auto& second = items[7 + i];
        EXPECT_EQ(first.x1, x + offsets[i][0]);
        EXPECT_EQ(first.y1, y + offsets[i][1]);
        EXPECT_EQ(second.y1, y + line_height + offsets[i][1]);
        EXPECT_EQ(first.text, "abcde");
        EXPECT_EQ(second.text, "fgh");
        // Only the last piece of each line, the text, takes font_color; the shadow and the strokes
        // are black.
        EXPECT_EQ(first.fill, i + 1 == offsets.size() ? "#ABCDEF" : "#000000");
        EXPECT_EQ(first.anchor, TextAnchor::TopLeft);
        EXPECT_EQ(first.font.size, 14);
    }
    EXPECT_EQ(items[0].fill, "#191919");
    // The background rectangle covers the rendered box exactly.
    EXPECT_EQ((BoxF{items[0].x1, items[0].y1, items[0].x2, items[0].y2}), box);
}

// The background is drawn unless hide_bg_box is set, the border only when interactive, and no
// shadow or stroke without their settings.
TEST(BuildRedraw, OptionalPieces) {
    struct Case {
        const char* name;
        Json config;
        bool interactive;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"plain", Json::object(), false, {"bg_0", "text_0"}},
        {"no background box", {{"hide_bg_box", true}}, false, {"text_0"}},
        {"interactive border", {{"hide_bg_box", true}}, true, {"text_0", "border_0"}},
    };
    for (const auto& c : cases) {
        const auto plan = redraw({item(1, {100, 100, 300, 130}, "Hello")}, settings_of(c.config), c.interactive);
        EXPECT_EQ(tag_sequence(plan), c.expected) << c.name;
    }
}

// Items 2 and 3 share an edge and merge into the second visual item, so the hover id of block 3
// from the previous redraw marks that whole box as hovered.
TEST(BuildRedraw, HoveredBoxGetsTheHoverBorder) {
    const std::vector<ActiveItem> items = {item(1, {0, 0, 100, 20}, "One"), item(2, {0, 100, 100, 120}, "Two"),
                                           item(3, {0, 120, 100, 140}, "Three")};
    const auto s = settings_of({{"box_corner_radius", 6}, {"border_hover", "#00FF00"}});
    // The hovered item of the previous redraw was block 3 alone; it now shares a box with 2.
    const auto plan = redraw(items, s, true, std::vector<int>{3});
    ASSERT_EQ(plan.visual_items.size(), 2u);
    const auto normal = plan.canvas.with_tag("border_0");
    const auto hovered = plan.canvas.with_tag("border_1");
    ASSERT_EQ(normal.size(), 8u);  // rounded: four lines and four arcs
    ASSERT_EQ(hovered.size(), 8u);
    // The normal border is 2 wide in the default outline colour; the hovered one is 3 wide in
    // border_hover.
    for (const auto* piece : normal) {
        EXPECT_EQ(piece->outline, "#5D3FD3");
        EXPECT_EQ(piece->width, 2);
    }
    for (const auto* piece : hovered) {
        EXPECT_EQ(piece->outline, "#00FF00");
        EXPECT_EQ(piece->width, 3);
    }
    // With the same hover ids but interactive off, no hovered border is drawn.
    EXPECT_TRUE(redraw(items, s, false, std::vector<int>{3}).canvas.with_tag("border_1").empty());
}

}  // namespace
}  // namespace qvo
