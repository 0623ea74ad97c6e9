/*
 * Tests how OverlayModel keeps items across cycles, with a FakeClock standing in for time. New
 * blocks show a cached translation or the loading text. Unseen items expire after the retention
 * time, and items seen again clear their expiry. A small text change latches the old translation
 * for a while, and frozen items outlive everything. Each cycle runs matching and then render, as
 * the caller does. Several tests also count the phrases written to the verbose log.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "core/config.h"
#include "fake_clock.h"
#include "overlay/model/overlay_model.h"
#include "support/temp_dir.h"
#include "test_blocks.h"
#include "translation/text_utils.h"

namespace qvo {
namespace {

using test::count_log_lines;

// The log file whose lines count_log_lines searches for the phrases below.
const std::string kLog = "verbose_blocks.log";

using test::block;

class Lifecycle : public ::testing::Test {
protected:
    // One cycle as the caller runs it: matching, then render with the translations known.
    std::vector<TranslationBlock> cycle(std::vector<TranslationBlock> blocks,
                                        const std::map<std::string, std::string>& by_text = {}) {
        std::vector<TranslationBlock> kept;
        // An empty cycle skips matching and only renders, so every item counts as unseen that
        // cycle. Otherwise next_id advances by the ids matching handed out.
        if (!blocks.empty()) std::tie(kept, next_id) = model.match_and_assign_ids(std::move(blocks), next_id);
        TranslationMap map;
        for (const auto& b : kept) {
            const auto found = by_text.find(b.source_text);
            // The map is keyed by block id and text hash. Only blocks whose source text has an
            // entry get a translation.
            if (found != by_text.end()) map[{b.block_id, b.text_hash}] = found->second;
        }
        model.render_translations(kept, map);
        return kept;
    }
    // Expects exactly one item, and returns an empty one when there is none so the failing test
    // can still go on.
    ActiveItem only_item() const {
        const auto items = model.active_items();
        EXPECT_EQ(items.size(), 1u);
        return items.empty() ? ActiveItem{} : items.front();
    }
    // An item showing `translation` for `text`, as after a finished translation.
    int shown(const std::string& text, const std::string& translation, BoxF box = {100, 100, 400, 130}) {
        const int id = cycle({block(text, box)}, {{text, translation}}).at(0).block_id;
        // Render leaves a new item Absent. The item just rendered is the last one, so only it is
        // marked Ready.
        model.update_items([](auto& items) { items.back().translation_state = TranslationState::Ready; });
        return id;
    }

    // A retention of 2 s puts the expiry at the wall start plus 2, which is 1765800002.0 in the
    // log.
    Config config{Json{{"retention_duration", 2.0}}};
    test::FakeClock clock;
    OverlayModel model{config, clock};
    int next_id = 1;
    // The Korean loading text, shown while a translation is pending.
    const std::string loading = get_loading_text("ko");
};

// The cached translation is shown trimmed of its spaces. The other block has no entry and shows
// the loading text.
TEST_F(Lifecycle, NewItemsShowCachedTranslationOrLoading) {
    const auto kept = cycle({block("Open the door", {0, 0, 100, 20}), block("Talk to the guard", {0, 50, 150, 70})},
                            {{"Open the door", "  문을 연다 "}});
    const auto items = model.active_items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].translated_text, "문을 연다");
    EXPECT_EQ(items[1].translated_text, loading);
    EXPECT_EQ(items[0].translation_state, TranslationState::Absent);
    EXPECT_EQ(items[0].last_seen, clock.wall);
    EXPECT_EQ(items[1].text_hash, kept[1].text_hash);
}

TEST_F(Lifecycle, RetentionAndExpiry) {
    const int id = shown("Open the door", "문을 연다");
    const double start = clock.wall;

    cycle({});  // not seen: retention starts once
    EXPECT_EQ(only_item().expire_at, start + 2.0);
    clock.advance(1.0);
    cycle({});
    EXPECT_EQ(only_item().expire_at, start + 2.0) << "later misses do not push the expiry";
    EXPECT_EQ(only_item().miss_count, 2);
    // Two misses write the expiry line only once, with start + 2.
    EXPECT_EQ(count_log_lines(kLog, "unmatched. expire_at set time: 1765800002.0 (retention=2.0s)"), 1);

    cycle({block("Open the door", {100, 100, 400, 130})});  // seen again in time
    EXPECT_EQ(only_item().block_id, id);
    EXPECT_FALSE(only_item().expire_at.has_value());
    EXPECT_EQ(only_item().translated_text, "문을 연다");
    EXPECT_EQ(count_log_lines(kLog, "matched. expire_at cleared."), 1);

    // This miss comes at start + 1, so the item expires at start + 3. 1.99 s later cleanup finds
    // nothing. Another 0.01 s reaches the expiry, and the next render removes the item.
    cycle({});
    clock.advance(1.99);
    EXPECT_FALSE(model.periodic_cleanup());
    clock.advance(0.01);
    cycle({});
    EXPECT_TRUE(model.active_items().empty()) << "render removes an item once its time is up";
    EXPECT_EQ(count_log_lines(kLog, "expired in loop. removing item."), 1);

    // A fresh item on the same text, to show the cleanup timer removes it as well.
    shown("Open the door", "문을 연다");
    cycle({});
    clock.advance(2.0);
    EXPECT_TRUE(model.periodic_cleanup());
    EXPECT_TRUE(model.active_items().empty()) << "so does the cleanup timer";
    EXPECT_EQ(count_log_lines(kLog, "expired. periodic_cleanup removed."), 1);
}

// A one-letter misread of the same long text keeps the old translation as Stale instead of going
// back to loading.
TEST_F(Lifecycle, LatchKeepsOldTranslationUntilTimeout) {
    const int id = shown("Press the red button", "빨간 버튼을 누르세요");
    const double start = clock.wall;
    cycle({block("Press the red buttor", {100, 100, 400, 130})});
    auto item = only_item();
    EXPECT_EQ(item.block_id, id);
    EXPECT_EQ(item.translation_state, TranslationState::Stale);
    EXPECT_EQ(item.translated_text, "빨간 버튼을 누르세요");
    EXPECT_EQ(item.fallback_translated_text, "빨간 버튼을 누르세요");
    EXPECT_EQ(item.stale_since, start);
    // The latch runs 3 s from the cycle that saw the change, matching the 3000ms in the log.
    EXPECT_EQ(item.latch_until, start + 3.0);
    EXPECT_EQ(count_log_lines(kLog, "latched. Keeping old translation for 3000ms."), 1);

    // At 2.9 s the latch still holds. At exactly 3.0 s cleanup drops it, resets the text to
    // loading and clears both time fields.
    clock.advance(2.9);
    EXPECT_FALSE(model.periodic_cleanup());
    EXPECT_EQ(only_item().translation_state, TranslationState::Stale);
    clock.advance(0.1);
    EXPECT_TRUE(model.periodic_cleanup());
    item = only_item();
    EXPECT_EQ(item.translation_state, TranslationState::Translating);
    EXPECT_EQ(item.translated_text, loading);
    EXPECT_FALSE(item.latch_until.has_value());
    EXPECT_FALSE(item.stale_since.has_value());
    EXPECT_EQ(count_log_lines(kLog, "latch timeout expired. Resetting to loading."), 1);
}

// Each of these changes sends the item back to Translating with the loading text. The old
// translation is kept only as the fallback.
TEST_F(Lifecycle, ContentChangesThatAreNotLatched) {
    struct Case {
        const char* name;
        std::string before, after;
    };
    const std::vector<Case> cases = {
        {"digits and symbols", "HP 120/150 MP 80/90", "HP 121/150 MP 80/90"},
        {"shorter than 12", "Run", "Run now"},
        // Similar enough to be the same block (0.72) but not to keep its translation (0.8).
        {"too different", "Take the left path here", "Take the right road here"},
    };
    for (const auto& c : cases) {
        model.clear_active_items();
        shown(c.before, "옛 번역");
        cycle({block(c.after, {100, 100, 400, 130})});
        const auto item = only_item();
        EXPECT_EQ(item.translation_state, TranslationState::Translating) << c.name;
        EXPECT_EQ(item.translated_text, loading) << c.name;
        EXPECT_EQ(item.fallback_translated_text, "옛 번역") << c.name;
        EXPECT_EQ(item.source_text, c.after) << c.name;
    }

    // The model reads the setting after construction. With latching off, the same misread that
    // latched above goes straight to Translating.
    config.set("enable_translation_latching", false);
    model.clear_active_items();
    shown("Press the red button", "옛 번역");
    cycle({block("Press the red buttor", {100, 100, 400, 130})});
    EXPECT_EQ(only_item().translation_state, TranslationState::Translating) << "latching off";
}

// A quite different text in the same box still takes over the item's id, but its old translation
// is not shown.
TEST_F(Lifecycle, ProximityTakeoverWithCorrectionOffShowsLoading) {
    config.set("use_similar_correction", false);
    const int id = shown("Attack the enemy", "적을 공격");
    cycle({block("Gather the herbs", {100, 100, 400, 130})});
    EXPECT_EQ(only_item().block_id, id);
    EXPECT_EQ(only_item().translated_text, loading);
}

// The item is set Stale first. A similar misreading in a small box centred on it counts as a
// correction match. That makes the item Ready again with its old translation, while adopting the
// new text and box.
TEST_F(Lifecycle, MisreadingKeepsTranslationAsReady) {
    const BoxF item_box{0, 0, 400, 100}, centred{150, 30, 250, 70};
    shown("press start to continue", "계속하려면 시작", item_box);
    model.update_items([](auto& items) { items.back().translation_state = TranslationState::Stale; });
    const auto kept = cycle({block("press start to contimue", centred)});
    ASSERT_TRUE(kept[0].is_similar_correction_match.value_or(false));
    const auto item = only_item();
    EXPECT_EQ(item.translation_state, TranslationState::Ready);
    EXPECT_EQ(item.translated_text, "계속하려면 시작");
    EXPECT_EQ(item.source_text, "press start to contimue");
    EXPECT_EQ(item.bbox, centred);
}

// A translation for the new text replaces what is shown, but the state stays Stale and the latch
// keeps running.
TEST_F(Lifecycle, MapTranslationReplacesTextButNotState) {
    shown("Press the red button", "빨간 버튼");
    cycle({block("Press the red buttor", {100, 100, 400, 130})}, {{"Press the red buttor", "빨간 버튼!"}});
    EXPECT_EQ(only_item().translation_state, TranslationState::Stale);
    EXPECT_EQ(only_item().translated_text, "빨간 버튼!");
    clock.advance(3.0);
    model.periodic_cleanup();
    EXPECT_EQ(only_item().translated_text, loading) << "the latch still runs out";
}

// Five misses of 10 s each are far past the 2 s retention, yet no expiry is ever set on the frozen
// item.
TEST_F(Lifecycle, FrozenItemSurvivesEverything) {
    shown("Open the door", "문을 연다");
    model.update_items([](auto& items) { items.back().frozen = true; });
    for (int i = 0; i < 5; ++i) {
        cycle({});
        clock.advance(10.0);
        model.periodic_cleanup();
    }
    EXPECT_TRUE(only_item().frozen);
    EXPECT_FALSE(only_item().expire_at.has_value());
}

// Matching on the cycle thread and changes on the GUI thread must not lose each other's writes.
TEST_F(Lifecycle, ConcurrentMatchingLosesNoWrites) {
    shown("Open the door", "문을 연다");
    std::atomic<bool> stop = false;
    std::thread cycle_thread([&] {
        while (!stop) model.match_and_assign_ids({block("Open the door", {100, 100, 400, 130})}, 100);
    });
    constexpr int kWrites = 2000;
    // Each update adds one. A final count of exactly kWrites shows no update was overwritten by
    // matching running on the other thread at the same time.
    for (int i = 0; i < kWrites; ++i) model.update_items([](auto& items) { ++items.front().miss_count; });
    stop = true;
    cycle_thread.join();
    EXPECT_EQ(only_item().miss_count, kWrites);
}

}  // namespace
}  // namespace qvo
