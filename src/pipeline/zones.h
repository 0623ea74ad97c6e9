#pragma once
// Translation zones: rectangles given as fractions of the captured frame, so they stay put
// when the target window is resized.

#include <optional>
#include <string_view>
#include <vector>

#include "pipeline/records.h"

namespace qvo {

class Config;

struct Zone {
    double rx1 = 0, ry1 = 0, rx2 = 0, ry2 = 0;
    // Edges count as inside.
    bool contains(double x, double y) const { return rx1 <= x && x <= rx2 && ry1 <= y && y <= ry2; }
};

// The zones stored under `key` ("include_zones" or "exclude_zones"). Entries that are not
// four numbers (a hand-edited file) are ignored rather than failing every cycle.
std::vector<Zone> read_zones(const Config& config, std::string_view key);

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
