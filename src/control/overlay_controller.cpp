/*
 * Serves the OCR tab, the zone tab and the overlay's gestures by forwarding each request to the
 * parts given at construction. Each change to the zone mode or the grouping ends with a preview
 * redraw, which does nothing while the preview has no OCR items. Requests that need the screen
 * give an empty result when there is no capturer, cycle or locator.
 */
#include "control/overlay_controller.h"

#include "log/log_utils.h"

namespace qvo {

void OverlayController::overlay_config_changed() {
    if (parts_.overlay.is_shown()) parts_.overlay.redraw_active_items();
}

QImage OverlayController::capture_primary_monitor() {
    if (!parts_.capturer) return {};
    const std::optional<Frame> frame = parts_.capturer->capture_screen(std::nullopt);
    if (!frame || frame->empty()) return {};
    // A QImage built on the frame's buffer does not own the pixels, so copy() gives the returned
    // image its own data that outlives `frame`.
    return QImage(frame->data, frame->cols, frame->rows, static_cast<qsizetype>(frame->step), QImage::Format_BGR888)
        .copy();
}

void OverlayController::zone_mode_changed() {
    parts_.overlay.update_zone_mode();
    parts_.preview.redraw_if_items();
}

void OverlayController::add_user_merge(const std::vector<std::string>& signatures) {
    parts_.edits.merge_in_order(signatures);
    parts_.preview.redraw_if_items();
}

bool OverlayController::drop_user_groups(const std::vector<std::string>& signatures) {
    // Only the removed outcome counts as dropped; the preview is redrawn either way.
    const bool dropped = parts_.edits.unmerge({signatures.begin(), signatures.end()}) ==
                         GroupingEdits::UnmergeOutcome::removed;
    parts_.preview.redraw_if_items();
    return dropped;
}

std::optional<CaptureRect> OverlayController::target_window_rect() {
    const std::string title = parts_.cycle ? parts_.cycle->target_window_title() : std::string();
    if (title.empty() || !parts_.locator) return std::nullopt;
    const WindowLookup lookup = parts_.locator->get_window_rect_by_title(title);
    return lookup.found() ? std::optional(lookup.rect) : std::nullopt;
}

cv::Mat OverlayController::capture_beneath(const CaptureRect& area) {
    // A throwing capture is logged and ends in the same empty Mat as a missing capturer or frame.
    try {
        if (parts_.capturer) {
            if (auto frame = parts_.capturer->capture_screen(area)) return *frame;
        }
    } catch (const std::exception&) {
        log_exception(app_log(), "Failed to capture the screen beneath the zone veil");
    }
    return {};
}

}  // namespace qvo
