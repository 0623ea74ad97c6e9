#include "editor/model/preview_selection.h"

#include <algorithm>

namespace qvo {

namespace {

constexpr double MIN_RUBBER_BAND = 3.0;
constexpr double MIN_ZONE_FRACTION = 0.005;

std::optional<PreviewGeometry> last_geometry(const PreviewState& state, PixelSize canvas) {
    if (!state.has_frame() || state.preview_scale <= 0) return std::nullopt;
    return geometry_at_scale(canvas, frame_size(state.frame), state.preview_scale);
}

void toggle_block(std::set<std::string>& selection, const std::set<std::string>& signatures) {
    const bool any = std::any_of(signatures.begin(), signatures.end(),
                                 [&](const std::string& s) { return selection.count(s) > 0; });
    for (const std::string& s : signatures) any ? (void)selection.erase(s) : (void)selection.insert(s);
}

}  // namespace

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

ZoneMode zone_mode(const Config& config) {
    const std::string mode = config.get_string("zone_mode", "normal");
    if (mode == "normal") return ZoneMode::normal;
    if (mode == "inclusion") return ZoneMode::inclusion;
    if (mode == "eraser") return ZoneMode::eraser;
    return ZoneMode::exclusion;
}

std::optional<Zone> zone_from_drag(const PreviewState& state, PixelSize canvas, CanvasPoint start, CanvasPoint end) {
    const auto geometry = last_geometry(state, canvas);
    if (!geometry) return std::nullopt;
    const CanvasRect r = rect_between(geometry->to_fraction(start), geometry->to_fraction(end));
    if (r.width() <= MIN_ZONE_FRACTION || r.height() <= MIN_ZONE_FRACTION) return std::nullopt;
    return Zone{r.x1, r.y1, r.x2, r.y2};
}

bool add_zone_from_drag(const PreviewState& state, Config& config, PixelSize canvas, CanvasPoint start,
                        CanvasPoint end) {
    const ZoneMode mode = zone_mode(config);
    if (mode == ZoneMode::normal || mode == ZoneMode::eraser) return false;
    const auto zone = zone_from_drag(state, canvas, start, end);
    if (!zone) return false;
    const char* key = mode == ZoneMode::inclusion ? "include_zones" : "exclude_zones";
    Json zones = config.get(key, Json::array());
    if (!zones.is_array()) zones = Json::array();
    zones.push_back({zone->rx1, zone->ry1, zone->rx2, zone->ry2});
    config.set(key, std::move(zones));
    return true;
}

}  // namespace qvo
