/*
 * Maps between frame pixels, canvas coordinates and frame fractions, and picks how each block is
 * outlined. Every mapping goes through one PreviewGeometry: fit_frame makes it at redraw time,
 * while geometry_at_scale rebuilds it later from a stored scale so that clicks land where the last
 * redraw drew. effective_canvas_size should run first, so that an unlaid canvas does not shrink
 * the frame to almost nothing.
 */
#include "editor/model/preview_layout.h"

#include <algorithm>
#include <cmath>


namespace qvo {

namespace {

constexpr int MIN_LAID_OUT = 100;

// Each side falls back on its own; for example, a canvas of 1 x 500 with a window of 800 x 50
// gives 800 x 500.
int side_with_fallback(int canvas, int window, int last_resort) {
    if (canvas >= MIN_LAID_OUT) return canvas;
    if (window >= MIN_LAID_OUT) return window;
    return last_resort;
}

}  // namespace

CanvasRect rect_between(CanvasPoint a, CanvasPoint b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// The bbox is read as x1, y1, x2, y2 in frame pixels, and the two corners are mapped separately.
CanvasRect PreviewGeometry::to_canvas(const std::array<double, 4>& bbox) const {
    const CanvasPoint a = to_canvas(bbox[0], bbox[1]);
    const CanvasPoint b = to_canvas(bbox[2], bbox[3]);
    return {a.x, a.y, b.x, b.y};
}

// Fractions scale by the drawn size, not the frame's; for example, rx1 0.5 with scaled_width 800
// and dx 40 gives x 440.
CanvasRect PreviewGeometry::zone_to_canvas(const Zone& zone) const {
    return {zone.rx1 * scaled_width + dx, zone.ry1 * scaled_height + dy, zone.rx2 * scaled_width + dx,
            zone.ry2 * scaled_height + dy};
}

// A zero drawn size gives 0 instead of dividing by zero, and points left of or above the frame
// clamp to its edge.
CanvasPoint PreviewGeometry::to_fraction(CanvasPoint p) const {
    const auto fraction = [](double v, int offset, int size) {
        return size > 0 ? std::clamp((v - offset) / size, 0.0, 1.0) : 0.0;
    };
    return {fraction(p.x, dx, scaled_width), fraction(p.y, dy, scaled_height)};
}

PixelSize frame_size(const Frame& frame) { return {frame.cols, frame.rows}; }

PixelSize effective_canvas_size(PixelSize canvas, PixelSize window) {
    return {side_with_fallback(canvas.width, window.width, 640), side_with_fallback(canvas.height, window.height, 360)};
}

// Sizes truncate toward zero, and the offset goes negative when the frame at this scale is larger
// than the canvas. For example, canvas width 1000 with frame 1920 at 0.5 gives 960 and dx 20.
PreviewGeometry geometry_at_scale(PixelSize canvas, PixelSize frame, double scale) {
    PreviewGeometry g;
    g.scale = scale;
    g.scaled_width = static_cast<int>(frame.width * scale);
    g.scaled_height = static_cast<int>(frame.height * scale);
    g.dx = static_cast<int>(std::floor((canvas.width - g.scaled_width) / 2.0));
    g.dy = static_cast<int>(std::floor((canvas.height - g.scaled_height) / 2.0));
    return g;
}

// An empty frame keeps scale 1 to avoid dividing by zero. For example, canvas 640 x 360 and frame
// 1920 x 1080 give min(0.333, 0.333, 1.0), so one third.
PreviewGeometry fit_frame(PixelSize canvas, PixelSize frame) {
    if (frame.width <= 0 || frame.height <= 0) return geometry_at_scale(canvas, frame, 1.0);
    const double scale = std::min({static_cast<double>(canvas.width) / frame.width,
                                   static_cast<double>(canvas.height) / frame.height, 1.0});
    return geometry_at_scale(canvas, frame, scale);
}

// Ratios truncate to whole pixels, and the bottom and right bands start at (1 - ratio) of the
// side. For example, h 400 with both ratios 0.1 gives a top band of 0..40 and a bottom band of
// 360..400.
std::vector<PixelRect> edge_band_rects(const GroupingParams& p, int w, int h) {
    std::vector<PixelRect> bands;
    if (p.top_edge_exclusion_enabled) bands.push_back({0, 0, w, static_cast<int>(h * p.top_edge_exclusion_ratio)});
    if (p.bottom_edge_exclusion_enabled)
        bands.push_back({0, static_cast<int>(h * (1.0 - p.bottom_edge_exclusion_ratio)), w, h});
    if (p.left_edge_exclusion_enabled) bands.push_back({0, 0, static_cast<int>(w * p.left_edge_exclusion_ratio), h});
    if (p.right_edge_exclusion_enabled)
        bands.push_back({static_cast<int>(w * (1.0 - p.right_edge_exclusion_ratio)), 0, w, h});
    return bands;
}

// The order of the checks is the precedence. A block with two or more items that no rule claims is
// outlined as a paragraph, and a single item gets the remaining colour.
BlockOutlineStyle block_outline_style(const TranslationBlock& block, const std::set<std::string>& selected,
                                      const MergeGroups& merges, const SeparateGroups& separates) {
    const std::set<std::string> signatures = block_signatures(block);
    if (std::any_of(signatures.begin(), signatures.end(), [&](const std::string& s) { return selected.count(s); }))
        return {"#FFD700", 3, "#000000"};
    if (separated_by_user(signatures, separates)) return {"#FF3333", 2, "#FFFFFF"};
    if (merged_by_user(signatures, merges)) return {"#33FF33", 2, "#000000"};
    if (block.items.size() >= 2) return {"#3399FF", 2, "#FFFFFF"};
    return {"#5D3FD3", 2, "#FFFFFF"};
}

// This is a linear scan in block order, so where boxes overlap the earlier block wins.
std::optional<std::size_t> block_at(const std::vector<TranslationBlock>& blocks, const PreviewGeometry& geometry,
                                    CanvasPoint point) {
    for (std::size_t i = 0; i < blocks.size(); ++i)
        if (geometry.to_canvas(blocks[i].bbox).contains(point)) return i;
    return std::nullopt;
}

}  // namespace qvo
