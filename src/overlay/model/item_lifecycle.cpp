// Render and cleanup: how active items follow the matched blocks, keep or replace their
// translation when the text changes, and expire once they are no longer seen.

#include <fmt/format.h>

#include "core/config.h"
#include "core/unicode_text.h"
#include "log/log_utils.h"
#include "overlay/model/overlay_model.h"
#include "overlay/model/text_similarity.h"
#include "translation/text_utils.h"

namespace qvo {
namespace {

// Seconds as a plain real number ("2.0", "1765878000.25"), never in exponent form.
std::string seconds_text(double seconds) {
    // fmt's "{}" prints the shortest text that reads back as the same double, so 2.0 comes out as
    // "2".
    std::string text = fmt::format("{}", seconds);
    // ".0" is added only when the text contains no '.', 'e' or 'n'. So "2" becomes "2.0", while
    // "2.5", exponent forms and inf or nan stay unchanged.
    if (text.find_first_of(".en") == std::string::npos) text += ".0";
    return text;
}

// Share of characters that are digits or symbols: counters and stat lines change all the
// time and are not worth keeping an old translation for.
double digit_symbol_share(std::string_view text) {
    // The text is counted in code points, so a multi-byte character counts once. An empty text
    // returns 0.
    const std::u32string chars = code_points(text);
    if (chars.empty()) return 0.0;
    std::size_t count = 0;
    for (const char32_t c : chars) {
        // Digits are tested on their own because is_letter_or_number would exclude them. For "HP
        // 120/300", the 6 digits and the '/' give 7 of 10, a share of 0.7.
        if (is_digit(c) || !(is_letter_or_number(c) || is_white_space(c))) ++count;
    }
    return static_cast<double>(count) / static_cast<double>(chars.size());
}

// The key includes the text hash, so a translation made for an earlier text of the same block is
// not returned. A missing entry gives an empty string, which callers read as "no translation yet".
std::string lookup(const TranslationMap& translations, const TranslationBlock& block) {
    const auto found = translations.find({block.block_id, block.text_hash});
    return found == translations.end() ? std::string() : trimmed(found->second);
}

// Texts are copied separately from the shape so that update_item can first read the old source and
// translation and only then overwrite them.
void copy_texts(ActiveItem& item, const TranslationBlock& block) {
    item.source_text = block.source_text;
    item.normalized_text = block.normalized_text;
    item.match_key = block.match_key;
    item.text_hash = block.text_hash;
}

void copy_shape(ActiveItem& item, const TranslationBlock& block) {
    item.bbox = block.bbox;
    item.items = block.items;
    item.kind = block.kind;
    item.tracking_points = block.tracking_points;
}

// Clearing both timers keeps periodic_cleanup from resetting the item again. The loading text
// stays until the translation map supplies a real one.
void start_translating(ActiveItem& item, const std::string& loading_text) {
    item.translation_state = TranslationState::Translating;
    item.stale_since.reset();
    item.latch_until.reset();
    item.translated_text = loading_text;
    item.streaming = false;
}

}  // namespace

bool OverlayModel::should_latch(const Settings& s, const std::string& old_source, const std::string& new_source) {
    if (!s.latching) return false;
    for (const std::string* text : {&old_source, &new_source}) {
        // Both texts must have at least latch_min_chars characters and less than 35% digits and
        // symbols; with the default of 12, an 11-character text never latches.
        if (char_count(*text) < s.latch_min_chars || digit_symbol_share(*text) >= 0.35) return false;
    }
    const std::string old_norm = normalize_for_matching(old_source);
    const std::string new_norm = normalize_for_matching(new_source);
    // An empty string is found inside any string, so without this check an empty side would pass
    // the containment test below.
    if (old_norm.empty() || new_norm.empty()) return false;
    // When one normalized text contains the other, the texts latch outright; otherwise the gestalt
    // ratio must be strictly above latch_similarity.
    if (old_norm.find(new_norm) != std::string::npos || new_norm.find(old_norm) != std::string::npos) return true;
    return gestalt_ratio(old_norm, new_norm) > s.latch_similarity;
}

void OverlayModel::update_item(ActiveItem& item, const TranslationBlock& block, const Settings& s, double now) const {
    if (item.key() != block.match_key) {
        item.streaming = false;  // that text was for the old source
        // The old translation and source are captured before copy_texts overwrites the item.
        const std::string old_translation = item.translated_text;
        const std::string old_source = item.source_text;
        const bool has_translation = is_valid_translation(old_translation);
        copy_texts(item, block);
        // A misreading accepted during matching keeps the current translated_text unchanged and
        // marks it Ready without any timers.
        if (block.is_similar_correction_match.value_or(false) && has_translation) {
            item.translation_state = TranslationState::Ready;
            item.stale_since.reset();
            item.latch_until.reset();
        } else {
            // The old translation is kept as a fallback whenever one existed, whether or not the
            // item latches.
            if (has_translation) item.fallback_translated_text = old_translation;
            if (has_translation && should_latch(s, old_source, block.source_text)) {
                item.translation_state = TranslationState::Stale;
                item.stale_since = now;
                // The timeout is given in milliseconds and the deadline in seconds: at now = 100.0
                // with 3000 ms, latch_until is 103.0.
                item.latch_until = now + s.latch_timeout_ms / 1000.0;
                verbose_blocks_log().info("[Overlay] block_id={} latched. Keeping old translation for {}ms.",
                                          item.block_id, s.latch_timeout_ms);
            } else {
                start_translating(item, s.loading_text);
            }
        }
    } else {
        // With the key unchanged, the texts are refreshed but the translation state is left as it
        // was.
        copy_texts(item, block);
    }
    // Every match, whether or not the text changed, refreshes the shape, marks the item seen and
    // cancels any pending expiry.
    copy_shape(item, block);
    item.last_seen = now;
    item.miss_count = 0;
    item.frozen = false;
    if (item.expire_at) {
        verbose_blocks_log().info("[Overlay] block_id={} matched. expire_at cleared.", item.block_id);
        item.expire_at.reset();
    }
}

void OverlayModel::apply_block(const TranslationBlock& block, const TranslationMap& translations, const Settings& s,
                               double now) {
    ActiveItem* existing = nullptr;
    // Only blocks flagged during matching look for an item to update; frozen items are never the
    // target.
    if (block.matched_existing) {
        for (auto& item : items_) {
            if (!item.frozen && item.block_id == block.block_id) {
                existing = &item;
                break;
            }
        }
    }
    const std::string translation = lookup(translations, block);
    if (existing) {
        update_item(*existing, block, s, now);
        // The map lookup runs after update_item, so a known translation for the new hash replaces
        // the loading or latched text that update_item may have just set.
        if (!translation.empty()) existing->translated_text = translation;
        return;
    }
    ActiveItem item;
    item.block_id = block.block_id;
    copy_texts(item, block);
    copy_shape(item, block);
    // A new item shows the loading text until the map holds a translation for its id and hash.
    item.translated_text = translation.empty() ? s.loading_text : translation;
    item.last_seen = now;
    items_.push_back(std::move(item));
}

void OverlayModel::apply_retention(const std::set<int>& matched_ids, double retention, double now) {
    std::vector<ActiveItem> kept;
    kept.reserve(items_.size());
    for (auto& item : items_) {
        // Frozen items never expire; any expiry they carry is dropped.
        if (item.frozen) {
            item.expire_at.reset();
        } else if (matched_ids.count(item.block_id) > 0) {
            if (item.expire_at) {
                verbose_blocks_log().info("[Overlay] block_id={} matched (in matched_item_ids). expire_at cleared.",
                                          item.block_id);
                item.expire_at.reset();
            }
            item.miss_count = 0;
        } else {
            ++item.miss_count;
            // The deadline is set once, at the first miss, and later misses do not push it back.
            // First missed at 10.0 with retention 2.5, the item is removed on the first call with
            // now at or after 12.5.
            if (!item.expire_at) {
                item.expire_at = now + retention;
                verbose_blocks_log().info("[Overlay] block_id={} unmatched. expire_at set time: {} (retention={}s)",
                                          item.block_id, seconds_text(*item.expire_at), seconds_text(retention));
            }
            // With retention of zero or less, an item is removed in the same call that first
            // misses it.
            if (now >= *item.expire_at) {
                verbose_blocks_log().info("[Overlay] block_id={} expired in loop. removing item. (expire_at={})",
                                          item.block_id, seconds_text(*item.expire_at));
                continue;
            }
        }
        kept.push_back(std::move(item));
    }
    items_ = std::move(kept);
}

void OverlayModel::render_translations(const std::vector<TranslationBlock>& blocks,
                                       const TranslationMap& translations) {
    // Settings and the time are read before taking the lock, and one now value is used for every
    // block in the cycle.
    const Settings s = read_settings();
    const double now = clock_.now();
    std::lock_guard lock(mutex_);
    std::set<int> matched_ids;
    for (const auto& block : blocks) {
        apply_block(block, translations, s, now);
        // New blocks are appended by apply_block and also recorded here, so apply_retention does
        // not count them as misses.
        matched_ids.insert(block.block_id);
    }
    apply_retention(matched_ids, s.retention, now);
}

bool OverlayModel::periodic_cleanup() {
    try {
        const std::string loading_text = read_settings().loading_text;
        const double now = clock_.now();
        std::lock_guard lock(mutex_);
        // Each step works on a copy, so a failing step leaves the items as the previous one did.
        std::vector<ActiveItem> items = items_;
        bool changed = false;
        for (auto& item : items) {
            // Only Stale items whose latch deadline is now or earlier go back to loading.
            if (item.translation_state != TranslationState::Stale || !item.latch_until || *item.latch_until > now)
                continue;
            start_translating(item, loading_text);
            verbose_blocks_log().info("[Overlay] block_id={} latch timeout expired. Resetting to loading.",
                                      item.block_id);
            changed = true;
        }
        items_ = items;
        const auto expired = [&](const ActiveItem& item) {
            // A deadline equal to now counts as expired; frozen items and items without a deadline
            // stay.
            if (item.frozen || !item.expire_at || *item.expire_at > now) return false;
            verbose_blocks_log().info("[Overlay] block_id={} expired. periodic_cleanup removed. (expire_at={})",
                                      item.block_id, seconds_text(*item.expire_at));
            return true;
        };
        if (std::erase_if(items, expired) > 0) changed = true;
        items_ = std::move(items);
        return changed;
    } catch (...) {
        log_exception(app_log(), "[Overlay] Error in periodic_cleanup");
        return false;
    }
}

}  // namespace qvo
