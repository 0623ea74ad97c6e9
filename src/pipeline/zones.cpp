/*
 * Reads translation zones from the configuration, turns one zone into a clipped pixel rectangle,
 * and drops translation blocks by where their box centres fall. Zones are fractions of the frame,
 * so filtering first divides each centre by the frame's width and height.
 */
#include "pipeline/zones.h"

#include <algorithm>
#include <string>

#include "core/config.h"

namespace qvo {

std::vector<Zone> read_zones(const Config& config, std::string_view key) {
    std::vector<Zone> zones;
    // A missing key gives an empty array, and a stored value that is not an array gives no zones.
    const Json stored = config.get(key, Json::array());
    if (!stored.is_array()) return zones;
    for (const Json& entry : stored) {
        if (!entry.is_array() || entry.size() != 4) continue;
        // An entry such as [0, 0, "1", 1] is skipped whole rather than partly read.
        if (!std::all_of(entry.begin(), entry.end(), [](const Json& v) { return v.is_number(); })) continue;
        zones.push_back({entry[0].get<double>(), entry[1].get<double>(), entry[2].get<double>(), entry[3].get<double>()});
    }
    return zones;
}

std::optional<PixelRect> zone_pixel_rect(const Zone& zone, int width, int height) {
    // Example: rx1 0.3337 in a 1000-pixel-wide frame gives x1 333, because the cast drops the
    // fraction.
    PixelRect r{static_cast<int>(zone.rx1 * width), static_cast<int>(zone.ry1 * height),
                static_cast<int>(zone.rx2 * width), static_cast<int>(zone.ry2 * height)};
    r.x1 = std::clamp(r.x1, 0, width), r.x2 = std::clamp(r.x2, 0, width);
    r.y1 = std::clamp(r.y1, 0, height), r.y2 = std::clamp(r.y2, 0, height);
    // Example: in a 1000-pixel-wide frame, a zone from 0.1 to 0.105 across spans pixels 100 to
    // 105, which is 5 wide, so no rectangle comes back.
    if (r.x2 - r.x1 <= 5 || r.y2 - r.y1 <= 5) return std::nullopt;
    return r;
}

std::vector<TranslationBlock> filter_blocks_by_zones(std::vector<TranslationBlock> blocks,
                                                     const std::vector<Zone>& include,
                                                     const std::vector<Zone>& exclude, int width, int height) {
    if (include.empty() && exclude.empty()) return blocks;
    const auto in_any = [](const std::vector<Zone>& zones, double x, double y) {
        return std::any_of(zones.begin(), zones.end(), [&](const Zone& z) { return z.contains(x, y); });
    };
    std::erase_if(blocks, [&](const TranslationBlock& b) {
        // A box from x 100 to 300 in a 1000-pixel frame has cx 0.2.
        const double cx = (b.bbox[0] + b.bbox[2]) / 2.0 / width;
        const double cy = (b.bbox[1] + b.bbox[3]) / 2.0 / height;
        // Exclusion wins when a centre lies in both an include zone and an exclude zone.
        if (in_any(exclude, cx, cy)) return true;
        return !include.empty() && !in_any(include, cx, cy);
    });
    return blocks;
}

}  // namespace qvo
