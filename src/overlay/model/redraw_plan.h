#pragma once
// One redraw of the overlay, decided without a toolkit: active items -> visual items, each
// fitted to its source box, collisions shrunk away, then the canvas items to paint. The
// overlay window runs it on every redraw and paints the result.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "overlay/model/active_item.h"
#include "overlay/model/canvas_items.h"
#include "overlay/model/font_metrics.h"
#include "overlay/model/text_layout.h"
#include "overlay/model/visual_item.h"

namespace qvo {

class Config;

inline constexpr double BORDER_WIDTH_NORMAL = 2.0;
inline constexpr double BORDER_WIDTH_HOVER = 3.0;

// Everything a redraw reads from the configuration, read once so one redraw never mixes
// old and new values.
struct RedrawSettings {
    MergeSettings merge;
    FitSettings fit;  // canvas size left at 0: the redraw input supplies it
    bool hide_bg_box = false;
    double box_corner_radius = 0.0;
    bool use_text_shadow = false;
    bool use_text_stroke = false;
    std::string bg_color = "#191919";
    std::string font_color = "#FFFFFF";
    std::string border_normal = "#5D3FD3";
    std::string border_hover = "#00BFFF";
    // The background box is at least the source text's box, so no original text shows
    // around a shorter translation; the text itself stays where the fitting put it.
    bool cover_source_text = false;
};

// The family the overlay writes in: the configured one, or the UI language's first
// preferred family for the languages whose script it may lack.
std::string overlay_font_family(std::string_view configured_family, std::string_view ui_lang);

// fit.font_family is the overlay_font_family of the configuration; a caller that has to
// substitute an installed family replaces it before the redraw.
RedrawSettings read_redraw_settings(const Config& config);

struct RedrawInput {
    std::vector<ActiveItem> active_items;  // the copy taken from the overlay model
    double canvas_width = 0.0;             // the window's size while the canvas reports < 100
    double canvas_height = 0.0;
    bool interactive = false;
    std::optional<std::vector<int>> hovered_block_ids;  // block_ids of the hovered visual item
};

struct RedrawPlan {
    std::vector<VisualItem> visual_items;  // rendered_bbox set on the drawn ones
    CanvasItems canvas;
};

// The tag of one kind of piece ("bg_", "text_shadow_", "text_stroke_", "text_",
// "border_") of the visual item at `index` in the plan.
std::string visual_item_tag(std::string_view prefix, std::size_t index);

RedrawPlan build_redraw(const RedrawInput& input, const RedrawSettings& settings, const FontMetrics& metrics);

}  // namespace qvo
