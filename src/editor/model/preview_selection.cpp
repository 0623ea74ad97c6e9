/*
 * Turns the preview's mouse presses and releases into selection changes and new zones. Every
 * handler rebuilds the geometry from the stored preview_scale and the current canvas.
 * last_geometry yields nothing without a frame or with a non-positive scale, so in that case each
 * handler changes nothing. press_selection decides whether the following release_selection should
 * still run, through keeps_drag.
 */
#include "editor/model/preview_selection.h"

#include <algorithm>

namespace qvo {

namespace {

// A band narrower or shorter than this is treated as a plain click, not a drag.
constexpr double MIN_RUBBER_BAND = 3.0;

std::optional<PreviewGeometry> last_geometry(const PreviewState& state, PixelSize canvas) {
    if (!state.has_frame() || state.preview_scale <= 0) return std::nullopt;
    return geometry_at_scale(canvas, frame_size(state.frame), state.preview_scale);
}

// If any signature of the block is selected, all of them are removed, so a partly selected block
// becomes fully unselected. Otherwise all of them are added.
void toggle_block(std::set<std::string>& selection, const std::set<std::string>& signatures) {
    const bool any = std::any_of(signatures.begin(), signatures.end(),
                                 [&](const std::string& s) { return selection.count(s) > 0; });
    for (const std::string& s : signatures) any ? (void)selection.erase(s) : (void)selection.insert(s);
}

}  // namespace

// A hit asks for a redraw but ends the gesture, so the release must not also run a rubber band. A
// modified click on empty canvas returns the defaults: no redraw, and the drag continues.
PressOutcome press_selection(PreviewState& state, PixelSize canvas, CanvasPoint point, bool modifier) {
    const auto geometry = last_geometry(state, canvas);
    if (!geometry) return {};
    const auto hit = block_at(state.preview_blocks, *geometry, point);
    if (hit) {
        const std::set<std::string> signatures = block_signatures(state.preview_blocks[*hit]);
        if (modifier) toggle_block(state.selected_raw_signatures, signatures);
        else state.selected_raw_signatures = signatures;
        return {true, false};
    }
    if (modifier) return {};
    state.selected_raw_signatures.clear();
    return {true, true};
}

// touches counts shared edges, so a band that only grazes a block's box still selects it. The
// signatures are merged in, and none are replaced.
bool release_selection(PreviewState& state, PixelSize canvas, CanvasPoint start, CanvasPoint end, bool modifier) {
    const auto geometry = last_geometry(state, canvas);
    if (!geometry) return false;
    const CanvasRect band = rect_between(start, end);
    if (band.width() < MIN_RUBBER_BAND || band.height() < MIN_RUBBER_BAND) return false;
    if (!modifier) state.selected_raw_signatures.clear();
    for (const TranslationBlock& block : state.preview_blocks)
        if (geometry->to_canvas(block.bbox).touches(band))
            state.selected_raw_signatures.merge(block_signatures(block));
    return true;
}

// Only the other value is remapped; a missing mode already reads as normal.
ZoneMode zone_mode(const Config& config) {
    const ZoneMode mode = read_zone_mode(config);
    return mode == ZoneMode::other ? ZoneMode::exclusion : mode;
}

std::optional<Zone> zone_from_drag(const PreviewState& state, PixelSize canvas, CanvasPoint start, CanvasPoint end) {
    const auto geometry = last_geometry(state, canvas);
    if (!geometry) return std::nullopt;
    const CanvasPoint a = geometry->to_fraction(start), b = geometry->to_fraction(end);
    return zone_between(a.x, a.y, b.x, b.y);
}

// The normal and eraser modes are refused before any geometry is built. A zone that zone_between
// rejects also returns false, so nothing is saved.
bool add_zone_from_drag(const PreviewState& state, Config& config, PixelSize canvas, CanvasPoint start,
                        CanvasPoint end) {
    const ZoneMode mode = zone_mode(config);
    if (mode == ZoneMode::normal || mode == ZoneMode::eraser) return false;
    const auto zone = zone_from_drag(state, canvas, start, end);
    if (!zone) return false;
    append_zone(config, mode == ZoneMode::inclusion ? INCLUDE_ZONES : EXCLUDE_ZONES, *zone);
    return true;
}

}  // namespace qvo
