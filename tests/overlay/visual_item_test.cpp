/*
 * Tests the grouping step that comes before layout. box_intersects counts shared edges and corners
 * as intersecting, in either argument order. merge_overlapping_items joins items linked by chains
 * of overlaps into visual items, as MergeSettings allow. Each group carries its members' ids,
 * source items and combined text ordered top to bottom, plus a box around all members, and no
 * rendered box yet.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "overlay/model/visual_item.h"

namespace qvo {
namespace {

// Unlike the redraw helper, this sets a source text derived from the id, so original items can be
// traced back to their blocks.
ActiveItem sourced_item(int id, const BoxF& box, const std::string& translation) {
    ActiveItem a;
    a.block_id = id;
    a.bbox = box;
    a.source_text = "source " + std::to_string(id);
    a.translated_text = translation;
    return a;
}

std::vector<std::vector<int>> ids_of(const std::vector<VisualItem>& visual) {
    std::vector<std::vector<int>> ids;
    for (const auto& v : visual) ids.push_back(v.block_ids);
    return ids;
}

TEST(BoxIntersects, TouchingCountsApartDoesNot) {
    const BoxF a{0, 0, 10, 10};
    struct Case {
        BoxF b;
        bool expected;
    };
    const std::vector<Case> cases = {
        {{5, 5, 15, 15}, true},    // overlapping
        {{10, 0, 20, 10}, true},   // shared edge
        {{10, 10, 20, 20}, true},  // shared corner
        {{2, 2, 4, 4}, true},      // inside
        {{10.5, 0, 20, 10}, false},
        {{0, 11, 10, 20}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(box_intersects(a, c.b), c.expected) << c.b[0] << "," << c.b[1];
        EXPECT_EQ(box_intersects(c.b, a), c.expected);
    }
}

// MergeSettings is {collision_check, merge}; items join only when both are true, and otherwise
// each item stays alone in input order.
TEST(MergeOverlappingItems, ModesDecideWhetherTouchingItemsJoin) {
    // Two boxes sharing only an edge, and a third far away.
    const std::vector<ActiveItem> items = {sourced_item(1, {0, 0, 100, 20}, "One"), sourced_item(2, {0, 20, 100, 40}, "Two"),
                                           sourced_item(3, {0, 200, 100, 220}, "Three")};
    struct Case {
        const char* name;
        MergeSettings settings;
        std::vector<std::vector<int>> expected;
    };
    const std::vector<Case> cases = {
        {"merge", {true, true}, {{1, 2}, {3}}},
        {"separate", {true, false}, {{1}, {2}, {3}}},
        {"collision check off", {false, true}, {{1}, {2}, {3}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ids_of(merge_overlapping_items(items, c.settings)), c.expected) << c.name;
    }
}

// Item 1 touches 2 and 2 touches 3, so all three join though 1 and 3 are apart. Members sort by
// top edge: 3 at 10, 2 at 30, 1 at 50. The group box spans x 0 to 300 and y 10 to 70.
TEST(MergeOverlappingItems, GroupFieldsFollowTheMembersTopToBottom) {
    // 1 and 3 overlap only through 2; 3 lies highest.
    const std::vector<ActiveItem> items = {sourced_item(1, {0, 50, 100, 70}, "  Middle "), sourced_item(2, {90, 30, 200, 60}, "Top"),
                                           sourced_item(3, {190, 10, 300, 35}, "Middle"), sourced_item(4, {0, 500, 10, 510}, "Far")};
    const auto visual = merge_overlapping_items(items, {});
    ASSERT_EQ(visual.size(), 2u);
    EXPECT_EQ(visual[0].block_ids, (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(visual[0].bbox, (BoxF{0, 10, 300, 70}));
    // The same translation is shown once, trimmed.
    EXPECT_EQ(visual[0].translated_text, "Middle\nTop");
    // original_items follow the same top-to-bottom order, so the first is block 3.
    ASSERT_EQ(visual[0].original_items.size(), 3u);
    EXPECT_EQ(visual[0].original_items[0].source_text, "source 3");
    // Merging only groups; no box is rendered until layout.
    EXPECT_FALSE(visual[0].rendered_bbox.has_value());
    EXPECT_EQ(visual[1].block_ids, std::vector<int>{4});
}

// Items whose trimmed translation is "<SKIP>" or empty are dropped before grouping, so they cannot
// link 1 and 4. A list made only of such items yields nothing.
TEST(MergeOverlappingItems, NothingToShowNeitherJoinsNorAppears) {
    // The middle items would bridge 1 and 4 if they took part.
    const std::vector<ActiveItem> items = {sourced_item(1, {0, 0, 100, 20}, "One"), sourced_item(2, {0, 20, 100, 40}, " <SKIP> "),
                                           sourced_item(3, {0, 20, 100, 40}, "  "), sourced_item(4, {0, 40, 100, 60}, "Four")};
    EXPECT_EQ(ids_of(merge_overlapping_items(items, {})), (std::vector<std::vector<int>>{{1}, {4}}));
    EXPECT_TRUE(merge_overlapping_items({items[1], items[2]}, {}).empty());
}

}  // namespace
}  // namespace qvo
