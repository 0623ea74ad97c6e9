/*
 * Holds the stateless steps of one cycle. recognise_frame runs OCR, and group_frame turns the
 * items into blocks and applies the zone filter. decide_block picks a translation source before
 * any model call, and resolve_answer picks the shown text after the model answers. None of them
 * keeps state; they read the configuration and the cache they are handed.
 */
#include "pipeline/cycle_steps.h"

#include "core/config.h"
#include "translation/text_utils.h"

namespace qvo {

std::vector<OcrItem> recognise_frame(OcrStage& ocr, const Config& config, const Frame& frame,
                                     const std::vector<Zone>& include_zones) {
    // The same score threshold applies to whole-frame and per-zone recognition.
    const double min_score = config.get_double("min_score", 0.6);
    // Zone-only mode without any include zone reads the whole frame.
    if (!config.get_bool("zone_only_mode", false) || include_zones.empty())
        return ocr.extract_ocr_items(frame, min_score);
    std::vector<OcrItem> all;
    int next_id = 1;
    for (const Zone& zone : include_zones) {
        // Zones with no pixel rectangle in this frame are skipped.
        const auto r = zone_pixel_rect(zone, frame.cols, frame.rows);
        if (!r) continue;
        // clone gives the crop its own continuous buffer rather than a view into the frame.
        const cv::Mat crop = frame(cv::Rect(r->x1, r->y1, r->x2 - r->x1, r->y2 - r->y1)).clone();
        for (OcrItem item : ocr.extract_ocr_items(crop, min_score)) {
            // Example: an item at (10, 5) in a zone cropped at (300, 200) moves to (310, 205).
            item.shift(r->x1, r->y1);
            // Ids are reassigned across all zones, so they stay unique in the combined list.
            item.id = next_id++;
            all.push_back(std::move(item));
        }
    }
    return all;
}

std::vector<TranslationBlock> group_frame(GroupingStage& grouping, const Config& config,
                                          const std::vector<OcrItem>& items, int width, int height,
                                          const MergeGroups& merges, const std::vector<Zone>& include_zones,
                                          const std::vector<Zone>& exclude_zones) {
    std::vector<TranslationBlock> blocks = grouping.make_blocks(items, height, config, 1, width, &merges);
    return filter_blocks_by_zones(std::move(blocks), include_zones, exclude_zones, width, height);
}

BlockDecision decide_block(const TranslationBlock& block, const Config& config, CacheLookup& cache,
                           const ActiveItem* item, bool force) {
    // The checks run in a fixed order, and the first hit wins: force, then skip filter, then
    // cache, then the shown translation.
    if (force) return {};
    if (should_skip_translation(block.source_text, &config)) return {BlockSource::skipped, std::string(SKIP_SENTINEL)};
    const std::optional<std::string> cached = cache.get_cache(block.source_text);
    // An empty cache entry counts as a miss.
    if (cached && !cached->empty()) return {BlockSource::cache, *cached};
    // The shown translation is reused when the item's key equals the block's match key, or when
    // the block is flagged as a similar-text correction; either way it must be a valid
    // translation.
    const bool case_a = item && item->key() == block.match_key;
    const bool sim_correction = block.is_similar_correction_match.value_or(false);
    if ((case_a || sim_correction) && item && is_valid_translation(item->translated_text))
        return {BlockSource::current, item->translated_text};
    // The default decision: the model, with empty text.
    return {};
}

ResolvedAnswer resolve_answer(const std::string& answer, const std::string& source_text, CacheLookup& cache,
                              const std::string& previous, std::string_view ui_lang) {
    // A skip answer wins over any cache entry or previous text.
    if (is_skip_translation(answer)) return {AnswerSource::skipped, std::string(SKIP_SENTINEL), {}};
    if (is_valid_translation(answer)) return {AnswerSource::model, answer, {}};
    std::string cached = cache.get_cache(source_text).value_or("");
    // On a cache hit, the cached text is both the result and the reported cache entry.
    if (is_valid_translation(cached)) return {AnswerSource::cache, cached, cached};
    if (is_valid_translation(previous)) return {AnswerSource::previous, previous, std::move(cached)};
    // Falls back to the failure text in the UI language, still reporting whatever the cache held.
    return {AnswerSource::failed, get_failed_text(ui_lang), std::move(cached)};
}

}  // namespace qvo
