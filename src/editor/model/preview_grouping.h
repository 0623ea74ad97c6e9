#pragma once
// The preview regroups its kept OCR items on every redraw, exactly as a translation cycle
// would group them, so a slider change shows its effect without a new capture. Zones are
// only drawn, never applied here.

#include "core/config.h"
#include "editor/model/preview_state.h"
#include "ocr/grouping.h"

namespace qvo {

// Replaces `preview_blocks`; does nothing without a frame.
void regroup_preview(PreviewState& state, const Config& config, const MergeGroups& merges,
                     const GrammarPassHook& grammar_pass);

}  // namespace qvo
