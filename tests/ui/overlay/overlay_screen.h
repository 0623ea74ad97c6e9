#pragma once
// Where things are on a real screen in the overlay's desktop tests.

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>

#include <opencv2/core.hpp>

#include "platform/window_system.h"
#include "support/wait.h"
#include "ui/overlay/overlay_window.h"

namespace qvo::test {

// The rectangle of the window titled `title` once it is on the screen; throws after 30 s.
inline platform::ScreenRect rect_when_shown(platform::WindowSystem& windows, const std::string& title) {
    std::optional<platform::WindowGeometry> found;
    if (!wait_until([&] { return (found = windows.get_window_rect_by_title(title)).has_value(); },
                    std::chrono::seconds(30)))
        throw std::runtime_error("target did not appear: " + title);
    return found->rect;
}

// The drawn box of visual item `i` on the screen, without its outline, for an overlay over `area`.
inline cv::Rect box_on_screen(const OverlayWindow& overlay, std::size_t i, const platform::ScreenRect& area) {
    const auto b = *overlay.visual_items()[i].rendered_bbox;
    return cv::Rect(area.x1 + static_cast<int>(b[0]) + 1, area.y1 + static_cast<int>(b[1]) + 1,
                    static_cast<int>(b[2] - b[0]) - 2, static_cast<int>(b[3] - b[1]) - 2);
}

}  // namespace qvo::test
