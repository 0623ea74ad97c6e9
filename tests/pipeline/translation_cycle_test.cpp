/*
 * Drives TranslationCycle end to end against the scripted stages from cycle_fakes.h, with a
 * FakeClock and a QueuePoster whose queue the test thread drains as the GUI thread would. A cycle
 * is started with run_single_translation_cycle, and the model call may be held in FakeTranslator
 * to inspect the overlay mid-call. run_until then waits for translation_in_progress to clear
 * before the test asserts on the OverlayModel, the overlay's call list, the translator's requests
 * and the log files. Cases cover frame-change detection, the in-progress gate, streamed text,
 * target changes, empty-answer fallbacks, zones and each early exit; resolve_answer is also
 * checked directly.
 */
#include "pipeline/translation_cycle.h"

#include <thread>

#include <gtest/gtest.h>

#include "core/config.h"
#include "core/defaults.h"
#include "core/paths.h"
#include "overlay/fake_clock.h"
#include "pipeline/cycle_fakes.h"
#include "pipeline/cycle_steps.h"
#include "support/temp_dir.h"
#include "translation/text_utils.h"

namespace {

using namespace qvo;
using namespace qvo::test;

// Members are built in declaration order, not initialiser order, so clock and config exist before
// model, and every stage exists before cycle, which is declared last and takes references to them.
class CycleTest : public ::testing::Test {
protected:
    CycleTest()
        : config(DEFAULTS()),
          model(config, clock),
          overlay(model),
          cycle(config, model, {locator, capturer, ocr, grouping, cache, translator, failures, overlay, gui}, clock) {
        // Each test starts with this one line unless it replaces it.
        ocr.lines = {line(1, "Open the gate", 10, 10, 120, 30)};
    }

    // One cycle and its whole tail, as the GUI thread would run it.
    void run_cycle(bool force = false) {
        cycle.run_single_translation_cycle(force);
        ASSERT_TRUE(gui.run_until([this] { return !cycle.translation_in_progress(); }));
        gui.run_pending();
    }
    // Changes what the next capture returns, so the cycle does not take the screen as unchanged.
    void change_frame() { capturer.frame.setTo(cv::Scalar(rand() % 200 + 30, 90, 90)); }
    // at() throws if there is no item at that index.
    std::string shown(int index = 0) { return model.active_items().at(index).translated_text; }

    FakeClock clock;
    Config config;
    OverlayModel model;
    FakeLocator locator;
    FakeCapturer capturer;
    FakeOcr ocr;
    FakeGrouping grouping;
    FakeCache cache;
    FakeTranslator translator;
    FakeFailureLog failures;
    FakeOverlay overlay;
    QueuePoster gui;
    TranslationCycle cycle;
};

TEST_F(CycleTest, ModelAnswerIsDrawnAfterTheLoadingText) {
    translator.answers["Open the gate"] = "문을 열어라";
    run_cycle();
    ASSERT_EQ(translator.request_count(), 1u);
    // The overlay is shown, rendered with the loading text, then redrawn once the answer arrives.
    EXPECT_EQ(overlay.calls, (std::vector<std::string>{"show", "render", "redraw"}));
    EXPECT_EQ(shown(), "문을 열어라");
    EXPECT_EQ(model.active_items().at(0).translation_state, TranslationState::Ready);
    EXPECT_EQ(cycle.block_id_counter(), 2);
}

TEST_F(CycleTest, CachedBlockIsDrawnWithoutModelCall) {
    cache.entries["Open the gate"] = "문을 열어라";
    config.set("enable_performance_logging", true);
    run_cycle();
    EXPECT_EQ(translator.request_count(), 0u);
    // A cache hit needs no redraw: only show and render happen.
    EXPECT_EQ(overlay.calls, (std::vector<std::string>{"show", "render"}));
    EXPECT_EQ(shown(), "문을 열어라");
    // With performance logging on, the cycle writes one capture timing line.
    EXPECT_EQ(count_log_lines(logs_dir() / "performance.log", "[Performance] Capture: "), 1);
}

TEST_F(CycleTest, UnchangedFrameStopsBeforeOcrUnlessForced) {
    cache.entries["Open the gate"] = "문을 열어라";
    run_cycle();
    clock.advance(1.0);
    // The same frame a second later: the cycle stops before OCR yet still refreshes last_seen to
    // the advanced clock.
    run_cycle();
    EXPECT_EQ(ocr.calls.size(), 1u);
    EXPECT_DOUBLE_EQ(model.active_items().at(0).last_seen, clock.now());
    run_cycle(true);
    EXPECT_EQ(ocr.calls.size(), 2u);
    change_frame();
    run_cycle();
    EXPECT_EQ(ocr.calls.size(), 3u);
    cycle.forget_previous_frame();  // the overlay was hidden: the same screen is read again
    run_cycle();
    EXPECT_EQ(ocr.calls.size(), 4u);
}

TEST_F(CycleTest, GateDropsASecondRequestDuringTheModelCallAndRefreshesLastSeen) {
    translator.hold = true;
    translator.answers["Open the gate"] = "문을 열어라";
    cycle.run_single_translation_cycle();
    translator.wait_in_call();
    gui.run_pending();  // the first drawing, with the loading text
    ASSERT_EQ(model.active_items().size(), 1u);
    clock.advance(5.0);
    change_frame();
    // The second cycle runs on its own thread and must return while the first call is still held;
    // joining before the checks makes its effects visible.
    std::thread second([this] { cycle.run_single_translation_cycle(); });
    second.join();
    // The gate drops the second cycle before OCR even though the frame changed, but last_seen
    // still moves to the new time.
    EXPECT_EQ(ocr.calls.size(), 1u);
    EXPECT_DOUBLE_EQ(model.active_items().at(0).last_seen, clock.now());
    translator.release();
    ASSERT_TRUE(gui.run_until([this] { return !cycle.translation_in_progress(); }));
    EXPECT_EQ(shown(), "문을 열어라");
}

// The model's text shows in its box while it is written; the finished answer replaces it,
// and a block the answer leaves without a translation ends as failed.
TEST_F(CycleTest, TheModelsTextShowsAsItIsWrittenAndTheFinishedAnswerReplacesIt) {
    ocr.lines = {line(1, "Open the gate", 10, 10, 120, 30), line(2, "Talk to the guard", 10, 80, 160, 100)};
    translator.hold = true;
    // Each block's partials go out in order, and the last one is what the item shows mid-call.
    translator.partials["Open the gate"] = {"문을", "문을 열"};
    translator.partials["Talk to the guard"] = {"경비"};
    translator.answers["Open the gate"] = "문을 열어라";
    cycle.run_single_translation_cycle();
    translator.wait_in_call();
    gui.run_pending();
    ASSERT_EQ(model.active_items().size(), 2u);
    // streaming stays set until the finished answer arrives.
    for (int i : {0, 1}) EXPECT_TRUE(model.active_items().at(i).streaming);
    EXPECT_EQ(shown(0), "문을 열");
    EXPECT_EQ(shown(1), "경비");

    translator.release();
    ASSERT_TRUE(gui.run_until([this] { return !cycle.translation_in_progress(); }));
    EXPECT_EQ(shown(0), "문을 열어라");
    // The second block gets no answer, so it ends with the failure text instead of keeping its
    // streamed text.
    EXPECT_EQ(shown(1), get_failed_text("ko"));
    for (int i : {0, 1}) EXPECT_FALSE(model.active_items().at(i).streaming);
}

// A new target while a cycle of the old one runs: nothing of the old window is drawn after
// the change, and the first cycle for the new one reads its screen afresh.
TEST_F(CycleTest, ANewTargetNeverGetsTheOldWindowsDrawingsAndStartsClean) {
    locator.windows["Old"] = {0, 0, 240, 120};
    locator.windows["New"] = {0, 0, 240, 120};
    cycle.set_target_window_title("Old");
    cache.entries["Open the gate"] = "문을 열어라";
    run_cycle();
    ASSERT_EQ(model.active_items().size(), 1u);

    ocr.lines = {line(1, "Talk to the guard", 10, 10, 120, 30)};
    translator.hold = true;
    change_frame();
    cycle.run_single_translation_cycle();
    translator.wait_in_call();
    // The target changes while the old window's model call is still held.
    cycle.set_target_window_title("New");
    model.clear_active_items();  // what run control does on the GUI thread with the change
    overlay.calls.clear();
    translator.release();
    ASSERT_TRUE(gui.run_until([this] { return !cycle.translation_in_progress(); }));
    gui.run_pending();
    // Once released, the old call draws nothing: no items come back and the overlay gets no calls.
    EXPECT_TRUE(model.active_items().empty());
    EXPECT_EQ(overlay.calls, std::vector<std::string>{});

    // The same picture in the new window is read, not taken for the old one unchanged.
    const std::size_t reads = ocr.calls.size();
    // The frame has not changed since the last cycle, yet OCR runs again because the target
    // changed.
    run_cycle();
    EXPECT_EQ(ocr.calls.size(), reads + 1);
}

TEST_F(CycleTest, UnchangedTextKeepsItsTranslationWithoutModelCall) {
    translator.answers["Open the gate"] = "문을 열어라";
    run_cycle();
    change_frame();
    config.set("enable_verbose_block_logging", true);
    // The frame changed but OCR gives the same text, so the earlier translation is reused without
    // a second model call.
    run_cycle();
    EXPECT_EQ(translator.request_count(), 1u);
    EXPECT_EQ(overlay.last_render.begin()->second, "문을 열어라");
    EXPECT_EQ(count_log_lines(logs_dir() / "verbose_blocks.log", "CacheHit: True (Bypassed) | CaseA: True"), 1);
}

TEST_F(CycleTest, ForcedCycleSendsEveryBlockToTheModel) {
    ocr.lines.push_back(line(2, "12345", 10, 50, 60, 70));
    cache.entries["Open the gate"] = "문을 열어라";
    run_cycle(true);
    ASSERT_EQ(translator.request_count(), 1u);
    // Forcing sends the cached line and the digits-only line too, in OCR order.
    EXPECT_EQ(translator.requests[0], (std::vector<std::string>{"Open the gate", "12345"}));
}

TEST_F(CycleTest, BlockDecisionsAreLoggedOncePerBlock) {
    config.set("enable_verbose_block_logging", true);
    ocr.lines = {line(1, "Close the door", 10, 10, 120, 30)};
    ocr.lines.push_back(line(2, "12345", 10, 50, 60, 70));
    ocr.lines.push_back(line(3, "Save game", 10, 80, 90, 100));
    cache.entries["Save game"] = "저장";
    run_cycle();
    const auto log = logs_dir() / "verbose_blocks.log";
    // The digits-only block is filtered before any lookup, the cached block is a hit, and only the
    // remaining block goes to the model; each decision line appears once.
    EXPECT_EQ(count_log_lines(log, "Source: '12345' | Skip Translation (Pre-filtered) | ReqLLM: False"), 1);
    EXPECT_EQ(count_log_lines(log, "Source: 'Save game' | Norm: 'save game' | MatchKey: 'save game'"), 1);
    EXPECT_EQ(count_log_lines(log, "CacheHit: True | CaseA: False | SimCorrection: False | SimCount: 0 | ReqLLM: False"), 1);
    EXPECT_EQ(count_log_lines(log, "Source: 'Close the door' | Norm"), 1);
    EXPECT_EQ(count_log_lines(log, "CacheHit: False | CaseA: False | SimCorrection: False | SimCount: 0 | ReqLLM: True"), 1);
    EXPECT_EQ(translator.requests.at(0), (std::vector<std::string>{"Close the door"}));
}

// One rule for a cycle and for inspect: the answer, then the cache, then what the block
// showed before, then the failure text.
TEST(ResolveAnswer, TheAnswerThenTheCacheThenThePreviousThenTheFailureText) {
    FakeCache cache;
    cache.entries["In the cache"] = "캐시 번역";
    const struct {
        const char* answer;
        const char* source;
        const char* previous;
        AnswerSource expected;
        std::string text;
    } cases[] = {
        {"문을 열어라", "In the cache", "이전 번역", AnswerSource::model, "문을 열어라"},
        {"<SKIP>", "In the cache", "", AnswerSource::skipped, "<SKIP>"},
        {"", "In the cache", "이전 번역", AnswerSource::cache, "캐시 번역"},
        {"", "Not cached", "이전 번역", AnswerSource::previous, "이전 번역"},
        {"", "Not cached", "", AnswerSource::failed, get_failed_text("en")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.answer) + " / " + c.source);
        // Per row: a non-empty answer wins and "<SKIP>" passes through as skipped. An empty answer
        // falls to the cache, then to the previous text, and with neither to the failure text for
        // the given language.
        const ResolvedAnswer answer = resolve_answer(c.answer, c.source, cache, c.previous, "en");
        EXPECT_EQ(answer.source, c.expected);
        EXPECT_EQ(answer.text, c.text);
    }
}

// A model answer without a usable text falls back to the cache, then to the item's previous
// translation, then to the failure text with three failure records.
TEST_F(CycleTest, EmptyAnswerFallsBackInOrder) {
    struct Case {
        const char* name;
        const char* cached;
        const char* fallback;
        std::string expected;
    };
    // The last case shows that a cached "Translating..." is not accepted as a translation, so it
    // ends as failed.
    const std::vector<Case> cases = {
        {"cache", "캐시 번역", "", "캐시 번역"},
        {"previous", "", "이전 번역", "이전 번역"},
        {"failure", "", "", get_failed_text("ko")},
        {"status text cached", "Translating...", "", get_failed_text("ko")},
    };
    config.set("enable_failure_logging", true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no items and a new frame, so the cycle reads the screen and sends
        // a request again.
        model.clear_active_items();
        cache.entries.clear();
        failures.reasons.clear();
        change_frame();
        translator.hold = true;
        cycle.run_single_translation_cycle();
        translator.wait_in_call();
        gui.run_pending();  // items exist now, showing the loading text
        // Filled only after the items are drawn and before release, so the entry is found when the
        // empty answer is resolved rather than before the request; both the source text and its
        // lower-case form are stored.
        if (*c.cached) cache.entries["open the gate"] = c.cached, cache.entries["Open the gate"] = c.cached;
        // The drawn item's fallback_translated_text is the previous translation used by the second
        // fallback step.
        model.update_items([&](std::vector<ActiveItem>& items) { items.at(0).fallback_translated_text = c.fallback; });
        translator.release();
        ASSERT_TRUE(gui.run_until([this] { return !cycle.translation_in_progress(); }));
        EXPECT_EQ(shown(), c.expected);
        const bool failed = c.expected == get_failed_text("ko");
        // A failed case logs these three reasons in this order; the other cases log none.
        const std::vector<std::string> records = {"DB_CACHE_MISS", "FALLBACK_EMPTY", "FINAL_FAILED"};
        EXPECT_EQ(failures.reasons, failed ? records : std::vector<std::string>());
    }
}

// Matching may give two blocks one lasting id; render applies them in order, so the item
// carries the later block's text and the model's answer must reach it under that text.
TEST_F(CycleTest, TwoBlocksSharingAnIdGetTheLaterBlocksAnswer) {
    config.set("enable_failure_logging", true);
    // No answer is set, so the item ends with the failure text; its failure records are cleared
    // before the real check.
    run_cycle();  // no answer: the item shows the failure text
    failures.reasons.clear();
    // The two boxes differ by one pixel, so matching gives both blocks one lasting id and a single
    // item results.
    ocr.lines = {line(1, "Close the door", 10, 10, 120, 30), line(2, "Open the door", 11, 10, 120, 30)};
    translator.answers["Close the door"] = "문을 닫아";
    translator.answers["Open the door"] = "문을 열어";
    change_frame();
    run_cycle();
    ASSERT_EQ(translator.requests.at(1), (std::vector<std::string>{"Close the door", "Open the door"}));
    ASSERT_EQ(model.active_items().size(), 1u);
    EXPECT_EQ(model.active_items()[0].source_text, "Open the door");
    EXPECT_EQ(shown(), "문을 열어");
    // The answer reached the item under the later text, so no failure was logged.
    EXPECT_TRUE(failures.reasons.empty());
}

TEST_F(CycleTest, FrameWithoutTextLetsDrawnItemsExpire) {
    cache.entries["Open the gate"] = "문을 열어라";
    run_cycle();
    // A newly drawn item has no expiry.
    ASSERT_FALSE(model.active_items().at(0).expire_at.has_value());
    ocr.lines.clear();
    change_frame();
    run_cycle();
    // An empty OCR result still renders, and the existing items are marked to expire instead of
    // being dropped at once.
    EXPECT_EQ(overlay.calls.back(), "render");
    EXPECT_TRUE(model.active_items().at(0).expire_at.has_value());
}

TEST_F(CycleTest, EveryWayOutClearsTheMark) {
    // A missing window, a failing capture, a failing model call, a closed overlay.
    cycle.set_target_window_title("Game");
    // With no such window, the cycle logs it and stops before reaching the overlay.
    run_cycle();
    EXPECT_EQ(count_log_lines(logs_dir() / "app.log", "Target window with title containing 'Game' not found."), 1);
    EXPECT_TRUE(overlay.calls.empty());

    locator.windows["Game"] = {100, 50, 340, 170};
    capturer.frame = Frame();
    run_cycle();
    // The window's rectangle is kept even though the capture came back empty, and nothing is
    // drawn.
    EXPECT_EQ(cycle.last_bbox(), (CaptureRect{100, 50, 340, 170}));
    EXPECT_TRUE(overlay.calls.empty());

    capturer.frame = Frame(120, 240, CV_8UC3, cv::Scalar(10, 20, 30));
    translator.fail = true;
    run_cycle();
    // The thrown model error is logged and the mark cleared, which lets run_until end.
    EXPECT_EQ(count_log_lines(logs_dir() / "app.log", "Error in run_async_translation: model gone"), 1);
    EXPECT_FALSE(cycle.translation_in_progress());

    translator.fail = false;
    overlay.exists = false;
    change_frame();
    run_cycle();
    // With the overlay window gone, the cycle still clears its mark.
    EXPECT_FALSE(cycle.translation_in_progress());
}

TEST_F(CycleTest, ZoneOnlyModeReadsInsideIncludeZonesWithContinuingIds) {
    config.set("zone_only_mode", true);
    // Three zones on the 240 x 120 frame: the top-left and bottom-right quarters, each 120 x 60,
    // and a sliver too small to read.
    config.set("include_zones", Json::array({Json::array({0.0, 0.0, 0.5, 0.5}), Json::array({0.5, 0.5, 1.0, 1.0}),
                                             Json::array({0.0, 0.9, 0.02, 0.95})}));
    // OCR returns both lines for each zone it reads, so two zones give four items.
    ocr.lines = {line(1, "Left", 2, 2, 40, 14), line(2, "Right", 50, 2, 100, 14)};
    cache.entries["Left"] = "왼쪽", cache.entries["Right"] = "오른쪽";
    run_cycle();
    ASSERT_EQ(ocr.calls.size(), 2u);  // the 4 x 6 pixel zone is skipped
    EXPECT_EQ(ocr.calls[0], cv::Size(120, 60));
    const std::vector<ActiveItem> items = model.active_items();
    ASSERT_EQ(items.size(), 4u);
    // The second zone's lines continue the numbering at 3 and are shifted by that zone's origin
    // (120, 60): x 2 + 120 = 122 and y 2 + 60 = 62.
    EXPECT_EQ(items[2].items.at(0).id, 3);
    EXPECT_EQ(items[2].items.at(0).x1, 122);
    EXPECT_EQ(items[2].items.at(0).y1, 62);
}

}  // namespace
