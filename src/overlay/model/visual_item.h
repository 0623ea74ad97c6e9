#pragma once
// Visual items: the drawing units of one redraw. Overlapping active items are joined into
// one box so their translations never paint over each other.

#include <optional>
#include <string>
#include <vector>

#include "overlay/model/active_item.h"
#include "overlay/model/box_geometry.h"

namespace qvo {

struct VisualItem {
    std::vector<int> block_ids;  // in member order
    BoxF bbox{};                 // union of the members' boxes
    std::string translated_text;
    // Copies of the members, sorted by top edge. The live items stay behind the overlay
    // model's lock; a redraw works on the copy active_items() returned, and block_ids lead
    // back to the live records when a gesture must change them.
    std::vector<ActiveItem> original_items;
    std::optional<BoxF> rendered_bbox;  // set when the redraw drew the item
};

// True unless the boxes are apart on some axis; boxes that only touch intersect.
bool box_intersects(const BoxF& a, const BoxF& b);

// How overlapping items are handled, read from the configuration once per redraw.
struct MergeSettings {
    bool collision_check = true;  // enable_overlay_collision_check
    bool merge = true;            // merge_overlapping_mode is "merge" (or its older Korean value)
};

// Items with nothing to show (empty or skip sentinel) are left out; the rest are joined
// into connected groups of intersecting boxes, or kept one per item.
std::vector<VisualItem> merge_overlapping_items(const std::vector<ActiveItem>& items, const MergeSettings& settings);

}  // namespace qvo
