/*
 * Builders shared by the redraw tests. They make ActiveItems with only id, box and translation
 * set, and RedrawSettings read through Config from a JSON object. They also provide a redraw call
 * that passes interactivity and the previous hover ids straight into build_redraw. drawn_sizes
 * reads a plan back by looking up each visual item's "text_" tag on the canvas.
 */
#pragma once
// Redraws on a 1000 x 800 canvas measured by the fixed-width fake metrics.

#include <optional>
#include <string>
#include <vector>

#include "core/config.h"
#include "fake_font_metrics.h"
#include "overlay/model/redraw_plan.h"

namespace qvo::test {

inline ActiveItem item(int id, const BoxF& box, const std::string& translation) {
    ActiveItem a;
    a.block_id = id;
    a.bbox = box;
    a.translated_text = translation;
    return a;
}

inline RedrawSettings settings_of(Json values) {
    Config config{std::move(values)};
    return read_redraw_settings(config);
}

inline RedrawPlan redraw(std::vector<ActiveItem> items, const RedrawSettings& settings, bool interactive = false,
                         std::optional<std::vector<int>> hovered = std::nullopt) {
    // One static metrics instance serves every call, so all redraws measure with the same fake
    // widths.
    static const FixedWidthMetrics metrics;
    RedrawInput input;
    input.active_items = std::move(items);
    input.canvas_width = 1000;
    input.canvas_height = 800;
    input.interactive = interactive;
    input.hovered_block_ids = std::move(hovered);
    return build_redraw(std::move(input), settings, metrics);
}

// The font size of each visual item's text, 0 for one not drawn.
inline std::vector<int> drawn_sizes(const RedrawPlan& plan) {
    std::vector<int> sizes;
    for (std::size_t i = 0; i < plan.visual_items.size(); ++i) {
        const auto text = plan.canvas.with_tag(visual_item_tag("text_", i));
        sizes.push_back(text.empty() ? 0 : text.front()->font.size);
    }
    return sizes;
}

}  // namespace qvo::test
