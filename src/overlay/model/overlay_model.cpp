/*
 * Decides which active item each newly recognised block continues, giving the block that item's
 * block_id or a fresh one, and drops items whose place a different text has taken.
 * match_and_assign_ids normalizes each block, then tries three stages in order: overlap with
 * agreeing text, the same text within 300 pixels, and any item within the proximity distance. The
 * first hit wins. The proximity stage keeps misreading counters in the items and sets
 * is_similar_correction_match on the block, which update_item reads later during render. Settings
 * are read before taking mutex_, and every access to items_ holds it.
 */
#include "overlay/model/overlay_model.h"

#include <algorithm>
#include <limits>
#include <set>

#include "core/config.h"
#include "core/unicode_text.h"
#include "overlay/model/text_similarity.h"
#include "translation/text_utils.h"

namespace qvo {

namespace {

// bbox is read as [left, top, right, bottom], so index 3 minus index 1 is the height.
double block_height(const TranslationBlock& block) { return block.bbox[3] - block.bbox[1]; }

// The allowed distance between centres is at least 20 pixels, or half the block's height when that
// is larger: a 60 px tall block allows 30 px.
double proximity_threshold(const TranslationBlock& block) { return std::max(20.0, 0.5 * block_height(block)); }

// A loading or other status text does not count as a translation, so stage 1 compares such items
// by box instead of by text.
bool shows_translation(const ActiveItem& item) {
    return !item.translated_text.empty() && !is_overlay_status_text(item.translated_text);
}

// Sizes agree when both widths and both heights are positive and each pair is within 0.7.
bool sizes_agree(const BoxF& a, const BoxF& b) {
    const double wa = a[2] - a[0], ha = a[3] - a[1], wb = b[2] - b[0], hb = b[3] - b[1];
    // Empty or inverted boxes never agree, and this check also keeps the divisions below away from
    // zero. Widths 100 and 75 give 0.75 and pass; widths 100 and 70 give exactly 0.7 and fail,
    // because the test is strictly greater.
    if (wa <= 0 || ha <= 0 || wb <= 0 || hb <= 0) return false;
    return std::min(wa, wb) / std::max(wa, wb) > 0.7 && std::min(ha, hb) / std::max(ha, hb) > 0.7;
}

// This test is looser than stage 1: an IoU over 0.5 or centres within the proximity distance is
// enough. It is used only to pick items for removal.
bool is_overlap_hit(const ActiveItem& item, const TranslationBlock& block) {
    return get_iou(item.bbox, block.bbox) > 0.5 ||
           center_distance(item.bbox, block.bbox) <= proximity_threshold(block);
}

// Stage 1: a block over an item is that item when the texts agree; an item still waiting
// for its first translation has no text to compare, so it needs a near-identical box.
ActiveItem* match_by_overlap(std::vector<ActiveItem>& items, const TranslationBlock& block) {
    // The first item in order that qualifies is taken, not the one with the largest overlap; pairs
    // with IoU at or below 0.4 are never considered.
    for (auto& item : items) {
        if (item.frozen) continue;
        const double iou = get_iou(item.bbox, block.bbox);
        if (iou <= 0.4) continue;
        const bool match = shows_translation(item) ? is_text_similar(item.source_text, block.source_text)
                                                   : iou > 0.65 && sizes_agree(item.bbox, block.bbox);
        if (match) return &item;
    }
    return nullptr;
}

// Stage 2: the same text moved (scrolling, window moved without tracking).
ActiveItem* match_same_text_nearby(std::vector<ActiveItem>& items, const TranslationBlock& block) {
    // Keeps the nearest item whose source text is exactly the block's. A tie keeps the earlier
    // item, because the comparison is strict.
    ActiveItem* best = nullptr;
    double best_distance = std::numeric_limits<double>::infinity();
    for (auto& item : items) {
        if (item.frozen || item.source_text != block.source_text) continue;
        const double distance = center_distance(item.bbox, block.bbox);
        if (distance < best_distance) best = &item, best_distance = distance;
    }
    // When no item has the same text, best_distance stays infinite and this returns nullptr, just
    // as it does for a candidate 300 px or more away.
    return best_distance < 300.0 ? best : nullptr;
}

// Minimum gestalt ratio for two keys to be the same text misread; short keys never are.
bool keys_similar(const std::string& item_key, const std::string& block_key) {
    // The length is counted in characters of the block's key. An 8-character key needs a ratio of
    // 0.9, a 20-character key needs 0.8, and a key of 4 characters or fewer never matches.
    const int length = char_count(block_key);
    if (length <= 4) return false;
    const double ratio = gestalt_ratio(item_key, block_key);
    return length <= 10 ? ratio >= 0.9 : ratio >= 0.8;
}

// Stage 3: an item at the same place. A slightly different key is accepted as a misreading
// only a few times in a row; a change that persists is real and gets translated.
ActiveItem* match_by_proximity(std::vector<ActiveItem>& items, TranslationBlock& block, bool use_correction) {
    const double threshold = proximity_threshold(block);
    for (auto& item : items) {
        if (item.frozen || center_distance(item.bbox, block.bbox) > threshold) continue;
        // Without correction, the first item close enough is taken whatever its text.
        if (!use_correction) return &item;
        const std::string key = item.key();
        // An identical key is a plain match: the block is marked as a correction match so its
        // translation is kept, and the misreading counter starts over.
        if (key == block.match_key) {
            block.is_similar_correction_match = true;
            item.sim_match_key.clear();
            item.sim_match_count = 0;
            return &item;
        }
        // A key that is neither identical nor similar rules this item out, and the search moves on
        // to later items.
        if (!keys_similar(key, block.match_key)) continue;
        // The counter rises only while the same alternative key keeps being seen; a different
        // alternative key restarts it at 1.
        if (item.sim_match_key == block.match_key) {
            ++item.sim_match_count;
        } else {
            item.sim_match_key = block.match_key;
            item.sim_match_count = 1;
        }
        // Sightings 1 and 2 keep the old translation (true). From the third sighting on the flag
        // is false, so update_item treats the text as changed and latches or re-translates it.
        block.is_similar_correction_match = item.sim_match_count < 3;
        return &item;
    }
    return nullptr;
}

}  // namespace

// Both config and clock are held by reference, so they must outlive the model.
OverlayModel::OverlayModel(const Config& config, const Clock& clock) : config_(config), clock_(clock) {}

OverlayModel::Settings OverlayModel::read_settings() const {
    Settings s;
    s.use_similar_correction = config_.get_bool("use_similar_correction", true);
    s.latching = config_.get_bool("enable_translation_latching", true);
    s.latch_min_chars = static_cast<int>(config_.get_int("translation_latch_min_chars", 12));
    s.latch_similarity = config_.get_double("translation_latch_similarity_threshold", 0.8);
    s.latch_timeout_ms = static_cast<int>(config_.get_int("translation_latch_timeout_ms", 3000));
    s.retention = config_.get_double("retention_duration", 2.5);
    // The loading text is looked up for the configured UI language, with "ko" used when none is
    // set.
    s.loading_text = get_loading_text(config_.get_string("ui_lang", "ko"));
    return s;
}

std::pair<std::vector<TranslationBlock>, int> OverlayModel::match_and_assign_ids(std::vector<TranslationBlock> blocks,
                                                                                  int next_id) {
    // The setting is read before locking, so the configuration is never consulted while mutex_ is
    // held.
    const bool use_correction = read_settings().use_similar_correction;
    std::lock_guard lock(mutex_);
    std::set<int> removal;
    std::vector<TranslationBlock> kept;
    kept.reserve(blocks.size());
    for (auto& block : blocks) {
        const std::string normalized = normalize_for_matching(block.source_text);
        // A block whose text normalizes to nothing is dropped here; it gets no id and does not
        // appear in the result.
        if (normalized.empty()) continue;
        block.normalized_text = normalized;
        // match_key is the normalized text after clean_hotkeys, while text_hash is taken from the
        // normalized text before that step.
        block.match_key = clean_hotkeys(normalized);
        block.text_hash = get_text_hash(normalized);

        // This runs before matching, against the items as they are. Any overlapped item whose key
        // neither equals nor resembles this block's key becomes a removal candidate.
        for (const auto& item : items_) {
            if (item.frozen || !is_overlap_hit(item, block)) continue;
            const std::string key = item.key();
            if (key != block.match_key && !is_text_similar(key, block.match_key)) removal.insert(item.block_id);
        }

        ActiveItem* match = match_by_overlap(items_, block);
        if (!match) match = match_same_text_nearby(items_, block);
        if (!match) match = match_by_proximity(items_, block, use_correction);

        if (match) {
            block.block_id = match->block_id;
            block.matched_existing = true;
        } else {
            // New ids are handed out consecutively from next_id, and the advanced counter is
            // returned so the caller can continue from it.
            block.block_id = next_id++;
            block.matched_existing = false;
        }
        kept.push_back(std::move(block));
    }

    if (!removal.empty()) {
        // An item that some block in this call matched is kept, even when another block marked it
        // for removal; only unmatched, unfrozen candidates are erased.
        for (const auto& block : kept) {
            if (block.matched_existing) removal.erase(block.block_id);
        }
        std::erase_if(items_, [&](const ActiveItem& item) { return !item.frozen && removal.count(item.block_id) > 0; });
    }
    return {std::move(kept), next_id};
}

std::vector<ActiveItem> OverlayModel::active_items() const {
    std::lock_guard lock(mutex_);
    // Returns a copy taken under the lock, so the caller can read it without holding mutex_.
    return items_;
}

void OverlayModel::update_items(const std::function<void(std::vector<ActiveItem>&)>& change) {
    std::lock_guard lock(mutex_);
    // If change calls back into the model, it would lock mutex_ a second time on the same thread,
    // which std::mutex does not support.
    change(items_);
}

bool OverlayModel::empty() const {
    std::lock_guard lock(mutex_);
    return items_.empty();
}

void OverlayModel::clear_active_items() {
    std::lock_guard lock(mutex_);
    items_.clear();
}

}  // namespace qvo
