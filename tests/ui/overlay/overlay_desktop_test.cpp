// The overlay on a real X server: over the target at the right places, clicks reaching the
// target beneath, and never in our captures of it.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <opencv2/imgproc.hpp>

#include "core/config.h"
#include "core/defaults.h"
#include "overlay_blocks.h"
#include "overlay_screen.h"
#include "platform/image_mat.h"
#include "platform/window_system.h"
#include "support/temp_dir.h"
#include "ui/overlay/overlay_window.h"
#include "desktop_app.h"

namespace {

using namespace qvo;
using namespace qvo::test;

class OverlayDesktopTest : public ::testing::TestWithParam<Desktop> {
protected:
    OverlayDesktopTest() = default;
    explicit OverlayDesktopTest(const std::vector<MonitorArea>& monitors) : desktop_(GetParam(), monitors) {}

    platform::ScreenRect start(const TargetOptions& options) {
        targets_.push_back(start_target(options));
        return test::rect_when_shown(*windows_, options.title);
    }

    DesktopApp desktop_{GetParam()};
    platform::WindowSystem* windows_ = desktop_.windows();
    std::vector<ChildProcess> targets_;
    Config config_{DEFAULTS()};
    OverlayModel model_{config_};
    std::unique_ptr<OverlayWindow> window_;
    TempDir temp_;
};

TEST_P(OverlayDesktopTest, DrawsOverTheTargetLetsClicksThroughAndStaysOutOfCaptures) {
    const auto events = temp_ / "events.txt";
    const platform::ScreenRect target = start({"Quelvo Overlay Target", "800x600+300+200", "#00c000", events});

    window_ = std::make_unique<OverlayWindow>(config_, model_);
    window_->show_window(CaptureRect{target.x1, target.y1, target.x2, target.y2});
    render_texts(model_, *window_,
                 {{"Open the gate", "Gate opened", {100, 80, 400, 120}},
                  {"Talk to the guard", "The guard speaks", {150, 400, 600, 440}}});
    ASSERT_EQ(window_->visual_items().size(), 2u);

    // Each box on screen where the layout put it, centred on its source line.
    cv::Mat root;
    const auto boxes_shown = [&] {
        root = grab_root();
        for (std::size_t i = 0; i < 2; ++i) {
            const cv::Rect r = test::box_on_screen(*window_, i, target);
            if (count_box_colour(root(r)) < r.area() * 6 / 10) return false;  // the rest is text
        }
        return true;
    };
    EXPECT_TRUE(wait_until(boxes_shown));
    save_artifact("overlay_" + desktop_name(GetParam()) + "_screen", root);
    const auto first = *window_->visual_items()[0].rendered_bbox;
    EXPECT_NEAR((first[0] + first[2]) / 2, 250, 1);
    EXPECT_NEAR((first[1] + first[3]) / 2, 100, 1);
    // Around the boxes the target shows through.
    EXPECT_EQ(count_box_colour(root(cv::Rect(target.x1 + 10, target.y1 + 200, 700, 150))), 0);

    // A click on a box reaches the target beneath.
    const cv::Rect box = test::box_on_screen(*window_, 1, target);
    fake_click(box.x + box.width / 2, box.y + box.height / 2);
    EXPECT_TRUE(wait_until([&] { return count_log_lines(events, "click") == 1; }));

    // Our own capture of the target shows no box.
    const cv::Mat frame = platform::to_mat(windows_->capture_screen(target));
    save_artifact("overlay_" + desktop_name(GetParam()) + "_capture", frame);
    EXPECT_EQ(count_box_colour(frame), 0);
    EXPECT_EQ(count_green(frame), frame.rows * frame.cols);
}

// Without a compositing manager the window is cut down to its boxes. A cycle over drawn
// boxes shows the window again and renders the same blocks: the boxes must stay on screen
// throughout, never cut away for a moment.
TEST_P(OverlayDesktopTest, BoxesStayOnScreenWhileCyclesShowAndRenderThemAgain) {
    const platform::ScreenRect target = start({"Quelvo Overlay Target", "800x600+300+200"});
    const CaptureRect area{target.x1, target.y1, target.x2, target.y2};
    const std::vector<ShownText> texts = {{"Open the gate", "Gate opened", {100, 80, 400, 120}}};
    window_ = std::make_unique<OverlayWindow>(config_, model_);
    window_->show_window(area);
    render_texts(model_, *window_, texts);
    const cv::Rect box = test::box_on_screen(*window_, 0, target);
    const int shown = box.area() * 6 / 10;  // the rest is text
    ASSERT_TRUE(wait_until([&] { return count_box_colour(grab_root(box)) >= shown; }));

    std::atomic<bool> sampling{true};
    int samples = 0, fewest = box.area();
    cv::Mat worst;
    std::thread sampler([&] {
        while (sampling) {
            const cv::Mat shot = grab_root(box);
            const int count = count_box_colour(shot);
            if (count < fewest) fewest = count, worst = shot;
            ++samples;
        }
    });
    for (int cycle = 0; cycle < 100; ++cycle) {
        window_->show_window(area);
        render_texts(model_, *window_, texts);
        wait_until([] { return false; }, std::chrono::milliseconds(15));
    }
    sampling = false;
    sampler.join();
    if (!worst.empty()) save_artifact("overlay_" + desktop_name(GetParam()) + "_fewest_box_pixels", worst);
    EXPECT_GT(samples, 30);
    EXPECT_GE(fewest, shown) << "of " << box.area() << " box pixels, in " << samples << " samples";
}

INSTANTIATE_TEST_SUITE_P(Desktops, OverlayDesktopTest,
                         ::testing::Values(Desktop::window_manager, Desktop::compositing_manager), desktop_label);

// A screen of two monitors whose primary one is not at the origin.
class OverlayOnMonitorsTest : public OverlayDesktopTest {
protected:
    OverlayOnMonitorsTest()
        : OverlayDesktopTest({{"QVO-SIDE", {0, 0, 640, 1080}, false}, {"QVO-MAIN", {640, 180, 1280, 720}, true}}) {}
};

// Without a target the capture grabs the primary monitor where it is; the overlay covers that
// same area, so a box lands over the text it belongs to.
TEST_P(OverlayOnMonitorsTest, FullScreenModeCoversThePrimaryMonitorWhereItIs) {
    const platform::ScreenRect monitor = windows_->primary_monitor();
    ASSERT_EQ(monitor, (platform::ScreenRect{640, 180, 1920, 900}));
    window_ = std::make_unique<OverlayWindow>(config_, model_);
    window_->show_window(std::nullopt);
    render_texts(model_, *window_, {{"Open the gate", "Gate opened", {100, 80, 400, 120}}});
    EXPECT_EQ(window_->geometry(), QRect(640, 180, 1280, 720));
    const cv::Rect box = test::box_on_screen(*window_, 0, monitor);
    cv::Mat root;
    EXPECT_TRUE(wait_until([&] { return count_box_colour((root = grab_root())(box)) >= box.area() * 6 / 10; }));
    save_artifact("overlay_primary_monitor_screen", root);
    EXPECT_EQ(count_box_colour(root(cv::Rect(0, 0, 640, 1080))), 0);
}

INSTANTIATE_TEST_SUITE_P(Desktops, OverlayOnMonitorsTest, ::testing::Values(Desktop::no_window_manager),
                         desktop_label);

}  // namespace
