#pragma once
// A preview state with a plain frame and hand-made blocks, so tests of the selection and
// of the painting know exactly where every block lies.

#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "editor/model/preview_layout.h"
#include "editor/model/preview_state.h"
#include "ocr/box_signature.h"

namespace qvo::test {

inline OcrItem preview_item(int id, const std::string& text, int x1, int y1, int x2, int y2) {
    return make_ocr_item(id, text, 0.9, {x1, y1, x2, y2});
}

inline std::string signature(const OcrItem& item) { return get_box_signature(item); }

// A 400 x 200 frame of one colour (red 90, green 40, blue 10): block 1 is two lines, blocks 2 and 3 one each.
inline PreviewState three_block_state() {
    PreviewState state;
    state.frame = cv::Mat(200, 400, CV_8UC3, cv::Scalar(10, 40, 90));
    state.preview_blocks = {
        make_block(1, {preview_item(1, "first line", 20, 20, 180, 40), preview_item(2, "second line", 20, 45, 180, 65)}),
        make_block(2, {preview_item(3, "menu", 250, 20, 350, 40)}),
        make_block(3, {preview_item(4, "footer", 250, 150, 350, 170)}),
    };
    for (const auto& block : state.preview_blocks)
        for (const auto& it : block.items) state.preview_raw_items.push_back(it);
    return state;
}

inline std::set<std::string> signatures_of(const PreviewState& state, std::initializer_list<int> block_ids) {
    std::set<std::string> out;
    for (int id : block_ids) out.merge(block_signatures(state.preview_blocks.at(static_cast<std::size_t>(id - 1))));
    return out;
}

}  // namespace qvo::test
