#pragma once
// Translation zones: rectangles given as fractions of the captured frame, so they stay put
// when the target window is resized.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/records.h"

namespace qvo {

class Config;

inline constexpr const char* INCLUDE_ZONES = "include_zones";
inline constexpr const char* EXCLUDE_ZONES = "exclude_zones";

struct Zone {
    double rx1 = 0, ry1 = 0, rx2 = 0, ry2 = 0;
    // Edges count as inside.
    bool contains(double x, double y) const { return rx1 <= x && x <= rx2 && ry1 <= y && y <= ry2; }
    bool operator==(const Zone&) const = default;
};

// The zones stored under `key` ("include_zones" or "exclude_zones"). Entries that are not
// four numbers in 0...1 with left < right and top < bottom (a hand-edited file) are ignored,
// and logged once, rather than failing every cycle or drawing a zone nobody can erase.
std::vector<Zone> read_zones(const Config& config, std::string_view key);

// The zone tool of the configuration key "zone_mode" ("normal" when missing); `other` is a
// value no tool answers to, which only a hand-edited file holds.
enum class ZoneMode { normal, inclusion, exclusion, eraser, other };
ZoneMode read_zone_mode(const Config& config);

// The zone spanned by two points given as fractions of the frame, in any corner order,
// clamped to the frame; nothing when it is 0.005 of the frame wide or high or less.
std::optional<Zone> zone_between(double fx1, double fy1, double fx2, double fy2);

// Appends `zone` to the list under `key`, creating the list when it is missing.
void append_zone(Config& config, std::string_view key, const Zone& zone);

// Deletes the first exclude zone holding the point (fractions) or, when none does, the first
// include zone holding it: one zone per click. True when a zone went.
bool remove_zone_at(Config& config, double x, double y);

void clear_zones(Config& config);

struct PixelRect {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// The zone's pixels in a width x height frame (edges truncated, clipped to the frame), or
// nothing when what remains is 5 pixels wide or high or less: too small to hold text.
std::optional<PixelRect> zone_pixel_rect(const Zone& zone, int width, int height);

// Keeps the blocks whose box centre lies in no exclude zone and, when include zones exist,
// in at least one of them. Order is kept.
std::vector<TranslationBlock> filter_blocks_by_zones(std::vector<TranslationBlock> blocks,
                                                     const std::vector<Zone>& include,
                                                     const std::vector<Zone>& exclude, int width, int height);

}  // namespace qvo
