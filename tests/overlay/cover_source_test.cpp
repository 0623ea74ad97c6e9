/*
 * Tests the cover_source_text setting of a redraw plan. When it is on, the background and border
 * are drawn over the union of the fitted text box and the OCR source box. The text keeps the size
 * and position it was fitted with. The second test shows that collisions between items are judged
 * on the boxes as drawn. The helpers from redraw_helpers build the items, the settings and the
 * plan.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/config.h"
#include "overlay/model/redraw_plan.h"
#include "redraw_helpers.h"

namespace qvo {
namespace {

using test::drawn_sizes;
using test::item;
using test::redraw;
using test::settings_of;

TEST(CoverSourceText, CoverSourceTextGrowsTheBoxNotTheText) {
    // "Hi" fits at 14 in 26 x 32, centred on the source: (187, 114)-(213, 146).
    const BoxF fitted{187, 114, 213, 146};
    struct Case {
        const char* name;
        Json config;
        BoxF source;
        BoxF expected_box;
    };
    // With the setting on, the expected box is the union of source and fitted box. For the wide,
    // flat source, x comes from the source (50 to 350) and y from the fitted box (114 to 146). A
    // source inside the fitted box leaves it unchanged.
    const std::vector<Case> cases = {
        {"off keeps the fitted box", Json::object(), {100, 100, 300, 160}, fitted},
        {"missing key is off", {{"hide_bg_box", false}}, {100, 100, 300, 160}, fitted},
        {"on covers the source", {{"cover_source_text", true}}, {100, 100, 300, 160}, {100, 100, 300, 160}},
        {"on, wide and flat source", {{"cover_source_text", true}}, {50, 118, 350, 142}, {50, 114, 350, 146}},
        {"on, source inside the text box", {{"cover_source_text", true}}, {195, 117, 205, 143}, fitted},
    };
    for (const auto& c : cases) {
        const auto plan = redraw({item(1, c.source, "Hi")}, settings_of(c.config), true);
        ASSERT_EQ(plan.visual_items.size(), 1u) << c.name;
        EXPECT_EQ(*plan.visual_items[0].rendered_bbox, c.expected_box) << c.name;
        const auto bg = plan.canvas.with_tag("bg_0");
        ASSERT_EQ(bg.size(), 1u) << c.name;
        EXPECT_EQ((BoxF{bg[0]->x1, bg[0]->y1, bg[0]->x2, bg[0]->y2}), c.expected_box) << c.name;
        const auto border = plan.canvas.with_tag("border_0");
        ASSERT_EQ(border.size(), 1u) << c.name;
        EXPECT_EQ((BoxF{border[0]->x1, border[0]->y1, border[0]->x2, border[0]->y2}), c.expected_box) << c.name;
        const auto text = plan.canvas.with_tag("text_0");
        ASSERT_EQ(text.size(), 1u) << c.name;
        // The text stays anchored 6 pixels inside the fitted box whatever size the background
        // grows to.
        EXPECT_EQ(text[0]->x1, fitted[0] + 6) << c.name;
        EXPECT_EQ(text[0]->y1, fitted[1] + 6) << c.name;
        EXPECT_EQ(text[0]->font.size, 14) << c.name;
    }
}

TEST(CoverSourceText, CoveredBoxesCollideOnWhatIsDrawn) {
    // The sources overlap (IoU 0.6) but the short texts fitted on them do not.
    const std::vector<ActiveItem> items = {item(1, {100, 100, 300, 160}, "ab"), item(2, {150, 100, 350, 160}, "cd")};
    const Json separate = {{"merge_overlapping_mode", "separate"}};
    EXPECT_EQ(drawn_sizes(redraw(items, settings_of(separate))), (std::vector<int>{14, 14}));
    // Copied from the separate settings so that cover_source_text is the only difference between
    // the two runs.
    Json covered = separate;
    covered["cover_source_text"] = true;
    // Shrinking never frees covered boxes, so both end at the smallest size.
    EXPECT_EQ(drawn_sizes(redraw(items, settings_of(covered))), (std::vector<int>{8, 8}));
}

}  // namespace
}  // namespace qvo
