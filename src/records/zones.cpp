/*
 * Reads, validates and edits the zone lists that Config stores under a key as JSON arrays of four
 * fractions, and applies them to frames and translation blocks. Reading goes through zone_of,
 * which rejects malformed entries; read_zones logs each rejected entry once through warn_once.
 * Edits fetch the raw list with zone_list, change it, and write the whole list back with
 * config.set. zone_pixel_rect maps a zone onto a frame, and filter_blocks_by_zones keeps or drops
 * blocks by where their box centre falls.
 */
#include "records/zones.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <string>

#include "core/config.h"
#include "log/log_utils.h"

namespace qvo {

namespace {

// zone_between rejects a span at or below this, e.g. a drag from x 0.100 to 0.104 (0.004 wide)
// gives nothing.
constexpr double MIN_ZONE_FRACTION = 0.005;

// Needs exactly four numbers, each in 0...1, with left strictly below right and top below bottom;
// [0.2,0.1,0.2,0.5] fails as zero-wide.
std::optional<Zone> zone_of(const Json& entry) {
    if (!entry.is_array() || entry.size() != 4) return std::nullopt;
    if (!std::all_of(entry.begin(), entry.end(), [](const Json& v) { return v.is_number(); })) return std::nullopt;
    const Zone z{entry[0].get<double>(), entry[1].get<double>(), entry[2].get<double>(), entry[3].get<double>()};
    const auto fraction = [](double v) { return v >= 0.0 && v <= 1.0; };
    if (!fraction(z.rx1) || !fraction(z.ry1) || !fraction(z.rx2) || !fraction(z.ry2)) return std::nullopt;
    if (z.rx1 >= z.rx2 || z.ry1 >= z.ry2) return std::nullopt;
    return z;
}

// Every cycle and redraw reads the zones; a bad entry is worth one line, not one per read.
void warn_once(std::string_view key, const Json& entry) {
    // Shared by all callers, so the mutex guards the set; its entries include the key, so one bad
    // entry under both keys warns twice.
    static std::mutex mutex;
    static std::set<std::string> warned;
    const std::string text = std::string(key) + " " + entry.dump();
    {
        std::lock_guard lock(mutex);
        // insert reports false for text already seen; the log call runs after the lock is
        // released.
        if (!warned.insert(text).second) return;
    }
    app_log().warn("Ignoring an invalid zone in {}: {}", key, entry.dump());
}

Json zone_list(const Config& config, std::string_view key) {
    Json list = config.get(key, Json::array());
    // A non-array value is silently replaced by an empty list, so the next edit overwrites it.
    return list.is_array() ? list : Json::array();
}

// Index of the first valid entry of `list` holding the point.
std::optional<std::size_t> zone_index_at(const Json& list, double x, double y) {
    // Invalid entries are skipped but still counted, so the index points into the raw list and can
    // be erased directly.
    for (std::size_t i = 0; i < list.size(); ++i)
        if (const auto z = zone_of(list[i]); z && z->contains(x, y)) return i;
    return std::nullopt;
}

}  // namespace

std::vector<Zone> read_zones(const Config& config, std::string_view key) {
    std::vector<Zone> zones;
    const Json stored = config.get(key, Json::array());
    if (!stored.is_array()) {
        // A stored null stays silent; any other non-array value warns once.
        if (!stored.is_null()) warn_once(key, stored);
        return zones;
    }
    for (const Json& entry : stored) {
        if (const auto zone = zone_of(entry)) zones.push_back(*zone);
        else warn_once(key, entry);
    }
    return zones;
}

ZoneMode read_zone_mode(const Config& config) {
    const std::string mode = config.get_string("zone_mode", "normal");
    if (mode == "normal") return ZoneMode::normal;
    if (mode == "inclusion") return ZoneMode::inclusion;
    if (mode == "exclusion") return ZoneMode::exclusion;
    if (mode == "eraser") return ZoneMode::eraser;
    return ZoneMode::other;
}

std::optional<Zone> zone_between(double fx1, double fy1, double fx2, double fy2) {
    // Corners are ordered before clamping: (1.2,0.3) and (0.8,0.1) give (0.8,0.1,1.0,0.3).
    const Zone z{std::clamp(std::min(fx1, fx2), 0.0, 1.0), std::clamp(std::min(fy1, fy2), 0.0, 1.0),
                 std::clamp(std::max(fx1, fx2), 0.0, 1.0), std::clamp(std::max(fy1, fy2), 0.0, 1.0)};
    if (z.rx2 - z.rx1 <= MIN_ZONE_FRACTION || z.ry2 - z.ry1 <= MIN_ZONE_FRACTION) return std::nullopt;
    return z;
}

void append_zone(Config& config, std::string_view key, const Zone& zone) {
    Json list = zone_list(config, key);
    list.push_back({zone.rx1, zone.ry1, zone.rx2, zone.ry2});
    config.set(key, std::move(list));
}

bool remove_zone_at(Config& config, double x, double y) {
    // Exclude zones are tried first, so where zones overlap the exclude zone goes.
    for (const char* key : {EXCLUDE_ZONES, INCLUDE_ZONES}) {
        Json list = zone_list(config, key);
        if (const auto index = zone_index_at(list, x, y)) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(*index));
            config.set(key, std::move(list));
            return true;
        }
    }
    return false;
}

void clear_zones(Config& config) {
    config.set(INCLUDE_ZONES, Json::array());
    config.set(EXCLUDE_ZONES, Json::array());
}

std::optional<PixelRect> zone_pixel_rect(const Zone& zone, int width, int height) {
    // The casts truncate: rx1 0.25 of a 1001-pixel width gives 250.
    PixelRect r{static_cast<int>(zone.rx1 * width), static_cast<int>(zone.ry1 * height),
                static_cast<int>(zone.rx2 * width), static_cast<int>(zone.ry2 * height)};
    r.x1 = std::clamp(r.x1, 0, width), r.x2 = std::clamp(r.x2, 0, width);
    r.y1 = std::clamp(r.y1, 0, height), r.y2 = std::clamp(r.y2, 0, height);
    // A 0.05-wide zone in a 100-pixel frame is 5 pixels and is dropped.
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
        // Box centre as a fraction: x from 100 to 300 in an 800-wide frame gives 0.25.
        const double cx = (b.bbox[0] + b.bbox[2]) / 2.0 / width;
        const double cy = (b.bbox[1] + b.bbox[3]) / 2.0 / height;
        // Exclusion wins over inclusion for a centre lying in both.
        if (in_any(exclude, cx, cy)) return true;
        return !include.empty() && !in_any(include, cx, cy);
    });
    return blocks;
}

}  // namespace qvo
