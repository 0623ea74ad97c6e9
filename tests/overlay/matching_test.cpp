/*
 * Tests how match_and_assign_ids gives incoming blocks ids and removes existing items. It covers
 * textless blocks, the overlap stage, same text nearby, proximity with similar-text correction,
 * conflict removal and frozen items. Each test seeds the model's items directly and then matches
 * blocks against them. A block either takes an existing item's id or gets the next counter value.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/config.h"
#include "overlay/model/overlay_model.h"
#include "test_blocks.h"
#include "translation/text_utils.h"

namespace qvo {
namespace {

using test::block;

// Fills the keys the same way matching fills them for blocks, as checked in the first test, so a
// seeded item compares like a matched block.
ActiveItem item(int id, const std::string& text, BoxF box, const std::string& translation = "번역") {
    ActiveItem it;
    it.block_id = id;
    it.bbox = box;
    it.source_text = text;
    it.normalized_text = normalize_for_matching(text);
    it.match_key = clean_hotkeys(it.normalized_text);
    it.text_hash = get_text_hash(it.normalized_text);
    it.translated_text = translation;
    return it;
}

class Matching : public ::testing::Test {
protected:
    // Replaces the whole item list in one update.
    void seed(std::vector<ActiveItem> items) {
        model.update_items([&](std::vector<ActiveItem>& current) { current = std::move(items); });
    }
    std::vector<int> item_ids() const {
        std::vector<int> ids;
        for (const auto& it : model.active_items()) ids.push_back(it.block_id);
        return ids;
    }
    // With counter 100, id 100 means a new block, and any other id was taken from an item.
    TranslationBlock match_one(TranslationBlock b, int counter = 100) {
        auto [kept, next] = model.match_and_assign_ids({std::move(b)}, counter);
        EXPECT_EQ(kept.size(), 1u);
        return kept.at(0);
    }

    // An empty config, so every setting has its default.
    Config config{Json::object()};
    OverlayModel model{config};
};

// "..." is dropped without using an id. The remaining block gets id 1, so the next counter is 2.
TEST_F(Matching, TextlessBlockIsDroppedAndKeysAreFilled) {
    auto [kept, next] = model.match_and_assign_ids({block("...", {0, 0, 50, 20}), block("Open: E", {0, 40, 80, 60})}, 1);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(next, 2);
    EXPECT_EQ(kept[0].block_id, 1);
    EXPECT_FALSE(kept[0].matched_existing);
    EXPECT_EQ(kept[0].normalized_text, normalize_for_matching("Open: E"));
    EXPECT_EQ(kept[0].match_key, clean_hotkeys(kept[0].normalized_text));
    EXPECT_EQ(kept[0].text_hash, get_text_hash(kept[0].normalized_text));
}

TEST_F(Matching, OverlapStage) {
    struct Case {
        const char* name;
        ActiveItem existing;
        TranslationBlock incoming;
        bool takes_id;
        bool item_stays;
    };
    const std::string loading = get_loading_text("ko");
    const std::vector<Case> cases = {
        {"same text, same place", item(7, "The gate is closed", {100, 100, 300, 130}),
         block("The gate is closed", {101, 100, 301, 131}), true, true},
        // A loading item has no text to compare: only a near-identical box counts, and this
        // one (IoU 0.5, centres 50 apart) is too different and too far for stage 3.
        {"loading item, half overlap", item(7, "Some old words", {100, 100, 300, 130}, loading),
         block("Other new text", {100, 100, 200, 130}), false, true},
        {"loading item, same box", item(7, "Some old words", {100, 100, 300, 130}, loading),
         block("Other new text", {102, 100, 300, 130}), true, true},
        // IoU 0.69 but widths differ by more than 0.7; the overlap makes it a conflict.
        {"empty translation, widths differ", item(7, "Some old words", {100, 100, 300, 130}, ""),
         block("Other new text", {100, 100, 238, 130}), false, false},
    };
    for (const auto& c : cases) {
        seed({c.existing});
        const auto result = match_one(c.incoming);
        EXPECT_EQ(result.matched_existing, c.takes_id) << c.name;
        // Each case reseeds item 7, so a new id is always the counter value 100.
        EXPECT_EQ(result.block_id, c.takes_id ? 7 : 100) << c.name;
        // Only the empty-translation case loses its item, removed as a conflict by the overlapping
        // block.
        EXPECT_EQ(item_ids().size(), c.item_stays ? 1u : 0u) << c.name;
    }
}

// Both boxes are the same size, so the shift is the distance between centres. 299 still matches
// and 300 does not.
TEST_F(Matching, SameTextNearbyWithin300Pixels) {
    for (const auto& [shift, takes_id] : std::vector<std::pair<double, bool>>{{250, true}, {299, true}, {300, false}}) {
        seed({item(4, "Open the door", {0, 0, 100, 20})});
        const auto result = match_one(block("Open the door", {shift, 0, shift + 100, 20}));
        EXPECT_EQ(result.matched_existing, takes_id) << shift;
    }
}

// The block's centre is (250, 10). Items 1 and 2 are 200 away and item 3 is 400 away, which is
// beyond the 300 limit.
TEST_F(Matching, SameTextNearbyTakesTheClosestEarlierItem) {
    seed({item(1, "Open the door", {0, 0, 100, 20}), item(2, "Open the door", {400, 0, 500, 20}),
          item(3, "Open the door", {200, 400, 300, 420})});
    // Items 1 and 2 are both 200 pixels away; the earlier one wins.
    EXPECT_EQ(match_one(block("Open the door", {200, 0, 300, 20})).block_id, 1);
}

// A one-letter misread of a short key is not accepted. The block gets a new id, and because it
// overlaps the item with other text, the item is removed.
TEST_F(Matching, ShortMisreadKeyGetsNewIdAndConflictRemovesItem) {
    seed({item(5, "Continue", {100, 100, 180, 120})});
    const auto result = match_one(block("Contimue", {110, 100, 190, 120}));
    EXPECT_FALSE(result.matched_existing);
    EXPECT_EQ(result.block_id, 100);
    EXPECT_TRUE(item_ids().empty());
}

// A small block centred on a large item: no overlap stage, no same text, proximity decides.
const BoxF kItemBox{0, 0, 400, 100};
// The small box lies inside the item box with an IoU of 4000 / 40000 = 0.1.
const BoxF kCentredBox{150, 30, 250, 70};

// Repeating the same misread raises sim_match_count by one each time, and the third repeat is no
// longer flagged. The exact key is still flagged but resets the count to 0. A different misread
// starts again at 1.
TEST_F(Matching, ProximityCorrectionCountsRepeatedMisreadings) {
    seed({item(9, "press start to continue", kItemBox)});
    struct Step {
        const char* text;
        bool flagged;
        int count;
    };
    const std::vector<Step> steps = {
        {"press start to contimue", true, 1},  {"press start to contimue", true, 2},
        {"press start to contimue", false, 3}, {"Press Start to Continue!", true, 0},  // exact key resets
        {"press start to contimue", true, 1},  {"press start to comtinue", true, 1},  // other key restarts
        {"press start to contimue", true, 1},
    };
    for (const auto& s : steps) {
        const auto result = match_one(block(s.text, kCentredBox));
        EXPECT_EQ(result.block_id, 9) << s.text;
        EXPECT_EQ(result.is_similar_correction_match.value_or(false), s.flagged) << s.text << " " << s.count;
        EXPECT_EQ(model.active_items().at(0).sim_match_count, s.count) << s.text;
    }
}

// With correction on, unrelated text gets a new id and removes the item underneath. With
// correction off, proximity alone hands over id 9 without the correction flag.
TEST_F(Matching, ProximityNeedsSimilarKeyUnlessCorrectionIsOff) {
    seed({item(9, "press start to continue", kItemBox)});
    auto result = match_one(block("load the saved game now", kCentredBox));
    EXPECT_FALSE(result.matched_existing);
    EXPECT_TRUE(item_ids().empty()) << "a different text on top removes the item";

    config.set("use_similar_correction", false);
    seed({item(9, "press start to continue", kItemBox)});
    result = match_one(block("load the saved game now", kCentredBox));
    EXPECT_EQ(result.block_id, 9);
    EXPECT_FALSE(result.is_similar_correction_match.has_value());
    EXPECT_EQ(item_ids(), std::vector<int>{9}) << "the item taken over is not removed";
}

// Block A gets new id 10 and conflicts with item 3. Block B finds item 3's text 100 pixels lower
// and takes id 3. That spares item 3 from removal, and item 4 is never touched.
TEST_F(Matching, ConflictRemovalSparesItemsTakenOverAndFrozenItems) {
    // Block A covers item 3 with a different text; block B is item 3's text moved away.
    seed({item(3, "Open the door", {0, 0, 100, 20}), item(4, "Talk to the guard", {0, 200, 150, 220})});
    auto [kept, next] = model.match_and_assign_ids(
        {block("Buy a sword", {0, 0, 100, 20}), block("Open the door", {0, 100, 100, 120})}, 10);
    EXPECT_EQ(kept[0].block_id, 10);
    EXPECT_EQ(kept[1].block_id, 3);
    EXPECT_EQ(next, 11);
    EXPECT_EQ(item_ids(), (std::vector<int>{3, 4}));

    // The frozen item has the same text and box, so only its frozen flag keeps it from matching.
    auto frozen = item(3, "Open the door", {0, 0, 100, 20});
    frozen.frozen = true;
    seed({frozen});
    const auto result = match_one(block("Open the door", {0, 0, 100, 20}));
    EXPECT_FALSE(result.matched_existing) << "frozen items are never matched";
    EXPECT_EQ(item_ids(), std::vector<int>{3});
    match_one(block("Buy a sword", {0, 0, 100, 20}));
    EXPECT_EQ(item_ids(), std::vector<int>{3}) << "nor removed by the conflict scan";
}

// Both blocks take id 3 and no new id is used, so the counter stays at 10.
TEST_F(Matching, TwoBlocksMayShareAnItem) {
    seed({item(3, "Open the door", {0, 0, 100, 20})});
    auto [kept, next] =
        model.match_and_assign_ids({block("Open the door", {0, 0, 100, 20}), block("Open the door", {0, 50, 100, 70})}, 10);
    EXPECT_EQ(kept[0].block_id, 3);
    EXPECT_EQ(kept[1].block_id, 3);
    EXPECT_EQ(next, 10);
}

}  // namespace
}  // namespace qvo
