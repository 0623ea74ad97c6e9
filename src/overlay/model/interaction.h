#pragma once
// What the pointer means on the overlay while it is interactive: which box lies under it,
// when the hover changes, which line items a rubber band or a right click names, and where
// the tooltip goes. Decisions only; the overlay window turns them into drawing and edits.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "overlay/model/box_geometry.h"
#include "overlay/model/canvas_items.h"
#include "overlay/model/font_metrics.h"
#include "overlay/model/visual_item.h"

namespace qvo {

// The first visual item whose drawn box holds the point, edges included.
std::optional<std::size_t> visual_item_at(const std::vector<VisualItem>& items, double x, double y);

// Hovering stays the same while the pointer stays over the same blocks, or over none.
// `before` holds the block_ids of the item hovered so far.
bool same_hover(const std::optional<std::vector<int>>& before, const VisualItem* now);

// Whether a drawn item still carries one of the hovered blocks; when none does, the hover
// and its tooltip have outlived their box.
bool hover_still_drawn(const std::vector<VisualItem>& items, const std::optional<std::vector<int>>& hovered);

// The band between two pointer positions, corners ordered; nothing while it is less than
// 5 pixels wide or high, so a click with a shaking hand merges nothing.
std::optional<BoxF> rubber_band_box(double x1, double y1, double x2, double y2);

// Box signatures of every line of every member of `item`, members in order.
std::vector<std::string> line_signatures(const VisualItem& item);

// Box signatures of every drawn item the band touches (edges included), items in order.
std::vector<std::string> rubber_band_signatures(const std::vector<VisualItem>& items, const BoxF& band);

// The recognised text of every member, one per line: what the tooltip shows.
std::string source_text_of(const VisualItem& item);

struct TooltipBox {
    double left = 0, top = 0, width = 0, height = 0;
    double line_height = 0;
    std::vector<std::string> lines;
    FontSpec font;
};

// Centred above the pointer, never closer than 10 pixels to the top or left edge.
TooltipBox tooltip_box(std::string_view text, double x, double y, const std::string& font_family,
                       const FontMetrics& metrics);

inline constexpr const char* TOOLTIP_TAG = "tooltip";
void draw_tooltip(CanvasItems& canvas, const TooltipBox& box);

// The name the key state is asked for: the configured interactive key, lower-cased, with
// the Windows names of the modifiers ("control", "menu") mapped to ours.
std::string interactive_key_name(std::string_view configured);

}  // namespace qvo
