/*
 * Drives RunController with the fakes of CycleRig and checks what starting, stopping, the hotkeys
 * and the overlay toggle do to the run state, the control center, the mini controller and the
 * overlay. A translation starts only through the launcher handed to the constructor, which runs
 * each cycle on its own thread in CycleThreads, so tests count launches and join them before
 * reading results. Work the controller posts to the GUI thread happens only when a test calls
 * gui.run_pending or gui.run_until, which is why the checks follow those calls.
 */
#include "control/run_controller.h"

#include <thread>

#include <gtest/gtest.h>

#include "app_fakes.h"
#include "core/config.h"
#include "core/defaults.h"
#include "overlay/fake_clock.h"

namespace {

using namespace qvo;
using namespace qvo::test;

// Cycles started by run control, each on its own thread, all joined before the cycle goes.
struct CycleThreads {
    // Held by both launch and join, so a launch and a join never touch the vector or the count at
    // the same time.
    std::mutex mutex;
    std::vector<std::thread> threads;
    // Counts every launch since construction; join does not reset it, so tests compare running
    // totals such as 1 and then 2.
    int launched = 0;
    void launch(std::function<void()> body) {
        std::lock_guard lock(mutex);
        ++launched;
        threads.emplace_back(std::move(body));
    }
    void join() {
        std::lock_guard lock(mutex);
        // Waits for every started cycle; clearing afterwards lets a later join or the destructor
        // skip threads already joined.
        for (std::thread& t : threads) t.join();
        threads.clear();
    }
    ~CycleThreads() { join(); }
};

class RunControllerTest : public ::testing::Test, protected CycleRig {
protected:
    // Each call of the launcher runs one cycle with the given force flag on a new thread.
    RunControllerTest()
        : run(config, model, &cycle, {overlay, control_center, mini}, gui, [this](bool force) {
              cycles.launch([this, force] { cycle.run_single_translation_cycle(force); });
          }) {
        // A window titled Game lets a start find its target, which the first test reads back as
        // the cycle's target title.
        locator.windows["Game"] = {100, 100, 340, 220};
        // One OCR line gives every cycle some text to translate and draw.
        ocr.lines = {line(1, "Open the gate", 10, 10, 120, 30)};
    }

    // Puts one translated item in the model so a test can see a start or a stop empty it.
    void add_drawn_item() {
        model.update_items([](std::vector<ActiveItem>& items) {
            ActiveItem item;
            item.block_id = 7;
            item.translated_text = "문을 열어라";
            items.push_back(item);
        });
    }

    FakeControlCenter control_center;
    FakeMiniController mini;
    // Declared before run, so run is destroyed first and cycles then joins its threads; the
    // CycleRig base holding the cycle is destroyed only after all members.
    CycleThreads cycles;
    RunController run;
};

TEST_F(RunControllerTest, StartAndStopSwitchTheWindowsAndTheRunState) {
    int cancelled = 0;  // a model call waiting on a server is ended by the stop
    cycle.set_model_call_canceller([&] { ++cancelled; });
    add_drawn_item();
    // Starting empties the model and hides the control center, but launches no cycle.
    run.toggle_translation_active();
    EXPECT_TRUE(run.is_running());
    EXPECT_TRUE(model.empty());
    EXPECT_TRUE(control_center.running);
    EXPECT_FALSE(control_center.shown);
    EXPECT_TRUE(mini.actions.has_value());
    EXPECT_EQ(cycle.target_window_title(), "Game");
    EXPECT_EQ(cycles.launched, 0) << "starting alone translates nothing";

    // Two toggles leave automatic mode off again before the stop.
    run.toggle_auto_translate_mode();
    run.toggle_auto_translate_mode();
    overlay.shown = true;
    add_drawn_item();
    run.toggle_translation_active();
    EXPECT_FALSE(run.is_running());
    EXPECT_FALSE(run.is_auto_translating());
    EXPECT_FALSE(control_center.running);
    EXPECT_TRUE(control_center.shown);
    EXPECT_FALSE(mini.actions.has_value());
    EXPECT_FALSE(overlay.shown);
    EXPECT_TRUE(model.empty());
    EXPECT_EQ(cancelled, 1);
}

TEST_F(RunControllerTest, HotkeysThatNeedARunningTranslationDoNothingWhileStopped) {
    const auto actions = run.hotkey_actions();
    ASSERT_EQ(actions.size(), 5u);
    // Indices 0, 2, 3 and 4 need a running translation; index 1, the start/stop key, is the one
    // that acts while stopped.
    for (const std::size_t i : {0u, 2u, 3u, 4u}) actions[i]();
    gui.run_pending();
    EXPECT_FALSE(run.is_running());
    EXPECT_FALSE(run.is_auto_translating());
    EXPECT_TRUE(control_center.shown);
    EXPECT_EQ(cycles.launched, 0);

    actions[1]();
    gui.run_pending();
    EXPECT_TRUE(run.is_running());
}

TEST_F(RunControllerTest, TranslateKeyHidesDrawnTranslationsAndTranslatesOtherwise) {
    run.toggle_translation_active();
    // Shown but empty: the key translates.
    overlay.shown = true;
    // Overlay shown but model empty: the key launches a cycle, and joining it and running the
    // pending GUI work draws its result into the model.
    run.on_hotkey_triggered();
    EXPECT_EQ(cycles.launched, 1);
    cycles.join();
    gui.run_pending();

    ASSERT_FALSE(model.empty());
    // With items drawn, the key hides them and turns the cycle's visibility off without launching.
    run.on_hotkey_triggered();
    EXPECT_FALSE(overlay.shown);
    EXPECT_FALSE(cycle.overlay_visible());
    EXPECT_EQ(cycles.launched, 1);

    // Pressed again, it turns visibility back on and translates, the second launch.
    run.on_hotkey_triggered();
    EXPECT_TRUE(cycle.overlay_visible());
    EXPECT_EQ(cycles.launched, 2);
}

TEST_F(RunControllerTest, VisibilityToggleShowsTheOverlayOverTheLastCapture) {
    run.toggle_translation_active();
    cycle.set_last_bbox(CaptureRect{5, 6, 105, 106});
    run.toggle_overlay_visibility();
    EXPECT_TRUE(overlay.shown);
    EXPECT_EQ(overlay.rect, (CaptureRect{5, 6, 105, 106}));
    run.toggle_overlay_visibility();
    EXPECT_FALSE(overlay.shown);
    EXPECT_FALSE(cycle.overlay_visible());
}

TEST_F(RunControllerTest, ConcurrentAutoLoopTranslatesUntilStopped) {
    config.set("loop_interval", 0.01);
    config.set("use_static_screen_detection", false);
    run.toggle_translation_active();
    run.toggle_auto_translate_mode();
    EXPECT_TRUE(mini.is_auto);
    EXPECT_TRUE(control_center.auto_switch);
    // The model's empty answers leave the line untranslated, so every pass asks again.
    ASSERT_TRUE(gui.run_until([this] { return translator.request_count() >= 2; }));
    run.toggle_translation_active();
    EXPECT_FALSE(run.is_auto_translating());
    EXPECT_FALSE(control_center.auto_switch);
    gui.run_until([this] { return !cycle.translation_in_progress(); });
}

// The cycle has posted its drawing; the GUI thread has not run it yet when the user stops
// or hides the overlay.
TEST_F(RunControllerTest, OverlayStaysHiddenWhenACycleFromBeforeAStopOrHideFinishes) {
    run.toggle_translation_active();
    // A manual cycle whose drawing is posted but not yet run when the stop below arrives.
    run.on_hotkey_triggered();
    cycles.join();
    run.toggle_translation_active();  // stop
    gui.run_until([this] { return !cycle.translation_in_progress(); });
    gui.run_pending();
    EXPECT_FALSE(overlay.shown) << "stopped";

    run.toggle_translation_active();
    run.on_hotkey_triggered();
    cycles.join();
    gui.run_until([this] { return !cycle.translation_in_progress(); });
    gui.run_pending();
    ASSERT_TRUE(overlay.shown);
    ASSERT_FALSE(model.empty());
    capturer.frame.setTo(cv::Scalar(90, 90, 200));
    cycles.launch([this] { cycle.run_single_translation_cycle(false); });  // as the automatic loop would
    cycles.join();
    run.on_hotkey_triggered();  // hides what is drawn
    gui.run_until([this] { return !cycle.translation_in_progress(); });
    gui.run_pending();
    EXPECT_FALSE(overlay.shown) << "hidden by the translate key";
}

// Quick repeated presses: every posted action is meant for the state it was pressed in.
TEST_F(RunControllerTest, RepeatedPressesDoNotUndoEachOther) {
    struct Case {
        const char* what;
        int hotkey;  // -1: the mini controller's close button
        bool running, automatic;
    };
    config.set("loop_interval", 0.01);
    const auto hotkeys = run.hotkey_actions();
    // Each case presses one key twice before the GUI runs the posted work. For example, two
    // start/stop presses from running must leave it stopped, not started again.
    const Case cases[] = {
        {"mini controller's close", -1, false, false},
        {"close hotkey", 4, false, false},
        {"start/stop hotkey", 1, false, false},
        {"automatic-mode hotkey", 2, true, true},
    };
    for (const Case& c : cases) {
        run.toggle_translation_active();
        ASSERT_TRUE(run.is_running());
        // The close button exists only while running, since the mini controller's actions are set
        // by the start above.
        const std::function<void()> press = c.hotkey < 0 ? mini.actions->close : hotkeys[c.hotkey];
        press();
        press();
        gui.run_pending();
        EXPECT_EQ(run.is_running(), c.running) << c.what;
        EXPECT_EQ(run.is_auto_translating(), c.automatic) << c.what;
        // Stops a run still going, so the next case starts from stopped.
        if (run.is_running()) run.toggle_translation_active();
    }
}

}  // namespace
