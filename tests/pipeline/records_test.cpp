/*
 * Checks the record builders: how make_ocr_item folds whitespace and derives box geometry, and how
 * make_block orders items, joins their text, unites their boxes and picks a kind.
 */
#include <gtest/gtest.h>

#include "records/records.h"

namespace qvo {
namespace {

TEST(OcrItem, TextIsFoldedAndGeometryDerivedFromTheEdges) {
    // Tabs, the ideographic space and newlines all count as whitespace: runs collapse to one space
    // and the ends are trimmed, leaving three words.
    OcrItem item = make_ocr_item(3, "  Hello\t\u3000wide   world \n", 0.9, {10, 20, 110, 40});
    EXPECT_EQ(item.text, "Hello wide world");
    EXPECT_EQ(item.word_count, 3);
    EXPECT_EQ(item.box(), (std::array<int, 4>{10, 20, 110, 40}));
    // The centre is the mean of the edges: (10 + 110) / 2 = 60 and (20 + 40) / 2 = 30.
    EXPECT_DOUBLE_EQ(item.cx(), 60.0);
    EXPECT_DOUBLE_EQ(item.cy(), 30.0);
    EXPECT_EQ(item.w(), 100);
    EXPECT_EQ(item.h(), 20);
    item.shift(5, -20);
    EXPECT_EQ(item.box(), (std::array<int, 4>{15, 0, 115, 20}));
    EXPECT_EQ(item.w(), 100);
}

TEST(TranslationBlock, ItemsAreOrderedAndUnited) {
    const auto lower = make_ocr_item(1, "second line", 0.8, {12, 50, 200, 70});
    const auto upper_right = make_ocr_item(2, "right", 0.8, {150, 20, 260, 40});
    const auto upper_left = make_ocr_item(3, "left", 0.8, {10, 20, 140, 40});
    // Items come out top to bottom, then left to right. left and right share top 20 and go by x
    // 10, then 150, and the lower line follows. The box spans x 10..260 and y 20..70.
    const TranslationBlock block = make_block(1, {lower, upper_right, upper_left});
    EXPECT_EQ(block.kind, "paragraph");
    EXPECT_EQ(block.source_text, "left right second line");
    EXPECT_EQ(block.bbox, (std::array<double, 4>{10, 20, 260, 70}));
    ASSERT_EQ(block.items.size(), 3u);
    EXPECT_EQ(block.items[0].id, 3);

    const TranslationBlock single = make_block(2, {lower});
    EXPECT_EQ(single.kind, "single");
    EXPECT_EQ(single.source_text, "second line");
    EXPECT_FALSE(single.is_similar_correction_match.has_value());
}

}  // namespace
}  // namespace qvo
