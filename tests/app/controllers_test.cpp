// The areas' controllers on fakes: what each request of a window does to the engines and
// the other windows.

#include <atomic>

#include <gtest/gtest.h>

#include "app_fakes.h"
#include "control/hotkey_binder.h"
#include "control/overlay_controller.h"
#include "control/run_controller.h"
#include "control/status_lines.h"
#include "core/config_saver.h"
#include "editor/model/grouping_edits.h"

namespace {

using namespace qvo;
using namespace qvo::test;

// Counts the preview redraws and captures that the overlay controller asks for.
struct FakePreview final : PreviewControl {
    int redraws = 0, captures = 0;
    void redraw_if_items() override { ++redraws; }
    void capture_and_ocr_preview() override { ++captures; }
};

// Records, in order, the zone status refreshes, each status as "processor | model", and each
// problem as "problem: " followed by its text.
struct RecordingControlCenter final : ControlCenterView {
    std::vector<std::string> calls;
    void set_running(bool) override {}
    void set_auto_switch(bool) override {}
    void show_window() override {}
    void hide_window() override {}
    std::string target_window_text() const override { return {}; }
    void update_zone_ui_status() override { calls.push_back("zone status"); }
    void set_status(const std::string& processor, const std::string& model) override {
        calls.push_back(processor + " | " + model);
    }
    void show_model_problem(const std::string& problem) override { calls.push_back("problem: " + problem); }
};

// Every grab throws, as when the target window is gone between lookup and grab.
struct ThrowingCapturer final : ScreenCapturer {
    std::optional<Frame> capture_screen(const std::optional<CaptureRect>&) override {
        throw std::runtime_error("the window is gone");
    }
};

// CycleRig supplies the overlay, locator, capturer and cycle; the fixture adds the grouping edits,
// a saver that counts its writes, the preview and a recording control center.
class OverlayControllerTest : public ::testing::Test, protected CycleRig {
protected:
    OverlayControllerTest() : edits(config), saver(config, [this](const Config&) { ++saved; }) {}

    // Passing nullptr for the cycle and the capturer builds a controller with no window system;
    // each retranslation request only bumps a counter.
    OverlayController controller(TranslationCycle* with_cycle, ScreenCapturer* with_capturer) {
        return OverlayController({overlay, control_center, preview, edits, saver, with_cycle, &locator,
                                  with_capturer, [this] { ++retranslations; }});
    }

    GroupingEdits edits;
    std::atomic<int> saved = 0;
    ConfigSaver saver;
    FakePreview preview;
    RecordingControlCenter control_center;
    int retranslations = 0;
};

// Every gesture redraws the preview, also a drop that matched no group: one merge and two drops
// make three redraws. The three calls that follow add one more redraw between them, one zone
// status refresh and one zone mode update.
TEST_F(OverlayControllerTest, GesturesEditTheGroupingAndTheOpenPreviewFollows) {
    OverlayController c = controller(&cycle, &capturer);
    c.add_user_merge({"b", "a"});
    ASSERT_EQ(edits.user_merges().size(), 1u);
    EXPECT_EQ(edits.user_merges()[0], (std::vector<std::string>{"b", "a"}));  // the order named
    EXPECT_FALSE(c.drop_user_groups({"z"}));
    EXPECT_TRUE(c.drop_user_groups({"a"}));
    EXPECT_TRUE(edits.user_merges().empty());
    EXPECT_EQ(preview.redraws, 3);

    c.retranslate_in_background();
    c.update_zone_ui_status();
    c.zone_mode_changed();
    EXPECT_EQ(retranslations, 1);
    EXPECT_EQ(control_center.calls, (std::vector<std::string>{"zone status"}));
    EXPECT_EQ(overlay.calls, (std::vector<std::string>{"zone_mode"}));
    EXPECT_EQ(preview.redraws, 4);
}

// A rectangle comes back only when a title is set and the locator knows that title, and then it is
// passed through unchanged.
TEST_F(OverlayControllerTest, TheTargetIsFoundOnlyWhileOneIsChosenAndShown) {
    OverlayController c = controller(&cycle, &capturer);
    EXPECT_EQ(c.target_window_rect(), std::nullopt);  // none chosen
    cycle.set_target_window_title("Game");
    EXPECT_EQ(c.target_window_rect(), std::nullopt);  // chosen, not found
    locator.windows["Game"] = {100, 100, 340, 220};
    EXPECT_EQ(c.target_window_rect(), (CaptureRect{100, 100, 340, 220}));
    EXPECT_EQ(controller(nullptr, nullptr).target_window_rect(), std::nullopt);  // no window system
}

// Frame(4, 6) has 4 rows and 6 columns, so the image is 6 wide and 4 high; BGR (10, 20, 200) must
// come out as RGB (200, 20, 10). A throwing grab gives an empty Mat, and no capturer gives a null
// image.
TEST_F(OverlayControllerTest, PicturesOfTheScreenKeepTheirColoursAndAFailedGrabIsEmpty) {
    capturer.frame = Frame(4, 6, CV_8UC3, cv::Scalar(10, 20, 200));  // red, as BGR
    const QImage monitor = controller(&cycle, &capturer).capture_primary_monitor();
    ASSERT_EQ(monitor.size(), QSize(6, 4));
    EXPECT_EQ(monitor.pixelColor(5, 3), QColor(200, 20, 10));
    EXPECT_EQ(controller(&cycle, &capturer).capture_beneath({0, 0, 6, 4}).size(), cv::Size(6, 4));

    ThrowingCapturer failing;
    EXPECT_TRUE(controller(&cycle, &failing).capture_beneath({0, 0, 6, 4}).empty());
    EXPECT_TRUE(controller(nullptr, nullptr).capture_primary_monitor().isNull());
}

// The first change, made while hidden, draws nothing; only the change made while shown gives a
// redraw, and the earlier one is not replayed.
TEST_F(OverlayControllerTest, TheLookOfAHiddenOverlayWaitsUntilItIsShown) {
    OverlayController c = controller(&cycle, &capturer);
    c.overlay_config_changed();
    overlay.shown = true;
    c.overlay_config_changed();
    EXPECT_EQ(overlay.calls, (std::vector<std::string>{"redraw"}));
}

// Refuses listed combinations by throwing and keeps registrations in order. unregister_hotkey
// drops the oldest entry whatever handle it gets, so it only matches removal in registration
// order.
struct FakeHook final : platform::KeyboardHook {
    std::vector<std::string> registered;
    std::set<std::string> refused, down;
    int next = 0;
    platform::HotkeyHandle register_hotkey(const std::string& combination, std::function<void()>) override {
        if (refused.contains(combination)) throw std::runtime_error("unknown key");
        registered.push_back(combination);
        return platform::HotkeyHandle{++next};
    }
    void unregister_hotkey(platform::HotkeyHandle) override { registered.erase(registered.begin()); }
    void unregister_all() override { registered.clear(); }
    bool is_key_pressed(const std::string& key) override { return down.contains(key); }
};

// The defaults give five keys, and one of them is refused, so four stay registered. A second
// register_all still leaves four, so the old ones go first. The mixed-case "Ctrl+Shift+F9" is
// registered lowercased. Without a hook nothing is registered and no key reads as pressed.
TEST(HotkeyBinderTest, RegistersTheConfiguredKeysOnceAndSkipsOnlyARefusedOne) {
    Config config(DEFAULTS());
    config.set("hotkey_toggle_auto", "Ctrl+Shift+F9");
    FakeHook hook;
    hook.refused = {"ctrl+alt+o"};
    int fired = 0;
    // The factory gives five callbacks, one for each configured hotkey.
    HotkeyBinder binder(config, &hook, [&] { return std::vector<std::function<void()>>(5, [&] { ++fired; }); });
    binder.register_all();
    binder.register_all();  // again, as after a change: the old registrations go first
    EXPECT_EQ(hook.registered,
              (std::vector<std::string>{"scroll lock", "ctrl+alt+s", "ctrl+shift+f9", "ctrl+alt+q"}));
    hook.down = {"shift"};
    EXPECT_TRUE(binder.is_key_pressed("shift"));
    binder.unregister_all();
    EXPECT_TRUE(hook.registered.empty());

    HotkeyBinder without_window_system(config, nullptr, [] { return std::vector<std::function<void()>>(); });
    without_window_system.register_all();
    EXPECT_FALSE(without_window_system.is_key_pressed("shift"));
}

// While a key is recorded nothing is registered, also when the keys are registered again
// meanwhile; afterwards the configured keys are back.
TEST(HotkeyBinderTest, SuspendedWhileAKeyIsRecordedAndBackAfterwards) {
    Config config(DEFAULTS());
    FakeHook hook;
    HotkeyBinder binder(config, &hook, [] { return std::vector<std::function<void()>>(5, [] {}); });
    binder.register_all();
    const std::vector<std::string> configured = hook.registered;
    ASSERT_EQ(configured.size(), 5u);
    // A second suspend adds nothing: the first resume brings the keys back, and the second
    // registers no duplicates.
    binder.suspend();
    binder.suspend();
    EXPECT_TRUE(hook.registered.empty());
    config.set("hotkey_translate", "f9");
    binder.register_all();  // Apply while a field records: takes effect at resume
    EXPECT_TRUE(hook.registered.empty());
    binder.resume();
    // The changed translate key is registered in that key's usual place, first, with the other
    // four unchanged.
    EXPECT_EQ(hook.registered.front(), "f9");
    EXPECT_EQ(hook.registered.size(), 5u);
    binder.resume();
    EXPECT_EQ(hook.registered.size(), 5u);
}

// Each posted task reads the lines when it runs, not when it was posted. The task posted before
// set_model therefore also shows "Loaded", and each task sends its status and then its problem,
// here empty.
TEST(StatusLinesTest, EveryPublishedTaskShowsTheNewestLines) {
    RecordingControlCenter view;
    QueuePoster gui;
    StatusLines status(view, gui, "CPU Mode", "Testing Connection...");
    status.publish();
    status.set_model("Loaded");  // from the warm-up's thread, before the first task ran
    gui.run_pending();
    EXPECT_EQ(view.calls, (std::vector<std::string>{"CPU Mode | Loaded", "problem: ", "CPU Mode | Loaded", "problem: "}));

    // A failed load's reason stays until the next attempt's first status.
    view.calls.clear();
    status.set_model("Load Failed");
    status.set_model_problem("unknown model architecture: 'foo'");
    gui.run_pending();
    EXPECT_EQ(view.calls.back(), "problem: unknown model architecture: 'foo'");
    view.calls.clear();
    // The next attempt's first status clears the stored problem, so its task sends an empty
    // problem line.
    status.set_model("Testing Connection...");
    gui.run_pending();
    EXPECT_EQ(view.calls, (std::vector<std::string>{"CPU Mode | Testing Connection...", "problem: "}));
}

TEST_F(OverlayControllerTest, RunControlTrimsPickedTitlesAndAsksTheRootForWindowsAndTheEnd) {
    FakeControlCenter window;
    FakeMiniController mini;
    int closed = 0;
    // The root callbacks give the window list and take the close request.
    RunController run(config, model, &cycle, {overlay, window, mini}, gui, [](bool) {},
                      {[] { return WindowListing{{"Game", "Editor"}, true}; }, [&] { ++closed; }});
    run.toggle_run();
    ASSERT_TRUE(run.is_running());
    draw_item(model, "문을 열어라");
    // Leading and trailing white space of any script: a no-break and an ideographic space.
    run.select_target_window("\u00a0Game Window\u3000");
    EXPECT_EQ(cycle.target_window_title(), "Game Window");
    EXPECT_TRUE(model.active_items().empty());  // the old window's boxes go with it
    draw_item(model, "문을 열어라");
    run.select_target_window("Game Window");  // the same window again keeps what it shows
    EXPECT_EQ(model.active_items().size(), 1u);
    // The listing comes straight from the root's callback.
    EXPECT_EQ(run.refresh_window_list(), (WindowListing{{"Game", "Editor"}, true}));
    run.close_requested();
    EXPECT_EQ(closed, 1);
    // Ends the run started at the top of the test.
    run.toggle_run();
}

}  // namespace
