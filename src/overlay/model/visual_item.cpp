/*
 * Turns one redraw's active items into drawing units. Items with nothing to show are dropped, and
 * the rest are split into connected groups of intersecting boxes. Each group becomes one
 * VisualItem with the union box and the members' distinct texts, one per line. Groups hold
 * pointers into the caller's vector, which must stay alive until make_visual_item has copied the
 * members.
 */
#include "overlay/model/visual_item.h"

#include <algorithm>
#include <deque>

#include "core/unicode_text.h"
#include "translation/text_utils.h"

namespace qvo {
namespace {

bool has_something_to_show(const ActiveItem& item) {
    // Trimmed first, so whitespace alone counts as nothing to show.
    const std::string text = trimmed(item.translated_text);
    return !text.empty() && text != SKIP_SENTINEL;
}

// Breadth-first over the link relation, links followed in candidate order.
std::vector<std::vector<const ActiveItem*>> group_candidates(const std::vector<const ActiveItem*>& candidates,
                                                             bool link) {
    const std::size_t n = candidates.size();
    std::vector<bool> reached(n, false);
    std::vector<std::vector<const ActiveItem*>> groups;
    // With `link` false, every candidate becomes a group of its own.
    for (std::size_t start = 0; start < n; ++start) {
        if (reached[start]) continue;
        reached[start] = true;
        std::vector<const ActiveItem*> group;
        std::deque<std::size_t> queue{start};
        while (!queue.empty()) {
            const std::size_t u = queue.front();
            queue.pop_front();
            group.push_back(candidates[u]);
            if (!link) continue;
            // Every pair is tested, so a chain joins: A touching B and B touching C puts all three
            // in one group, even when A and C are apart.
            for (std::size_t v = 0; v < n; ++v) {
                // Marking on enqueue puts each candidate in exactly one group once. `u` is already
                // marked, so it never re-enters its own queue.
                if (reached[v] || !box_intersects(candidates[u]->bbox, candidates[v]->bbox)) continue;
                reached[v] = true;
                queue.push_back(v);
            }
        }
        groups.push_back(std::move(group));
    }
    return groups;
}

// Needs a non-empty group, which group_candidates gives, since each group holds at least its
// start.
VisualItem make_visual_item(std::vector<const ActiveItem*> members) {
    // The stable sort keeps candidate order among members with equal top edges.
    std::stable_sort(members.begin(), members.end(),
                     [](const ActiveItem* a, const ActiveItem* b) { return a->bbox[1] < b->bbox[1]; });
    VisualItem visual;
    // Starting from a member's own box lets min and max fold every member into the union.
    visual.bbox = members.front()->bbox;
    std::vector<std::string> texts;
    for (const ActiveItem* member : members) {
        visual.block_ids.push_back(member->block_id);
        visual.bbox = {std::min(visual.bbox[0], member->bbox[0]), std::min(visual.bbox[1], member->bbox[1]),
                       std::max(visual.bbox[2], member->bbox[2]), std::max(visual.bbox[3], member->bbox[3])};
        std::string text = trimmed(member->translated_text);
        // A translation already present is added once. Two members both reading "Start" give one
        // line, while the union box still covers both.
        if (std::find(texts.begin(), texts.end(), text) == texts.end()) texts.push_back(std::move(text));
        visual.original_items.push_back(*member);
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) visual.translated_text += '\n';
        visual.translated_text += texts[i];
    }
    return visual;
}

}  // namespace

bool box_intersects(const BoxF& a, const BoxF& b) {
    return !(a[2] < b[0] || b[2] < a[0] || a[3] < b[1] || b[3] < a[1]);
}

std::vector<VisualItem> merge_overlapping_items(const std::vector<ActiveItem>& items, const MergeSettings& settings) {
    std::vector<const ActiveItem*> candidates;
    for (const ActiveItem& item : items) {
        if (has_something_to_show(item)) candidates.push_back(&item);
    }
    // Linking needs both flags; with either one off, each item is drawn alone.
    const bool link = settings.collision_check && settings.merge;
    std::vector<VisualItem> visual;
    for (auto& group : group_candidates(candidates, link)) visual.push_back(make_visual_item(std::move(group)));
    return visual;
}

}  // namespace qvo
