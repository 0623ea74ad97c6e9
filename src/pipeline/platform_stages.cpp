/*
 * Adapts the shared platform window system to the pipeline's locator and capturer stages. It
 * converts between CaptureRect, cv::Rect and the platform's ScreenRect and leaves the actual work
 * to the window system.
 */
#include "pipeline/platform_stages.h"

#include "platform/image_mat.h"

namespace qvo {
namespace {

platform::ScreenRect to_screen_rect(const CaptureRect& r) { return {r.x1, r.y1, r.x2, r.y2}; }

}  // namespace

WindowLookup PlatformWindowLocator::get_window_rect_by_title(const std::string& title_part) {
    const auto found = windows_.get_window_rect_by_title(title_part);
    // When no window matches, a default-constructed lookup is returned.
    if (!found) return {};
    const platform::ScreenRect& r = found->rect;
    // Either corner coordinate below -10000 counts as off-screen, and the window is reported as
    // minimised.
    const bool off_screen = r.x1 < -10000 || r.y1 < -10000;
    return {found->minimized || off_screen ? WindowLookup::State::minimized : WindowLookup::State::found,
            CaptureRect{r.x1, r.y1, r.x2, r.y2}};
}

std::optional<Frame> PlatformScreenCapturer::capture_screen(const std::optional<CaptureRect>& rect) {
    std::optional<platform::ScreenRect> area;
    if (rect) area = to_screen_rect(*rect);
    const platform::Image image = windows_.capture_screen(area);
    if (image.empty()) return std::nullopt;
    return platform::to_mat(image);
}

std::optional<std::vector<Frame>> PlatformScreenCapturer::capture_parts(const CaptureRect& rect,
                                                                        const std::vector<cv::Rect>& parts) {
    std::vector<platform::ScreenRect> areas;
    // cv::Rect's width and height become the far corner: {10, 20, 30, 40} becomes 10, 20 to 40,
    // 60.
    for (const cv::Rect& part : parts) areas.push_back({part.x, part.y, part.x + part.width, part.y + part.height});
    std::vector<Frame> frames;
    // Frames come back in the order the window system returns them; this path never yields
    // nullopt.
    for (const platform::Image& image : windows_.capture_parts(to_screen_rect(rect), areas))
        frames.push_back(platform::to_mat(image));
    return frames;
}

std::optional<std::vector<cv::Rect>> PlatformScreenCapturer::drawn_since_last_ask(const CaptureRect& rect) {
    const auto drawn = windows_.drawn_since_last_ask(to_screen_rect(rect));
    if (!drawn) return std::nullopt;
    std::vector<cv::Rect> areas;
    // Converts back from corners to an origin plus width and height.
    for (const platform::ScreenRect& r : *drawn) areas.emplace_back(r.x1, r.y1, r.width(), r.height());
    return areas;
}

}  // namespace qvo
