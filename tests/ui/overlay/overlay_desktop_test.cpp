// The overlay on a real X server: over the target at the right places, clicks reaching the
// target beneath, and never in our captures of it.

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "core/config.h"
#include "core/defaults.h"
#include "overlay_blocks.h"
#include "platform/window_system.h"
#include "support/temp_dir.h"
#include "ui/overlay/overlay_window.h"
#include "desktop_app.h"

namespace {

using namespace qvo;
using namespace qvo::test;

class OverlayDesktopTest : public ::testing::TestWithParam<Desktop> {
protected:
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
    targets_.push_back(start_target({"Quelvo Overlay Target", "800x600+300+200", "#00c000", events}));
    std::optional<platform::WindowGeometry> found;
    ASSERT_TRUE(wait_until([&] { return (found = windows_->get_window_rect_by_title("Overlay Target")).has_value(); },
                           std::chrono::seconds(30)));
    const platform::ScreenRect target = found->rect;

    window_ = std::make_unique<OverlayWindow>(config_, model_);
    window_->show_window(CaptureRect{target.x1, target.y1, target.x2, target.y2});
    render_texts(model_, *window_,
                 {{"Open the gate", "Gate opened", {100, 80, 400, 120}},
                  {"Talk to the guard", "The guard speaks", {150, 400, 600, 440}}});
    ASSERT_EQ(window_->visual_items().size(), 2u);

    // Each box on screen where the layout put it, centred on its source line.
    cv::Mat root;
    const auto box_on_screen = [&](std::size_t i) {
        const auto b = *window_->visual_items()[i].rendered_bbox;
        return cv::Rect(target.x1 + static_cast<int>(b[0]) + 1, target.y1 + static_cast<int>(b[1]) + 1,
                        static_cast<int>(b[2] - b[0]) - 2, static_cast<int>(b[3] - b[1]) - 2);
    };
    const auto boxes_shown = [&] {
        root = grab_root();
        for (std::size_t i = 0; i < 2; ++i) {
            const cv::Rect r = box_on_screen(i);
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
    const cv::Rect box = box_on_screen(1);
    fake_click(box.x + box.width / 2, box.y + box.height / 2);
    EXPECT_TRUE(wait_until([&] { return count_log_lines(events, "click") == 1; }));

    // Our own capture of the target shows no box.
    const cv::Mat frame = windows_->capture_screen(target);
    save_artifact("overlay_" + desktop_name(GetParam()) + "_capture", frame);
    EXPECT_EQ(count_box_colour(frame), 0);
    EXPECT_EQ(count_green(frame), frame.rows * frame.cols);
}

INSTANTIATE_TEST_SUITE_P(Desktops, OverlayDesktopTest,
                         ::testing::Values(Desktop::window_manager, Desktop::compositing_manager), desktop_label);

}  // namespace
