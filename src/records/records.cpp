/*
 * Builds the records that OCR and grouping pass on. make_ocr_item normalises a raw engine line
 * into an item, and make_block orders a group's items in reading order and derives the block's
 * box, joined text and kind from them.
 */
#include "records/records.h"

#include <algorithm>

#include "core/unicode_text.h"

namespace qvo {

OcrItem make_ocr_item(int id, const std::string& text, double score, const std::array<int, 4>& box) {
    OcrItem item;
    item.id = id;
    // OCR engines mix kinds of white space freely; one blank between words.
    item.text = fold_white_space(text);
    // Counted after folding, so the count matches the stored text.
    item.word_count = word_count(item.text);
    item.score = score;
    item.set_box(box[0], box[1], box[2], box[3]);
    return item;
}

TranslationBlock make_block(int block_id, std::vector<OcrItem> items) {
    TranslationBlock block;
    block.block_id = block_id;
    // Top edge first, then left edge; the stable sort keeps the input order of items with equal
    // edges.
    std::stable_sort(items.begin(), items.end(), [](const OcrItem& a, const OcrItem& b) {
        return a.y1 != b.y1 ? a.y1 < b.y1 : a.x1 < b.x1;
    });
    block.kind = items.size() >= 2 ? "paragraph" : "single";
    if (!items.empty()) {
        // The box starts as the first item, so the min and max steps need no sentinel. Items
        // (10,5,50,20) and (0,25,40,40) give (0,5,50,40); with no items the box stays all zero and
        // the text empty.
        block.bbox = {double(items[0].x1), double(items[0].y1), double(items[0].x2), double(items[0].y2)};
    }
    for (const auto& item : items) {
        block.bbox[0] = std::min(block.bbox[0], double(item.x1));
        block.bbox[1] = std::min(block.bbox[1], double(item.y1));
        block.bbox[2] = std::max(block.bbox[2], double(item.x2));
        block.bbox[3] = std::max(block.bbox[3], double(item.y2));
        // One blank joins the item texts in sorted order.
        if (!block.source_text.empty()) block.source_text += ' ';
        block.source_text += item.text;
    }
    block.items = std::move(items);
    return block;
}

}  // namespace qvo
