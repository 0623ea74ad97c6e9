#pragma once
// The window lookup and capture stages on top of the platform layer's window system.

#include "records/stages.h"
#include "platform/window_system.h"

namespace qvo {

// The one lookup of the target for the cycle and window tracking. A minimised window keeps
// its last place on X11 and is moved far off-screen on the other platform: both are minimised.
class PlatformWindowLocator final : public WindowLocator {
public:
    explicit PlatformWindowLocator(platform::WindowSystem& windows) : windows_(windows) {}
    WindowLookup get_window_rect_by_title(const std::string& title_part) override;

private:
    platform::WindowSystem& windows_;
};

// Grabber errors reach the cycle, which logs them and ends.
class PlatformScreenCapturer final : public ScreenCapturer {
public:
    explicit PlatformScreenCapturer(platform::WindowSystem& windows) : windows_(windows) {}
    std::optional<Frame> capture_screen(const std::optional<CaptureRect>& rect) override;
    std::optional<std::vector<Frame>> capture_parts(const CaptureRect& rect, const std::vector<cv::Rect>& parts) override;
    std::optional<std::vector<cv::Rect>> drawn_since_last_ask(const CaptureRect& rect) override;

private:
    platform::WindowSystem& windows_;
};

}  // namespace qvo
