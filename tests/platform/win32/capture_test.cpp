#include <gtest/gtest.h>

#include <algorithm>
#include <future>

#include "platform/native_overlay.h"
#include "platform/platform_error.h"
#include "platform/platform_log.h"
#include "platform/win32/win32_capture.h"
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

platform::NativeWindowId id_of(HWND window) { return reinterpret_cast<platform::NativeWindowId>(window); }

void make_top_most(HWND window) {
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Our top-level windows from the top of the stacking order down.
std::vector<HWND> stacking_of(std::initializer_list<HWND> ours) {
    std::vector<HWND> order;
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT))
        if (std::find(ours.begin(), ours.end(), w) != ours.end()) order.push_back(w);
    return order;
}

// As the program grabs: on a worker thread, while this thread, which owns our windows,
// waits for their messages as an event loop does.
Image capture_on_worker(platform::WindowSystem& windows, const ScreenRect& rect) {
    auto frame = std::async(std::launch::async, [&] { return windows.capture_screen(rect); });
    while (frame.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        MsgWaitForMultipleObjectsEx(0, nullptr, 5, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
    return frame.get();
}

int pixels_of_colour(const Image& frame, const Bgr& colour) {
    int count = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const unsigned char* got = frame.pixel(x, y);
            count += Bgr{got[0], got[1], got[2]} == colour;
        }
    return count;
}

// Leaving a window out of captures is asked of the system; where it refuses (older systems,
// Wine) the window is hidden around grabs instead, said once per window, and never blacked
// out (the text beneath it would be lost).
TEST_F(CaptureTest, HidesOurWindowAroundGrabsWhereTheSystemCannotLeaveItOut) {
    std::vector<std::string> warnings;
    platform::set_warning_sink([&](const std::string& line) { warnings.push_back(line); });
    OwnWindow ours("Quelvo Excluded", ScreenRect{100, 100, 300, 300});
    ASSERT_NO_THROW(platform::set_exclude_from_capture(id_of(ours.handle())));
    ASSERT_NO_THROW(platform::set_exclude_from_capture(id_of(ours.handle())));  // shown again
    platform::set_warning_sink({});

    DWORD affinity = 0;
    const bool reported = GetWindowDisplayAffinity(ours.handle(), &affinity);
    if (reported && affinity == WDA_EXCLUDEFROMCAPTURE) {
        EXPECT_TRUE(warnings.empty());
        EXPECT_FALSE(platform::win32::is_hidden_during_captures(ours.handle()));
        return;
    }
    EXPECT_FALSE(reported && affinity == WDA_MONITOR);
    EXPECT_TRUE(platform::win32::is_hidden_during_captures(ours.handle()));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("hidden during captures"), std::string::npos) << warnings[0];
}

// Whichever way the system offers, the target shows through our window in captures taken
// on another thread: its colours, never our window's nor black. Our window is back
// afterwards, top-most and not activated.
TEST_F(CaptureTest, CapturesTheTargetBeneathAnExcludedWindow) {
    const ScreenRect area{400, 300, 800, 600};
    TargetWindow target("Quelvo Beneath Target", area);
    OwnWindow ours("Quelvo Cover", ScreenRect{450, 350, 650, 500});
    make_top_most(ours.handle());
    platform::set_exclude_from_capture(id_of(ours.handle()));
    const HWND foreground = GetForegroundWindow();

    const Bgr cover{255, 0, 255};
    int attempts = 0, covered = 0;
    Image frame;
    EXPECT_TRUE(wait_until([&] {
        frame = capture_on_worker(*windows_, area);
        ++attempts;
        covered += pixels_of_colour(frame, cover) > 0;
        return wrong_pixels(frame, area, area) == 0;
    })) << wrong_pixels(frame, area, area) << " wrong pixels";
    EXPECT_EQ(covered, 0) << "our window in " << covered << " of " << attempts << " captures";

    EXPECT_TRUE(wait_until([&] { return IsWindowVisible(ours.handle()) != FALSE; }));
    EXPECT_TRUE(GetWindowLongPtrW(ours.handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(GetForegroundWindow(), foreground);
}

// The thread that owns our windows may be the one waiting for the grab: the grab then goes
// on without the hiding after a short wait instead of waiting for ever, and the window is
// back once its thread handles messages again.
TEST_F(CaptureTest, AGrabDoesNotWaitForeverForABlockedWindowThread) {
    OwnWindow ours("Quelvo Blocked Owner", ScreenRect{100, 100, 300, 300});
    platform::win32::hide_during_captures(ours.handle());
    auto frame = std::async(std::launch::async, [&] { return windows_->capture_screen(ScreenRect{0, 0, 400, 400}); });
    const bool done = frame.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    EXPECT_TRUE(done) << "the grab waits for the blocked thread";
    if (!done) wait_until([&] { return frame.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    frame.get();
    EXPECT_TRUE(wait_until([&] { return IsWindowVisible(ours.handle()) != FALSE; }));
}

// The hiding itself, on any system: only registered windows over the grabbed area, and not
// the one that has the keyboard focus; all back in their stacking order once the grab ends,
// even by an exception.
TEST_F(CaptureTest, HidesOnlyRegisteredWindowsOverTheGrabAndRestoresThemOnAnyExit) {
    OwnWindow over("Quelvo Hidden Over", ScreenRect{100, 100, 300, 300});
    OwnWindow beside("Quelvo Hidden Beside", ScreenRect{600, 100, 800, 300});
    OwnWindow unregistered("Quelvo Not Hidden", ScreenRect{150, 150, 350, 350});
    OwnWindow focused("Quelvo Hidden Focused", ScreenRect{200, 200, 400, 400});
    for (HWND w : {over.handle(), beside.handle(), unregistered.handle()}) make_top_most(w);
    for (HWND w : {over.handle(), beside.handle(), focused.handle()}) platform::win32::hide_during_captures(w);
    SetForegroundWindow(focused.handle());
    ASSERT_TRUE(wait_until([&] { return GetForegroundWindow() == focused.handle(); }));
    const auto all = {over.handle(), beside.handle(), unregistered.handle(), focused.handle()};
    const std::vector<HWND> order = stacking_of(all);

    try {
        const platform::win32::HiddenDuringGrab hiding(ScreenRect{0, 0, 500, 500});
        EXPECT_FALSE(IsWindowVisible(over.handle()));
        EXPECT_TRUE(IsWindowVisible(beside.handle()));
        EXPECT_TRUE(IsWindowVisible(unregistered.handle()));
        EXPECT_TRUE(IsWindowVisible(focused.handle()));
        throw platform::PlatformError("the grab failed");
    } catch (const platform::PlatformError&) {
    }
    EXPECT_TRUE(wait_until([&] { return IsWindowVisible(over.handle()) != FALSE; }));
    EXPECT_TRUE(GetWindowLongPtrW(over.handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(stacking_of(all), order);
    EXPECT_EQ(GetForegroundWindow(), focused.handle());
}

}  // namespace
}  // namespace qvo::test
