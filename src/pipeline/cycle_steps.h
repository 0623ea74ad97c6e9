#pragma once
// The steps of a cycle that do not depend on the cycle's run state: recognising a frame,
// grouping its items and deciding where each block's translation comes from. The live cycle
// and the inspect command both call these, so a screenshot is read exactly as a live frame.

#include <optional>
#include <string>
#include <vector>

#include "overlay/model/active_item.h"
#include "records/records.h"
#include "records/stages.h"
#include "records/zones.h"

namespace qvo {

class Config;

// OCR of the whole frame, or in zone-only mode of each include zone on its own, the items
// shifted back into frame coordinates and numbered from 1 across the zones.
std::vector<OcrItem> recognise_frame(OcrStage& ocr, const Config& config, const Frame& frame,
                                     const std::vector<Zone>& include_zones);

// make_blocks with the configured grouping and the user's merge groups, then the zone filter.
std::vector<TranslationBlock> group_frame(GroupingStage& grouping, const Config& config,
                                          const std::vector<OcrItem>& items, int width, int height,
                                          const MergeGroups& merges, const std::vector<Zone>& include_zones,
                                          const std::vector<Zone>& exclude_zones);

// Where a block's translation comes from before any model call: the skip filter, the cache,
// the translation the overlay's item already shows, or nowhere yet (the model).
enum class BlockSource { skipped, cache, current, model };

struct BlockDecision {
    BlockSource source = BlockSource::model;
    std::string text;  // the sentinel, the cached or the current translation; empty for the model
};

// `item` is the overlay's item with the block's id, if any; `force` skips every shortcut.
BlockDecision decide_block(const TranslationBlock& block, const Config& config, CacheLookup& cache,
                           const ActiveItem* item, bool force);

// Where a block's text comes from once the model has answered.
enum class AnswerSource { skipped, model, cache, previous, failed };

struct ResolvedAnswer {
    AnswerSource source = AnswerSource::failed;
    std::string text;    // the sentinel, the answer, the cached or previous text, or the failure text
    std::string cached;  // what the cache held when it was asked (empty otherwise)
};

// The model's answer when it is one (the skip sentinel included), else the cache's entry for
// `source_text`, else `previous` (the translation the block showed before), else the failure
// text in `ui_lang`.
ResolvedAnswer resolve_answer(const std::string& answer, const std::string& source_text, CacheLookup& cache,
                              const std::string& previous, std::string_view ui_lang);

}  // namespace qvo
