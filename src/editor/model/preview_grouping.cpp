/*
 * Rebuilds the preview's blocks by running the shared block builder over the stored items, with
 * the frame's height and width, the manual merges and the grammar hook.
 */
#include "editor/model/preview_grouping.h"

namespace qvo {

void regroup_preview(PreviewState& state, const Config& config, const MergeGroups& merges,
                     const GrammarPassHook& grammar_pass) {
    if (!state.has_frame()) return;
    state.preview_blocks =
        make_blocks(state.preview_raw_items, state.frame.rows, config, 1, state.frame.cols, &merges, grammar_pass);
}

}  // namespace qvo
