#include "control/window_tracker.h"

#include <gtest/gtest.h>

#include "app_fakes.h"
#include "core/config.h"
#include "core/defaults.h"
#include "overlay/fake_clock.h"
#include "pipeline/optical_flow.h"
#include "pipeline/platform_stages.h"
#include "support/temp_dir.h"

namespace {

using namespace qvo;
using namespace qvo::test;

constexpr CaptureRect WINDOW{300, 200, 1100, 800};

class WindowTrackerTest : public ::testing::Test, protected CycleRig {
protected:
    WindowTrackerTest()
        : tracker(config, target_locator, target_capturer, cycle, model, overlay, [this] { return running; }) {
        cycle.set_target_window_title("Game");
        place_window(WINDOW);
    }
    // The overlay lies on the window before anything is drawn, as after a start.
    void place_overlay() {
        overlay.rect = WINDOW;
        overlay.shown = true;
    }

    void place_window(const CaptureRect& r, bool minimized = false) {
        windows.windows["Game"] = {{r.x1, r.y1, r.x2, r.y2}, minimized};
    }
    // A translation drawn over the first line of text_page, with the cycle's grey picture.
    void draw_first_line(const cv::Mat& page) {
        draw_item(model, "대사 0");
        cv::Mat grey;
        cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
        cycle.set_prev_gray_img(grey);
        windows.frame = page.clone();
    }
    BoxF first_box() const { return model.active_items().at(0).bbox; }

    bool running = true;
    WindowTracker tracker;
};

TEST_F(WindowTrackerTest, OverlayCoversTheFoundWindowAndGoesWhenItIsMinimisedOrGone) {
    tracker.track_target_window();
    EXPECT_EQ(overlay.rect, WINDOW);
    EXPECT_TRUE(overlay.shown);
    EXPECT_EQ(cycle.last_bbox(), WINDOW);

    const CaptureRect moved{400, 250, 1200, 850};
    place_window(moved);
    overlay.calls.clear();
    tracker.track_target_window();
    EXPECT_EQ(overlay.rect, moved);
    EXPECT_EQ(cycle.last_bbox(), moved);
    EXPECT_EQ(overlay.calls, std::vector<std::string>{"redraw"}) << "laid out again for the new size";

    place_window(moved, true);
    tracker.track_target_window();
    EXPECT_FALSE(overlay.shown);
    EXPECT_TRUE(cycle.overlay_visible()) << "the overlay comes back on restore";

    place_window(moved);
    overlay.shown = true;
    windows.windows.clear();
    tracker.track_target_window();
    EXPECT_FALSE(overlay.shown);
}

TEST_F(WindowTrackerTest, NothingHappensWhileStoppedOrWithoutATargetTitle) {
    running = false;
    tracker.track_target_window();
    running = true;
    cycle.set_target_window_title("");
    tracker.track_target_window();
    EXPECT_FALSE(overlay.shown);
    EXPECT_TRUE(overlay.calls.empty());
    EXPECT_TRUE(windows.captures.empty());
}

TEST_F(WindowTrackerTest, DrawnTranslationsFollowScrolledText) {
    place_overlay();
    draw_first_line(text_page(0));
    windows.frame = text_page(-20);
    tracker.track_target_window();
    EXPECT_NEAR(first_box()[1], 100, 1.5);
    EXPECT_NEAR(first_box()[0], 90, 1.5);
    EXPECT_EQ(overlay.calls.back(), "redraw");
    ASSERT_EQ(windows.captures.size(), 1u);
    EXPECT_EQ(windows.captures[0], (platform::ScreenRect{300, 200, 1100, 800}));
}

TEST_F(WindowTrackerTest, AFailingGrabEndsTheTickQuietly) {
    draw_first_line(text_page(0));
    windows.fail_capture = true;
    EXPECT_NO_THROW(tracker.track_target_window());
    EXPECT_EQ(first_box()[1], 120);
}

// Across a minimise the picture is not comparable: whatever the first grab after the
// restore shows, the boxes stay on their text and follow it from there.
TEST_F(WindowTrackerTest, RestoredTargetStartsTrackingAfreshFromItsFirstGrab) {
    draw_first_line(text_page(0));
    tracker.track_target_window();
    ASSERT_NEAR(first_box()[1], 120, 0.5);

    // Back from the minimise the window shows its text lower down.
    place_window(WINDOW, true);
    windows.frame = text_page(20);
    const std::size_t grabs = windows.captures.size();
    for (int i = 0; i < 3; ++i) tracker.track_target_window();
    EXPECT_EQ(windows.captures.size(), grabs) << "nothing is grabbed while minimised";

    place_window(WINDOW);
    tracker.track_target_window();
    EXPECT_NEAR(first_box()[1], 120, 0.5) << "no motion across the minimise";
    windows.frame = text_page(0);
    tracker.track_target_window();
    EXPECT_NEAR(first_box()[1], 100, 1.5) << "points seeded from the first grab after the restore";
}

// A window manager that animates the restore reports the window at passing places, and a
// grab there may be composed from the screen around the moving window: such pictures are
// never compared, so the boxes land back on their text.
TEST_F(WindowTrackerTest, PicturesGrabbedWhileTheWindowMovesNeverMoveTheBoxes) {
    draw_first_line(text_page(0));
    tracker.track_target_window();
    place_window(WINDOW, true);
    tracker.track_target_window();

    const struct {
        CaptureRect rect;
        int content_dy;  // what the grab at that place happens to show
    } restore[] = {{{665, 1710, 1465, 2310}, 40}, {{374, 733, 1174, 1333}, 25}, {WINDOW, 0}, {WINDOW, 0}, {WINDOW, 0}};
    for (const auto& step : restore) {
        place_window(step.rect);
        windows.frame = text_page(step.content_dy);
        tracker.track_target_window();
    }
    EXPECT_NEAR(first_box()[1], 120, 1.5);
    EXPECT_NEAR(first_box()[0], 90, 1.5);

    // Settled, the boxes follow the content again.
    windows.frame = text_page(-20);
    tracker.track_target_window();
    EXPECT_NEAR(first_box()[1], 100, 1.5);
}

// The window moves after the tick has found it and before the grab: the grab, composed at the
// old place, shows the text shifted by the move. The boxes must stay on their text and the
// overlay follow the window.
TEST_F(WindowTrackerTest, AGrabRacingAMoveOfTheWindowNeverMovesTheBoxes) {
    place_overlay();
    draw_first_line(text_page(0));
    const CaptureRect moved{300, 180, 1100, 780};
    windows.during_capture = [&] {
        place_window(moved);
        windows.frame = text_page(20);
    };
    tracker.track_target_window();
    EXPECT_NEAR(first_box()[1], 120, 1.5) << "the grab from before the move is not compared";

    windows.frame = text_page(0);
    for (int i = 0; i < 2; ++i) tracker.track_target_window();
    EXPECT_EQ(overlay.rect, moved);
    EXPECT_NEAR(first_box()[1], 120, 1.5);
    windows.frame = text_page(-20);
    tracker.track_target_window();
    EXPECT_NEAR(first_box()[1], 100, 1.5) << "and the boxes follow the text again";
}

TEST_F(WindowTrackerTest, OverlayComesBackWhenTheTargetIsRestoredInPlace) {
    tracker.track_target_window();
    ASSERT_TRUE(overlay.shown);
    place_window(WINDOW, true);
    tracker.track_target_window();
    ASSERT_FALSE(overlay.shown);
    place_window(WINDOW);
    tracker.track_target_window();
    EXPECT_TRUE(overlay.shown);
    EXPECT_EQ(overlay.rect, WINDOW);

    // Hidden by the user, it stays hidden through a minimise and restore.
    cycle.set_overlay_visible(false);
    overlay.hide_window();
    place_window(WINDOW, true);
    tracker.track_target_window();
    place_window(WINDOW);
    tracker.track_target_window();
    EXPECT_FALSE(overlay.shown);
}

TEST_F(WindowTrackerTest, APersistentErrorIsLoggedOnceAndItsRepeatsCounted) {
    place_overlay();
    const auto logged = [start = count_log_lines("app.log", "Error in track_target_window")] {
        return count_log_lines("app.log", "Error in track_target_window") - start;
    };
    draw_first_line(text_page(0));
    windows.fail_capture = true;
    for (int i = 0; i < 50; ++i) tracker.track_target_window();
    EXPECT_EQ(logged(), 1);
    windows.fail_capture = false;
    tracker.track_target_window();
    EXPECT_EQ(count_log_lines("app.log", "The tracking error repeated 49 times"), 1);
    windows.fail_capture = true;
    tracker.track_target_window();
    EXPECT_EQ(logged(), 2) << "a new spell of errors is logged";
}

// A still box costs a read of its surroundings only; the whole window is grabbed when they
// changed, and at once for as long as they keep changing.
TEST_F(WindowTrackerTest, AroundStillBoxesOnlyTheirSurroundingsAreRead) {
    place_overlay();
    const cv::Mat page = text_page(0);
    draw_first_line(page);
    for (int x : {100, 300, 500}) {  // a sprite moving far from the box
        windows.frame = page.clone();
        cv::circle(windows.frame, {x, 520}, 30, cv::Scalar(0, 200, 255), cv::FILLED);
        tracker.track_target_window();
    }
    EXPECT_TRUE(windows.captures.empty()) << "no whole grab";
    ASSERT_EQ(windows.part_captures.size(), 3u);
    EXPECT_EQ(windows.part_captures[0], (std::vector<platform::ScreenRect>{{42, 72, 468, 208}}));
    EXPECT_EQ(first_box(), (BoxF{90, 120, 420, 160}));
    EXPECT_TRUE(overlay.calls.empty()) << "nothing redrawn";

    windows.frame = text_page(-20);
    tracker.track_target_window();
    EXPECT_EQ(windows.captures.size(), 1u) << "a change around the box: the whole window";
    EXPECT_NEAR(first_box()[1], 100, 1.5);
    tracker.track_target_window();
    EXPECT_EQ(windows.part_captures.size(), 4u) << "still changing at the last grab: whole at once";
    EXPECT_EQ(windows.captures.size(), 2u);
    tracker.track_target_window();
    EXPECT_EQ(windows.part_captures.size(), 5u) << "settled: the surroundings again";
    EXPECT_EQ(windows.captures.size(), 2u);
}

// A window that says it drew nothing around the boxes is not read at all, until the cycle
// brings a picture of its own or the window draws there.
TEST_F(WindowTrackerTest, AWindowThatDrewNothingAroundTheBoxesIsNotRead) {
    place_overlay();
    windows.reports_drawing = true;
    const cv::Mat page = text_page(0);
    draw_first_line(page);
    tracker.track_target_window();
    ASSERT_EQ(windows.part_captures.size(), 1u) << "not known yet: the surroundings are read";
    for (int x : {100, 300, 500}) {
        windows.frame = page.clone();
        cv::circle(windows.frame, {x, 520}, 30, cv::Scalar(0, 200, 255), cv::FILLED);
        tracker.track_target_window();
    }
    tracker.track_target_window();
    EXPECT_EQ(windows.part_captures.size(), 1u) << "drawn away from the box, then nothing drawn";
    EXPECT_TRUE(windows.captures.empty());

    cv::Mat grey;
    cv::cvtColor(windows.frame, grey, cv::COLOR_BGR2GRAY);
    cycle.set_prev_gray_img(grey);
    tracker.track_target_window();
    EXPECT_EQ(windows.part_captures.size(), 2u) << "a new picture of the cycle's is compared once";
    tracker.track_target_window();
    EXPECT_EQ(windows.part_captures.size(), 2u);

    windows.frame = text_page(-20);
    tracker.track_target_window();
    EXPECT_EQ(windows.part_captures.size(), 3u) << "drawn around the box";
    EXPECT_EQ(windows.captures.size(), 1u);
    EXPECT_NEAR(first_box()[1], 100, 1.5);
}

class TrackerReadingTest : public WindowTrackerTest, public ::testing::WithParamInterface<bool> {};

// Reading only around the boxes, or nothing where the window drew nothing, never changes where
// they go: through a player's pictures (still, a sprite away from the text, scrolling, the
// sprite crossing the box) the box ends each tick exactly where tracking every whole picture
// puts it.
TEST_P(TrackerReadingTest, BoxesGoWhereTrackingEveryWholePicturePutsThem) {
    windows.reports_drawing = GetParam();
    place_overlay();
    draw_first_line(text_page(0));
    std::vector<ActiveItem> reference = model.active_items();
    cv::Mat reference_grey;
    cv::cvtColor(text_page(0), reference_grey, cv::COLOR_BGR2GRAY);
    const struct {
        int shift;
        cv::Point sprite;
    } steps[] = {{0, {100, 520}}, {0, {150, 520}}, {-4, {200, 520}}, {-9, {250, 520}}, {-9, {250, 520}},
                 {-9, {300, 130}}, {-9, {340, 130}}, {-9, {380, 130}}, {-15, {420, 520}}, {-15, {420, 520}},
                 {-15, {470, 520}}, {-15, {520, 520}}};
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        windows.frame = text_page(steps[i].shift);
        cv::circle(windows.frame, steps[i].sprite, 30, cv::Scalar(0, 200, 255), cv::FILLED);
        tracker.track_target_window();
        cv::Mat grey;
        cv::cvtColor(windows.frame, grey, cv::COLOR_BGR2GRAY);
        track_active_items(reference_grey, grey, reference);
        reference_grey = grey;
        ASSERT_EQ(first_box(), reference[0].bbox) << "step " << i;
    }
    EXPECT_LT(windows.captures.size(), std::size(steps)) << "some ticks grab less than the whole";
}

INSTANTIATE_TEST_SUITE_P(Reading, TrackerReadingTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "WhatTheWindowDrew" : "Surroundings"; });

}  // namespace
