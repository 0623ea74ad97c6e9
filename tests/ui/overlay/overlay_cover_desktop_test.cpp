// "Cover original text" on a real X server: a short translation over a long original line
// leaves the original showing beside the box, unless the box covers the original's area.

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "core/config.h"
#include "core/defaults.h"
#include "desktop_app.h"
#include "overlay_blocks.h"
#include "platform/window_system.h"
#include "ui/overlay/overlay_window.h"

namespace {

using namespace qvo;
using namespace qvo::test;

// Where reddish pixels are in `bgr`, anti-aliased edges included.
cv::Rect red_area(const cv::Mat& bgr) {
    // The BGR bounds, blue up to 90, green up to 150 and red from 100, take in the red text
    // together with its blended edge pixels against the green background.
    cv::Mat mask;
    cv::inRange(bgr, cv::Scalar(0, 0, 100), cv::Scalar(90, 150, 255), mask);
    return cv::boundingRect(mask);
}

// The same box is measured twice: at its own size the red original still shows beside it, and with
// cover_source_text on it grows to span the whole line and hides every red pixel.
TEST(OverlayCoverDesktopTest, CoveringBoxHidesTheWholeOriginalLine) {
    DesktopApp desktop{Desktop::window_manager};
    platform::WindowSystem* windows = desktop.windows();
    TargetOptions options{"Quelvo Cover Target", "800x600+300+200", "#00c000"};
    options.lines = {"100,80,24,#FF0000,DejaVu Sans,Open the northern gate of the old city"};
    ChildProcess target_process = start_target(options);
    std::optional<platform::WindowGeometry> found;
    ASSERT_TRUE(wait_until([&] { return (found = windows->get_window_rect_by_title(options.title)).has_value(); },
                           std::chrono::seconds(30)));
    const platform::ScreenRect target = found->rect;
    const cv::Rect target_area(target.x1, target.y1, target.x2 - target.x1, target.y2 - target.y1);
    // Waits until the target has actually painted its red line before measuring where that line
    // is.
    ASSERT_TRUE(wait_until([&] { return count_red(grab_root(target_area)) > 200; }));
    cv::Rect line = red_area(grab_root(target_area));
    // Growing the area by one pixel on every side takes in edge pixels the colour range may have
    // missed.
    line -= cv::Point(1, 1);
    line += cv::Size(2, 2);
    // The line's rectangle is relative to the target window; adding the target's origin gives the
    // screen area that the grabs compare.
    const cv::Rect line_on_screen = line + cv::Point(target.x1, target.y1);

    Config config{DEFAULTS()};
    OverlayModel model{config};
    OverlayWindow window{config, model};
    window.show_window(CaptureRect{target.x1, target.y1, target.x2, target.y2});
    render_texts(model, window,
                 {{"Open the northern gate of the old city", "Gate", {line.x, line.y, line.x + line.width,
                                                                     line.y + line.height}}});
    ASSERT_EQ(window.visual_items().size(), 1u);

    cv::Mat shot;
    // Off: the box is the translation's size, the original shows on both sides.
    EXPECT_TRUE(wait_until([&] { return count_box_colour(shot = grab_root(line_on_screen)) > 100; }));
    save_artifact("overlay_cover_off", grab_root(target_area));
    EXPECT_GT(count_red(shot), 200);

    config.set("cover_source_text", true);
    // The cover option is read when items are drawn, so the active items are redrawn for it to
    // take effect.
    window.redraw_active_items();
    const auto box = *window.visual_items()[0].rendered_bbox;
    // With covering on, the drawn box spans at least the original line's horizontal extent.
    EXPECT_LE(box[0], line.x);
    EXPECT_GE(box[2], line.x + line.width);
    EXPECT_TRUE(wait_until([&] { return count_red(shot = grab_root(line_on_screen)) == 0; }));
    save_artifact("overlay_cover_on", grab_root(target_area));
    // At least half of the line's area must now be box colour, so the red is gone because it is
    // covered, not because nothing is drawn there.
    EXPECT_GT(count_box_colour(shot), line.area() / 2);
}

}  // namespace
