#pragma once
// What the grouping preview shows, kept by the application so that it outlives the preview
// window: a closed window loses nothing, and the next capture replaces only the frame and
// its items. GUI thread only.

#include <set>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "records/records.h"

namespace qvo {

struct PreviewState {
    Frame frame;                               // empty until the first capture
    std::vector<OcrItem> preview_raw_items;    // uncut by zones
    std::vector<TranslationBlock> preview_blocks;  // from the last redraw, in block order
    double preview_scale = 1.0;                // image pixels to canvas pixels, last redraw
    std::set<std::string> selected_raw_signatures;

    bool has_frame() const { return !frame.empty(); }
};

}  // namespace qvo
