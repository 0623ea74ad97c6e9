/*
 * Tests the rounded-rectangle helper and the tag operations of CanvasItems. A positive radius
 * gives fill pieces (rectangles and corner ovals) and then stroke pieces (edge lines and corner
 * arcs). The call returns the id of the first piece. A radius of zero or less gives one plain
 * rectangle, and no colours give nothing. The last test restyles and removes pieces through the
 * tags they were drawn with.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "overlay/model/canvas_items.h"
#include "overlay/model/ui_utils.h"

namespace qvo {
namespace {

using Kind = CanvasItemKind;

// Kinds in canvas order, so a test can check the order in which pieces were added.
std::vector<Kind> kinds(const CanvasItems& canvas) {
    std::vector<Kind> out;
    for (const auto& item : canvas.items()) out.push_back(item.kind);
    return out;
}

TEST(DrawRoundedRectangle, RadiusIsLimitedToHalfTheShorterSide) {
    CanvasItems canvas;
    // The box is 100 x 30 with radius 25. Half the shorter side is 15, so every corner uses r =
    // 15.
    const auto first = draw_rounded_rectangle(canvas, 10, 20, 110, 50, 25, "#191919", "#5D3FD3", 2, {"bg_0"});
    const std::vector<Kind> expected = {Kind::Rectangle, Kind::Rectangle, Kind::Oval, Kind::Oval, Kind::Oval,
                                        Kind::Oval,      Kind::Line,      Kind::Line, Kind::Line, Kind::Line,
                                        Kind::Arc,       Kind::Arc,       Kind::Arc,  Kind::Arc};
    ASSERT_EQ(kinds(canvas), expected);
    const auto& items = canvas.items();
    EXPECT_EQ(first, items[0].id);
    // r = 15 on the 30-pixel height.
    EXPECT_EQ((std::array{items[0].x1, items[0].y1, items[0].x2, items[0].y2}), (std::array{25.0, 20.0, 95.0, 50.0}));
    // The second rectangle spans y 20 + 15 to 50 - 15, so it is flat at y = 35, because 2r equals
    // the height.
    EXPECT_EQ((std::array{items[1].x1, items[1].y1, items[1].x2, items[1].y2}), (std::array{10.0, 35.0, 110.0, 35.0}));
    // The last of the four ovals is the top-right corner: a 30-pixel circle from x = 110 - 30 to
    // 110.
    EXPECT_EQ((std::array{items[5].x1, items[5].y1, items[5].x2, items[5].y2}), (std::array{80.0, 20.0, 110.0, 50.0}));
    // The fourth line is the right edge, from y 35 to 35. It has no length left once both corners
    // take their radius.
    EXPECT_EQ((std::array{items[9].x1, items[9].y1, items[9].x2, items[9].y2}), (std::array{110.0, 35.0, 110.0, 35.0}));
    // The six fill pieces carry the fill colour and no outline; the stroke is left to the lines
    // and arcs.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(items[i].fill, "#191919");
        EXPECT_EQ(items[i].outline, "");
    }
    // Each arc covers a quarter turn on a 30-pixel circle. The arcs start at 90, 0, 180 and 270
    // degrees in the order they are added.
    const std::vector<double> starts = {90, 0, 180, 270};
    for (int i = 0; i < 4; ++i) {
        const auto& arc = items[10 + i];
        EXPECT_EQ(arc.start, starts[i]);
        EXPECT_EQ(arc.extent, 90);
        EXPECT_EQ(arc.x2 - arc.x1, 30);
        EXPECT_EQ(arc.outline, "#5D3FD3");
        EXPECT_EQ(arc.width, 2);
    }
    // Every piece, fill and stroke alike, carries the caller's tags, so a restyle or remove by tag
    // reaches all of them.
    for (const auto& item : items) EXPECT_TRUE(item.has_tag("bg_0"));
}

// Zero and negative radii are both treated as no rounding.
TEST(DrawRoundedRectangle, PlainRectangleOrNothing) {
    for (const double radius : {0.0, -4.0}) {
        CanvasItems canvas;
        const auto id = draw_rounded_rectangle(canvas, 0, 0, 50, 30, radius, "#111111", "#222222", 3, {"t"});
        ASSERT_EQ(canvas.items().size(), 1u);
        const auto& rect = canvas.items()[0];
        EXPECT_EQ(id, rect.id);
        EXPECT_EQ(rect.kind, Kind::Rectangle);
        EXPECT_EQ(rect.fill, "#111111");
        EXPECT_EQ(rect.outline, "#222222");
        EXPECT_EQ(rect.width, 3);
        EXPECT_EQ(rect.tags, std::vector<std::string>{"t"});
    }
    CanvasItems canvas;
    // Called with no colours, nothing is drawn and no id comes back.
    EXPECT_FALSE(draw_rounded_rectangle(canvas, 0, 0, 50, 30, 5).has_value());
    EXPECT_TRUE(canvas.items().empty());
    // Only an outline: the first piece is the top line.
    const auto outline_only = draw_rounded_rectangle(canvas, 0, 0, 50, 30, 5, {}, "#333333");
    // With no fill there are no fill pieces, so the returned id belongs to the first stroke piece.
    ASSERT_TRUE(outline_only.has_value());
    EXPECT_EQ(canvas.find(*outline_only)->kind, Kind::Line);
}

// The text is tagged text_0. border_0 is a rounded outline with no fill, which is four lines and
// four arcs. border_1 is a plain rectangle because its radius is 0.
TEST(CanvasItems, RestyleAndRemoveByTag) {
    CanvasItems canvas;
    const int keep = canvas.add_text(0, 0, "x", {"F", 10}, "#FFFFFF", {"text_0"});
    draw_rounded_rectangle(canvas, 0, 0, 40, 40, 5, {}, "#5D3FD3", 2, {"border_0"});
    draw_rounded_rectangle(canvas, 50, 0, 90, 40, 0, {}, "#5D3FD3", 2, {"border_1"});

    // set_stroke changes outline and width on every piece with the tag.
    canvas.set_stroke("border_0", "#00BFFF", 3);
    const auto restyled = canvas.with_tag("border_0");
    ASSERT_EQ(restyled.size(), 8u);  // lines and arcs alike
    for (const auto* piece : restyled) {
        EXPECT_EQ(piece->outline, "#00BFFF");
        EXPECT_EQ(piece->width, 3);
    }
    // Pieces under another tag keep their stroke.
    EXPECT_EQ(canvas.with_tag("border_1")[0]->outline, "#5D3FD3");

    canvas.remove_tag("border_0");
    EXPECT_TRUE(canvas.with_tag("border_0").empty());
    canvas.remove(keep);
    EXPECT_EQ(canvas.find(keep), nullptr);
    // Removing border_0's eight pieces and the text leaves only border_1's rectangle.
    EXPECT_EQ(canvas.items().size(), 1u);
}

}  // namespace
}  // namespace qvo
