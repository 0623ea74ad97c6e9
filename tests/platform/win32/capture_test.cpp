#include <gtest/gtest.h>

#include "platform/native_overlay.h"
#include "platform/platform_error.h"
#include "platform/platform_log.h"
#include "platform/window_system.h"
#include "test_windows.h"

namespace qvo::test {
namespace {

using platform::Image;
using platform::ScreenRect;

// Pixels of `frame` (the screen's `frame_area`) that differ from what the target covering
// `target` paints there; elsewhere the frame must be `outside`.
int wrong_pixels(const Image& frame, const ScreenRect& frame_area, const ScreenRect& target,
                 const Bgr& outside = {0, 0, 0}) {
    int wrong = 0;
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const int sx = frame_area.x1 + x, sy = frame_area.y1 + y;
            const bool inside = sx >= target.x1 && sx < target.x2 && sy >= target.y1 && sy < target.y2;
            const Bgr want =
                inside ? target_pixel(sx - target.x1, sy - target.y1, target.width(), target.height()) : outside;
            const unsigned char* got = frame.pixel(x, y);
            wrong += Bgr{got[0], got[1], got[2]} != want;
        }
    }
    return wrong;
}

class CaptureTest : public WindowSystemTest {};

// What the lookup found is what the capture returns, pixel for pixel, in BGR order.
TEST_F(CaptureTest, CapturesTheFoundWindowsClientAreaExactly) {
    const ScreenRect area{300, 200, 940, 680};
    TargetWindow target("Quelvo Capture Target", area);
    const auto found = windows_->get_window_rect_by_title("capture target");
    ASSERT_TRUE(found);
    ASSERT_EQ(found->rect, area);
    Image frame;
    EXPECT_TRUE(wait_until([&] {
        frame = windows_->capture_screen(found->rect);
        return wrong_pixels(frame, area, area) == 0;
    })) << wrong_pixels(frame, area, area) << " wrong pixels";
    EXPECT_EQ(frame.width, 640);
    EXPECT_EQ(frame.height, 480);
}

// Exactly the size asked for: beyond the desktop the picture is black.
TEST_F(CaptureTest, KeepsTheRequestedSizeBeyondTheScreenEdge) {
    const ScreenRect monitor = windows_->primary_monitor();
    const ScreenRect target_area{monitor.x2 - 300, monitor.y2 - 200, monitor.x2, monitor.y2};
    TargetWindow target("Quelvo Edge Target", target_area);
    const ScreenRect asked{monitor.x2 - 300, monitor.y2 - 200, monitor.x2 + 100, monitor.y2 + 50};
    Image frame;
    EXPECT_TRUE(wait_until([&] {
        frame = windows_->capture_screen(asked);
        return wrong_pixels(frame, asked, target_area) == 0;
    })) << wrong_pixels(frame, asked, target_area) << " wrong pixels";
    EXPECT_EQ(frame.width, 400);
    EXPECT_EQ(frame.height, 250);

    const Image whole = windows_->capture_screen(std::nullopt);
    EXPECT_EQ(whole.width, monitor.width());
    EXPECT_EQ(whole.height, monitor.height());
    EXPECT_THROW(windows_->capture_screen(ScreenRect{10, 10, 10, 50}), platform::PlatformError);
}

// Leaving a window out of captures is asked of the system; where it cannot (older systems,
// Wine) the window is blacked out instead or the failure is logged, never thrown.
TEST_F(CaptureTest, AsksTheSystemToLeaveOurWindowOutOfCaptures) {
    std::vector<std::string> warnings;
    platform::set_warning_sink([&](const std::string& line) { warnings.push_back(line); });
    OwnWindow ours("Quelvo Excluded", ScreenRect{100, 100, 300, 300});
    ASSERT_NO_THROW(platform::set_exclude_from_capture(reinterpret_cast<platform::NativeWindowId>(ours.handle())));
    platform::set_warning_sink({});

    DWORD affinity = 0;
    const bool reported = GetWindowDisplayAffinity(ours.handle(), &affinity);
    if (reported && affinity == WDA_EXCLUDEFROMCAPTURE) {
        EXPECT_TRUE(warnings.empty());
    } else {
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find("out of captures"), std::string::npos) << warnings[0];
        if (reported && affinity == WDA_MONITOR) {
            EXPECT_NE(warnings[0].find("blacked out"), std::string::npos);
        }
    }
}

// Where the system supports it, the target shows through our window in captures.
TEST_F(CaptureTest, CapturesTheTargetBeneathAnExcludedWindow) {
    const ScreenRect area{400, 300, 800, 600};
    TargetWindow target("Quelvo Beneath Target", area);
    OwnWindow ours("Quelvo Cover", ScreenRect{450, 350, 650, 500});
    SetWindowPos(ours.handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    platform::set_exclude_from_capture(reinterpret_cast<platform::NativeWindowId>(ours.handle()));
    DWORD affinity = 0;
    if (!GetWindowDisplayAffinity(ours.handle(), &affinity) || affinity != WDA_EXCLUDEFROMCAPTURE)
        GTEST_SKIP() << "this system cannot leave windows out of captures";
    EXPECT_TRUE(wait_until([&] { return wrong_pixels(windows_->capture_screen(area), area, area) == 0; }));
}

}  // namespace
}  // namespace qvo::test
