#pragma once
// Puts translated blocks on an overlay the way a cycle does: identity first, then render.

#include <string>
#include <utility>
#include <vector>

#include "overlay/model/overlay_model.h"
#include "records/stages.h"

namespace qvo::test {

struct ShownText {
    std::string source;
    std::string translation;
    std::array<int, 4> box;
};

inline void render_texts(OverlayModel& model, OverlayStage& overlay, const std::vector<ShownText>& texts) {
    std::vector<TranslationBlock> blocks;
    int id = 1;
    for (const ShownText& t : texts) blocks.push_back(make_block(0, {make_ocr_item(id++, t.source, 0.9, t.box)}));
    auto [kept, next] = model.match_and_assign_ids(std::move(blocks), 1);
    TranslationMap map;
    for (std::size_t i = 0; i < kept.size(); ++i) map[{kept[i].block_id, kept[i].text_hash}] = texts[i].translation;
    overlay.render_translations(kept, map);
}

}  // namespace qvo::test
