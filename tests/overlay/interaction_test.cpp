// The overlay's pointer decisions and the zone editor's picture, without a window.

#include <gtest/gtest.h>

#include "core/config.h"
#include "fake_font_metrics.h"
#include "ocr/box_signature.h"
#include "overlay/model/interaction.h"
#include "overlay/model/zone_display.h"

namespace {

using namespace qvo;

// A drawn visual item whose members each hold the given lines.
VisualItem drawn(const BoxF& box, const std::vector<std::vector<OcrItem>>& members, std::vector<int> ids) {
    VisualItem item;
    item.block_ids = std::move(ids);
    item.bbox = box;
    item.rendered_bbox = box;
    for (const auto& lines : members) {
        ActiveItem member;
        member.items = lines;
        for (const OcrItem& line : lines) member.source_text += (member.source_text.empty() ? "" : " ") + line.text;
        item.original_items.push_back(member);
    }
    return item;
}

OcrItem line(int id, const std::string& text, std::array<int, 4> box) { return make_ocr_item(id, text, 0.9, box); }

class InteractionTest : public ::testing::Test {
protected:
    const OcrItem a1 = line(1, "Open the gate", {100, 80, 300, 100});
    const OcrItem a2 = line(2, "and go north", {100, 105, 280, 125});
    const OcrItem b1 = line(3, "Talk to the guard", {100, 300, 400, 330});
    const OcrItem c1 = line(4, "Inventory", {600, 300, 700, 330});
    // Two boxes side by side that touch at x = 300, and one apart; the middle one not drawn.
    std::vector<VisualItem> items = {
        drawn({90, 75, 300, 130}, {{a1, a2}}, {7}),
        drawn({300, 295, 410, 335}, {{b1}}, {8}),
        drawn({590, 295, 710, 335}, {{c1}}, {9}),
    };
};

TEST_F(InteractionTest, HitTestTakesTheFirstDrawnItemWithEdgesIncluded) {
    VisualItem undrawn = items[1];
    undrawn.rendered_bbox.reset();
    const std::vector<VisualItem> with_undrawn = {undrawn, items[0], items[2]};
    struct Case {
        double x, y;
        std::optional<std::size_t> hit;
    };
    const Case cases[] = {{90, 75, 0}, {300, 130, 0}, {200, 100, 0}, {89.9, 100, std::nullopt},
                          {350, 300, 1}, {300, 300, 1}, {710, 335, 2}, {500, 500, std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(visual_item_at(items, c.x, c.y), c.hit) << c.x << "," << c.y;
    EXPECT_EQ(visual_item_at(with_undrawn, 350, 300), std::nullopt);  // only drawn items count
    EXPECT_EQ(visual_item_at({}, 10, 10), std::nullopt);
}

TEST_F(InteractionTest, HoverChangesOnlyWhenTheBlocksUnderThePointerChange) {
    VisualItem same_blocks = items[2];
    same_blocks.rendered_bbox = BoxF{0, 0, 10, 10};  // moved by a redraw: still the same hover
    EXPECT_TRUE(same_hover(std::nullopt, nullptr));
    EXPECT_TRUE(same_hover(std::vector<int>{9}, &same_blocks));
    EXPECT_FALSE(same_hover(std::vector<int>{9}, nullptr));
    EXPECT_FALSE(same_hover(std::nullopt, &items[0]));
    EXPECT_FALSE(same_hover(std::vector<int>{7}, &items[1]));
    EXPECT_FALSE(same_hover(std::vector<int>{7, 8}, &items[0]));
}

TEST_F(InteractionTest, RubberBandNeedsFiveByFiveAndNamesEveryLineOfTheTouchedBoxesInOrder) {
    EXPECT_FALSE(rubber_band_box(200, 100, 203, 140));  // 3 x 40
    EXPECT_FALSE(rubber_band_box(200, 100, 240, 104.9));
    const auto band = rubber_band_box(305, 135, 300, 130);  // 5 x 5, dragged up and left
    ASSERT_TRUE(band);
    EXPECT_EQ(*band, (BoxF{300, 130, 305, 135}));

    // It touches the first box's bottom-right corner and the second's left edge only.
    const std::vector<std::string> expected = {get_box_signature(a1), get_box_signature(a2), get_box_signature(b1)};
    EXPECT_EQ(rubber_band_signatures(items, BoxF{295, 130, 300, 295}), expected);
    EXPECT_TRUE(rubber_band_signatures(items, BoxF{420, 140, 580, 290}).empty());
    // One box of two lines: both lines, which is enough for a merge.
    EXPECT_EQ(rubber_band_signatures(items, BoxF{150, 90, 160, 95}).size(), 2u);
}

TEST_F(InteractionTest, RightClickNamesEveryLineOfEveryMember) {
    const VisualItem joined = drawn({90, 75, 410, 335}, {{a1, a2}, {b1}}, {7, 8});
    EXPECT_EQ(line_signatures(joined),
              (std::vector<std::string>{get_box_signature(a1), get_box_signature(a2), get_box_signature(b1)}));
    EXPECT_EQ(source_text_of(joined), "Open the gate and go north\nTalk to the guard");
}

TEST(TooltipTest, CentredAboveThePointerAndKeptTenPixelsFromTheTopLeft) {
    const test::FixedWidthMetrics metrics;  // 11 pt: 5.5 px per ASCII character, 13 px per line
    struct Case {
        std::string text;
        double x, y;
        std::array<double, 4> expected;  // left, top, width, height
    };
    const Case cases[] = {
        // "Gate" is 22 px: 34 wide; one line: 21 high. Left = 400 - 17, top = 300 - 21 - 10.
        {"Gate", 400, 300, {383, 269, 34, 21}},
        // Two lines, the wider 11 chars = 60.5 px: 72.5 wide, 34 high; left = 400 - floor(36.25).
        {"Open\nthe gate ok", 400, 300, {364, 256, 72.5, 34}},
        {"Gate", 5, 5, {10, 10, 34, 21}},      // the top-left corner
        {"Gate", 2000, 8, {1983, 10, 34, 21}},  // not kept inside the right edge
    };
    for (const Case& c : cases) {
        const TooltipBox box = tooltip_box(c.text, c.x, c.y, "Sans", metrics);
        EXPECT_EQ((std::array{box.left, box.top, box.width, box.height}), c.expected) << c.text;
        EXPECT_EQ(box.font, (FontSpec{"Sans", 11, true}));
    }

    CanvasItems canvas;
    draw_tooltip(canvas, tooltip_box("Open\nthe gate", 400, 300, "Sans", metrics));
    const auto drawn_items = canvas.with_tag(TOOLTIP_TAG);
    ASSERT_EQ(drawn_items.size(), 3u);  // the box and one text per line
    EXPECT_EQ(drawn_items[0]->fill, "#111111");
    EXPECT_EQ(drawn_items[0]->outline, "#FFD700");
    EXPECT_EQ(drawn_items[1]->text, "Open");
    EXPECT_EQ(drawn_items[2]->y1 - drawn_items[1]->y1, 13);
    EXPECT_EQ(drawn_items[1]->x1, drawn_items[0]->x1 + 6);
}

TEST(InteractiveKeyTest, ConfiguredNamesMapToTheKeysAsked) {
    const std::pair<const char*, const char*> cases[] = {
        {"shift", "shift"}, {"Shift", "shift"}, {"ctrl", "ctrl"}, {"Control", "ctrl"},
        {"menu", "alt"},    {"alt", "alt"},     {"F9", "f9"},     {"scroll lock", "scroll lock"}};
    for (const auto& [configured, asked] : cases) EXPECT_EQ(interactive_key_name(configured), asked) << configured;
}

TEST(ZoneDisplayTest, ZonesAreNumberedPerListAndTheBannerFollowsTheTool) {
    ZoneDisplay display{{{0.1, 0.1, 0.2, 0.2}, {0.3, 0.3, 0.4, 0.4}, {0.5, 0.5, 0.6, 0.6}},
                        {{0.7, 0.7, 0.8, 0.8}},
                        ZoneMode::eraser,
                        "en",
                        "Sans",
                        1000,
                        800};
    CanvasItems canvas;
    draw_zone_display(canvas, display);
    std::vector<std::string> texts;
    for (const CanvasItem& item : canvas.items())
        if (item.kind == CanvasItemKind::Text) texts.push_back(item.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Allowed Zone 1", "Allowed Zone 2", "Allowed Zone 3", "Excluded Zone 1",
                                               "Click zone to delete [Eraser Mode] | 1:Allow 2:Exclude 3:Eraser 4:Clear ESC:Exit"}));
    // The third include zone on the canvas, dashed green, its label box above its top-left corner.
    const CanvasItem& outline = canvas.items()[6];
    EXPECT_EQ((std::array{outline.x1, outline.y1, outline.x2, outline.y2}), (std::array{500.0, 400.0, 600.0, 480.0}));
    EXPECT_EQ(outline.outline, "#00FF00");
    EXPECT_EQ(outline.dash, (std::vector<int>{4, 4}));
    const CanvasItem& label_box = canvas.items()[7];
    EXPECT_EQ((std::array{label_box.x1, label_box.y1, label_box.x2, label_box.y2}), (std::array{500.0, 385.0, 575.0, 400.0}));
    const CanvasItem& banner = canvas.items()[12];
    EXPECT_EQ((std::array{banner.x1, banner.y1, banner.x2, banner.y2}), (std::array{175.0, 20.0, 825.0, 65.0}));

    // Deleting the first include zone renumbers the others.
    display.include.erase(display.include.begin());
    display.mode = ZoneMode::other;
    CanvasItems after;
    draw_zone_display(after, display);
    EXPECT_EQ(after.items()[5].text, "Allowed Zone 2");
    EXPECT_EQ(after.items().back().text, "Drag to setup zones | 1: Allow, 2: Exclude, 3: Eraser, 4: Clear All, ESC: Exit");
}

}  // namespace
