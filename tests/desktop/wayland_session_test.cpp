// A Wayland session as new Linux installs start one: a headless compositor with Xwayland.
// The target is an X11 client there, as games under Xwayland are; the program finds it,
// captures it without our overlay, and the overlay's boxes lie on its lines in the
// compositor's own picture of the screen.

#include <algorithm>
#include <chrono>
#include <iostream>

#include <gtest/gtest.h>

#include "box_checks.h"
#include "core/config.h"
#include "core/defaults.h"
#include "platform/desktop_app.h"
#include "platform/image_mat.h"
#include "platform/window_system.h"
#include "support/temp_dir.h"
#include "ui/overlay/overlay_window.h"

namespace {

using namespace qvo;
using namespace qvo::test;

class WaylandSessionTest : public ::testing::Test {
protected:
    DesktopApp desktop_{Desktop::wayland_session};
    platform::WindowSystem* windows_ = desktop_.windows();
    std::vector<ChildProcess> targets_;
    Config config_{DEFAULTS()};
    OverlayModel model_{config_};
    std::unique_ptr<OverlayWindow> window_;
};

TEST_F(WaylandSessionTest, AnXwaylandTargetIsFoundCapturedAndOverlaidOnItsLines) {
    targets_.push_back(start_target({"Quelvo Wayland Target", "800x600+100+100"}));
    std::optional<platform::WindowGeometry> found;
    ASSERT_TRUE(wait_until([&] { return (found = windows_->get_window_rect_by_title("Quelvo Wayland Target")).has_value(); },
                           std::chrono::seconds(30)));
    const platform::ScreenRect rect = found->rect;  // where the compositor placed it
    const CaptureRect target{rect.x1, rect.y1, rect.x2, rect.y2};

    // The target's own pixels, read as under any X server.
    cv::Mat frame;
    ASSERT_TRUE(wait_until([&] {
        frame = platform::to_mat(windows_->capture_screen(rect));
        return count_green(frame) == frame.rows * frame.cols;
    }));

    const std::vector<ShownText> lines = {{"Open the gate", "Gate opened", {100, 80, 400, 120}},
                                          {"Talk to the guard", "The guard speaks", {150, 400, 600, 440}}};
    window_ = std::make_unique<OverlayWindow>(config_, model_);
    window_->show_window(target);
    render_texts(model_, *window_, lines);
    cv::Mat screen;
    std::vector<cv::Rect> boxes;
    const bool placed = wait_until([&] { return boxes_on_lines((screen = grab_compositor_output()), target, lines, boxes); },
                                   std::chrono::seconds(15));
    if (!screen.empty()) save_artifact("wayland_session_screen", screen);
    EXPECT_TRUE(placed);

    // Our captures of the target still show no box, and how long one takes there (median of 9).
    std::vector<double> ms;
    for (int i = 0; i < 9; ++i) {
        const auto started = std::chrono::steady_clock::now();
        frame = platform::to_mat(windows_->capture_screen(rect));
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
        EXPECT_EQ(count_box_colour(frame), 0);
    }
    std::nth_element(ms.begin(), ms.begin() + 4, ms.end());
    std::cout << "[ MEASURED ] capture of an 800x600 Xwayland window: median " << ms[4] << " ms" << std::endl;

    // Without a target: the primary monitor, composed from the X11 windows on it (a rootless
    // Xwayland has no picture of its root; native Wayland windows cannot be seen). The
    // compositor moves X11 frames without telling X11, so the composed picture may show a
    // window away from where it is: only its cost and the absence of our boxes are checked.
    ms.clear();
    for (int i = 0; i < 9; ++i) {
        const auto started = std::chrono::steady_clock::now();
        frame = platform::to_mat(windows_->capture_screen(std::nullopt));
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
    }
    std::nth_element(ms.begin(), ms.begin() + 4, ms.end());
    save_artifact("wayland_session_monitor_capture", frame);
    EXPECT_EQ(count_box_colour(frame), 0);
    EXPECT_GT(count_green(frame), target.width() * target.height() * 9 / 10);
    std::cout << "[ MEASURED ] capture of the primary monitor in a Wayland session: median " << ms[4] << " ms"
              << std::endl;
}

// A native Wayland program's window is invisible to X11: the log says why it is not found,
// once per title, and the window picker is told that its list misses such windows.
TEST_F(WaylandSessionTest, AWindowNoX11ClientShowsIsExplainedOnce) {
    EXPECT_TRUE(windows_->misses_native_windows());
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(windows_->get_window_rect_by_title("A Native Wayland Game").has_value());
    EXPECT_EQ(count_log_lines("app.log", "No X11 window is titled 'A Native Wayland Game' in this Wayland session"), 1);
}

}  // namespace
