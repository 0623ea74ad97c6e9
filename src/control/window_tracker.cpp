#include "control/window_tracker.h"

#include <algorithm>
#include <utility>

#include <opencv2/imgproc.hpp>

#include "core/config.h"
#include "log/log_utils.h"
#include "pipeline/optical_flow.h"

namespace qvo {

WindowTracker::WindowTracker(Config& config, WindowLocator& locator, ScreenCapturer& capturer,
                             TranslationCycle& cycle, OverlayModel& overlay_model, OverlayView& overlay,
                             std::function<bool()> is_running)
    : config_(config), locator_(locator), capturer_(capturer), cycle_(cycle), overlay_model_(overlay_model),
      overlay_(overlay), is_running_(std::move(is_running)) {}

// A lasting error would otherwise write a stack trace every tick: the first one is logged,
// the rest only counted until a tick succeeds again.
void WindowTracker::track_target_window() {
    try {
        tick();
    } catch (...) {
        if (repeated_errors_ < 0) log_exception(app_log(), "Error in track_target_window");
        ++repeated_errors_;
        return;
    }
    if (repeated_errors_ > 0) app_log().info("The tracking error repeated {} times", repeated_errors_);
    repeated_errors_ = -1;
}

void WindowTracker::tick() {
    const std::string title = cycle_.target_window_title();
    if (!is_running_() || title.empty()) return;
    const WindowLookup target = locator_.get_window_rect_by_title(title);
    if (!target.found()) {
        leave_target();
        return;
    }
    const bool returned = std::exchange(target_away_, false);
    if (returned) start_tracking_afresh();
    const CaptureRect& rect = target.rect;
    const bool moved = overlay_.geometry() != rect;
    if (moved) {
        overlay_.set_geometry(rect);
        cycle_.set_last_bbox(rect);
    }
    // Restored in place on a static screen, nothing else would bring the overlay back. The
    // layout depends on the window's size, which passes through odd values while the window
    // manager animates a restore: a shown overlay is laid out again at every change.
    if (moved && overlay_.is_shown()) {
        overlay_.redraw_active_items();
    } else if ((moved || returned) && !overlay_.is_shown() && cycle_.overlay_visible()) {
        overlay_.show_window(rect);
        overlay_.redraw_active_items();
    }
    if (overlay_model_.empty() || !config_.get_bool("use_optical_flow", true)) return;
    // A grab of a window that is moving (a window manager animating a restore reports the
    // places it passes) may be composed from the screen around it: it is never compared with
    // anything. The flow goes on from the first grab at a place the window has stayed at.
    if (moved) cycle_.set_prev_gray_img({});
    else perform_optical_flow_tracking(title, rect);
}

void WindowTracker::leave_target() {
    if (overlay_.is_shown()) overlay_.hide_window();
    target_away_ = true;
    // Nothing to compare the next picture with: whatever the window shows when it is back,
    // the boxes must not move by the difference.
    cycle_.set_prev_gray_img({});
}

// Points found in a picture from before the window went away mean nothing in the new one; the
// first grab seeds them again.
void WindowTracker::start_tracking_afresh() {
    cycle_.set_prev_gray_img({});
    overlay_model_.update_items([](std::vector<ActiveItem>& items) {
        for (ActiveItem& item : items) item.tracking_points.clear();
    });
}

// Reading only the surroundings of the boxes settles a tick in which nothing changed there, at
// a fraction of a whole grab's cost, and where the window says it drew nothing there since
// that picture was compared, nothing is read at all. The flow itself always works on whole
// grabs, so the boxes move exactly as they would if every tick grabbed the whole window. While
// the picture keeps changing around the boxes, the whole window is grabbed at once.
bool WindowTracker::unchanged_around_boxes(const CaptureRect& bbox) {
    // Asked first at every tick: what is drawn from here on shows in the next answer.
    const std::optional<std::vector<cv::Rect>> drawn = capturer_.drawn_since_last_ask(bbox);
    const cv::Mat previous = cycle_.prev_gray_img();
    const cv::Size size(bbox.width(), bbox.height());
    if (changing_ || previous.size() != size) return false;
    std::vector<cv::Rect> areas;
    overlay_model_.update_items([&](std::vector<ActiveItem>& items) { areas = watched_areas(items, size); });
    if (areas.empty()) return true;
    const auto meets_areas = [&areas](const cv::Rect& r) {
        return std::any_of(areas.begin(), areas.end(), [&r](const cv::Rect& a) { return !(a & r).empty(); });
    };
    if (drawn && previous.data == compared_.data && std::none_of(drawn->begin(), drawn->end(), meets_areas))
        return true;
    double watched = 0;
    for (const cv::Rect& area : areas) watched += area.area();
    // Past this share many small reads cost about as much as one whole one.
    if (watched > 0.6 * size.area()) return false;
    const std::optional<std::vector<Frame>> parts = capturer_.capture_parts(bbox, areas);
    if (!parts || parts->size() != areas.size()) return false;
    cv::Mat grey;
    for (std::size_t i = 0; i < areas.size(); ++i) {
        cv::cvtColor((*parts)[i], grey, cv::COLOR_BGR2GRAY);
        if (!same_within(previous(areas[i]), grey, cv::Rect(cv::Point(), grey.size()))) return false;
    }
    compared_ = previous;
    return true;
}

void WindowTracker::perform_optical_flow_tracking(const std::string& title, const CaptureRect& bbox) {
    if (unchanged_around_boxes(bbox)) return;
    const std::optional<Frame> frame = capturer_.capture_screen(bbox);
    if (!frame || frame->empty()) return;
    // The window may have moved between its lookup and the grab, which then shows its text
    // shifted by the move: such a picture is never compared, and the next tick follows the
    // window to its new place.
    const WindowLookup after = locator_.get_window_rect_by_title(title);
    if (!after.found() || after.rect != bbox) {
        cycle_.set_prev_gray_img({});
        return;
    }
    cv::Mat grey;
    cv::cvtColor(*frame, grey, cv::COLOR_BGR2GRAY);
    // One step with the cycle's lock: a picture the cycle stores meanwhile is kept.
    const cv::Mat previous = cycle_.exchange_prev_gray_img(grey);
    compared_ = grey;
    if (!previous.empty() && previous.size() == grey.size()) {
        bool moved = false;
        overlay_model_.update_items([&](std::vector<ActiveItem>& items) {
            const auto areas = watched_areas(items, grey.size());
            changing_ = !std::all_of(areas.begin(), areas.end(),
                                     [&](const cv::Rect& area) { return same_within(previous, grey, area); });
            moved = track_active_items(previous, grey, items);
        });
        if (moved) overlay_.redraw_active_items();
    }
}

}  // namespace qvo
