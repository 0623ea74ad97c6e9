#include "pipeline/platform_stages.h"

#include "platform/image_mat.h"

namespace qvo {

WindowLookup PlatformWindowLocator::get_window_rect_by_title(const std::string& title_part) {
    const auto found = windows_.get_window_rect_by_title(title_part);
    if (!found) return {};
    const platform::ScreenRect& r = found->rect;
    const bool off_screen = r.x1 < -10000 || r.y1 < -10000;
    return {found->minimized || off_screen ? WindowLookup::State::minimized : WindowLookup::State::found,
            CaptureRect{r.x1, r.y1, r.x2, r.y2}};
}

std::optional<Frame> PlatformScreenCapturer::capture_screen(const std::optional<CaptureRect>& rect) {
    std::optional<platform::ScreenRect> area;
    if (rect) area = platform::ScreenRect{rect->x1, rect->y1, rect->x2, rect->y2};
    const platform::Image image = windows_.capture_screen(area);
    if (image.empty()) return std::nullopt;
    return platform::to_mat(image);
}

std::optional<std::vector<Frame>> PlatformScreenCapturer::capture_parts(const CaptureRect& rect,
                                                                        const std::vector<cv::Rect>& parts) {
    std::vector<platform::ScreenRect> areas;
    for (const cv::Rect& part : parts) areas.push_back({part.x, part.y, part.x + part.width, part.y + part.height});
    const std::vector<platform::Image> images =
        windows_.capture_parts({rect.x1, rect.y1, rect.x2, rect.y2}, areas);
    std::vector<Frame> frames;
    for (const platform::Image& image : images) frames.push_back(platform::to_mat(image));
    return frames;
}

}  // namespace qvo

namespace qvo {

std::optional<std::vector<cv::Rect>> PlatformScreenCapturer::drawn_since_last_ask(const CaptureRect& rect) {
    const auto drawn = windows_.drawn_since_last_ask({rect.x1, rect.y1, rect.x2, rect.y2});
    if (!drawn) return std::nullopt;
    std::vector<cv::Rect> areas;
    for (const platform::ScreenRect& r : *drawn) areas.emplace_back(r.x1, r.y1, r.width(), r.height());
    return areas;
}

}  // namespace qvo
