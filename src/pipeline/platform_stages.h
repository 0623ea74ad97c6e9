#pragma once
// The window lookup and capture stages on top of the platform layer's window system.

#include "pipeline/stages.h"
#include "platform/window_system.h"

namespace qvo {

// A minimised window is still found: its capture then comes back empty and the cycle ends
// quietly instead of warning that the window is gone.
class PlatformWindowLocator final : public WindowLocator {
public:
    explicit PlatformWindowLocator(platform::WindowSystem& windows) : windows_(windows) {}
    std::optional<CaptureRect> get_window_rect_by_title(const std::string& title_part) override;

private:
    platform::WindowSystem& windows_;
};

// Grabber errors reach the cycle, which logs them and ends.
class PlatformScreenCapturer final : public ScreenCapturer {
public:
    explicit PlatformScreenCapturer(platform::WindowSystem& windows) : windows_(windows) {}
    std::optional<Frame> capture_screen(const std::optional<CaptureRect>& rect) override;

private:
    platform::WindowSystem& windows_;
};

}  // namespace qvo
