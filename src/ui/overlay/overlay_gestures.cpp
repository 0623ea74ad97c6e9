// The overlay's pointer: hover and tooltip, the rubber band that merges boxes, the right click
// that undoes a manual grouping, and the zone drags of zone mode.

#include <QMouseEvent>

#include "core/config.h"
#include "log/log_utils.h"
#include "overlay/fonts/overlay_font.h"
#include "overlay/model/interaction.h"
#include "overlay/model/redraw_plan.h"
#include "overlay/model/zone_display.h"
#include "records/zones.h"
#include "ui/overlay/overlay_window.h"

namespace qvo {

namespace {

// Marks the temporary dashed rectangle of a drag on the canvas.
constexpr const char* GESTURE_TAG = "gesture";

QRectF ordered(QPointF a, QPointF b) { return QRectF(a, b).normalized(); }

// Needs the exact same list of block ids; no list or no match gives nullopt, so restyling a block
// that is no longer drawn does nothing.
std::optional<std::size_t> item_index_of(const std::vector<VisualItem>& items,
                                         const std::optional<std::vector<int>>& block_ids) {
    if (!block_ids) return std::nullopt;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].block_ids == *block_ids) return i;
    return std::nullopt;
}

}  // namespace

// --- Qt events -> handlers ---

void OverlayWindow::mousePressEvent(QMouseEvent* event) {
    // A handler can throw (repaint_canvas passes on an unknown colour); it is logged here rather
    // than let out of the Qt event handler.
    try {
        if (event->button() == Qt::LeftButton) on_button_press(canvas_point(event->position()));
        else if (event->button() == Qt::RightButton) on_right_click(canvas_point(event->position()));
    } catch (...) {
        log_exception(app_log(), "Error in the overlay's mouse handler");
    }
}

void OverlayWindow::mouseMoveEvent(QMouseEvent* event) {
    try {
        // Only a left-button move during a gesture counts as a drag; everything else, including a
        // held button with no gesture, is hover.
        if ((event->buttons() & Qt::LeftButton) && gesture_) on_drag_motion(canvas_point(event->position()));
        else on_mouse_move(canvas_point(event->position()));
    } catch (...) {
        log_exception(app_log(), "Error in the overlay's mouse handler");
    }
}

void OverlayWindow::mouseReleaseEvent(QMouseEvent* event) {
    try {
        if (event->button() == Qt::LeftButton) on_button_release(canvas_point(event->position()));
    } catch (...) {
        log_exception(app_log(), "Error in the overlay's mouse handler");
    }
}

// --- hover ---

const VisualItem* OverlayWindow::get_block_under_mouse(QPointF point) const {
    const auto index = visual_item_at(visual_items_, point.x(), point.y());
    // The pointer is into visual_items_, which redraw_active_items replaces, so it holds only
    // until the next redraw.
    return index ? &visual_items_[*index] : nullptr;
}

void OverlayWindow::set_hover_style(const std::optional<std::vector<int>>& block_ids, bool hovered) {
    const auto index = item_index_of(visual_items_, block_ids);
    if (!index) return;
    // Colours are read from the configuration on each hover change, so new settings show at the
    // next one.
    const RedrawSettings settings = read_redraw_settings(config_);
    canvas_.set_stroke(visual_item_tag("border_", *index), hovered ? settings.border_hover : settings.border_normal,
                       hovered ? BORDER_WIDTH_HOVER : BORDER_WIDTH_NORMAL);
}

void OverlayWindow::on_mouse_move(QPointF point) {
    // check_keys keeps interactive mode on throughout zone mode, so hover also works on the veil.
    if (!interactive_mode_) return;
    const VisualItem* now = get_block_under_mouse(point);
    if (!same_hover(hovered_block_ids_, now)) {
        // The old block's border goes back to normal before the new block is stored, so at most
        // one border shows hover.
        if (hovered_block_ids_) set_hover_style(hovered_block_ids_, false);
        hovered_block_ids_ = now ? std::optional(now->block_ids) : std::nullopt;
        if (now) {
            set_hover_style(hovered_block_ids_, true);
            show_tooltip(source_text_of(*now), point);  // repaints the restyled border too
        } else {
            hide_tooltip();
        }
    } else if (now) {
        // Still on the same block: only the tooltip follows the pointer.
        show_tooltip(source_text_of(*now), point);
    }
}

void OverlayWindow::show_tooltip(const std::string& text, QPointF point) {
    // The old tooltip is removed before drawing, so only one is ever on the canvas; tooltip_ keeps
    // it so redraw_active_items can draw it again.
    canvas_.remove_tag(TOOLTIP_TAG);
    tooltip_ = Tooltip{text, point};
    draw_tooltip(canvas_, tooltip_box(text, point.x(), point.y(), resolve_overlay_font_family(config_), metrics_));
    repaint_canvas();
}

void OverlayWindow::hide_tooltip() {
    tooltip_.reset();
    canvas_.remove_tag(TOOLTIP_TAG);
    repaint_canvas();
}

// --- gestures ---

void OverlayWindow::on_button_press(QPointF point) {
    const ZoneMode mode = read_zone_mode(config_);
    if (mode == ZoneMode::eraser) {
        const QSizeF size = canvas_size();
        // The eraser works on the press alone, with the point as fractions: (480, 270) on a
        // 1920×1080 canvas is (0.25, 0.25). A zero-sized canvas is skipped to avoid dividing by
        // zero.
        if (size.width() > 0 && size.height() > 0) remove_zone_at(point.x() / size.width(), point.y() / size.height());
    } else if (mode != ZoneMode::normal) {
        // Any zone mode other than the eraser starts a zone drag; in normal mode a rubber band
        // starts only while interactive.
        gesture_ = Gesture{true, point, point, 0};
    } else if (interactive_mode_) {
        gesture_ = Gesture{false, point, point, 0};
    }
}

void OverlayWindow::on_drag_motion(QPointF point) {
    if (!gesture_) return;
    const ZoneMode mode = read_zone_mode(config_);
    // The mode is read again on each motion, so a drag whose mode changed midway stops drawing
    // instead of switching kind.
    const bool draws = gesture_->zone ? (mode == ZoneMode::inclusion || mode == ZoneMode::exclusion)
                                      : mode == ZoneMode::normal;
    if (!draws) return;
    gesture_->current = point;
    draw_gesture();
    repaint_canvas();
}

void OverlayWindow::draw_gesture() {
    if (!gesture_) return;
    // The previous rectangle is removed by its id before a new one is drawn, so a drag leaves one
    // rectangle, not a trail.
    if (gesture_->temp_id) canvas_.remove(gesture_->temp_id);
    gesture_->temp_id = 0;
    if (gesture_->start == gesture_->current) return;  // nothing dragged yet
    const QRectF r = ordered(gesture_->start, gesture_->current);
    const ZoneMode mode = read_zone_mode(config_);
    if (!gesture_->zone && mode == ZoneMode::normal) {
        draw_rubber_band(canvas_, r.left(), r.top(), r.right(), r.bottom(), {GESTURE_TAG});
    } else if (gesture_->zone && (mode == ZoneMode::inclusion || mode == ZoneMode::exclusion)) {
        draw_zone_drag(canvas_, mode, r.left(), r.top(), r.right(), r.bottom(), {GESTURE_TAG});
    } else {
        return;
    }
    // The last canvas item's id is kept, so the next draw or the release can remove this
    // rectangle.
    gesture_->temp_id = canvas_.items().back().id;
}

void OverlayWindow::on_button_release(QPointF point) {
    if (!gesture_) return;
    const Gesture gesture = *gesture_;
    // Reset before any handler runs: finish_* redraws, and redraw_active_items calls draw_gesture,
    // which would otherwise draw the band again.
    gesture_.reset();
    if (gesture.temp_id) {
        canvas_.remove(gesture.temp_id);
        repaint_canvas();
    }
    const ZoneMode mode = read_zone_mode(config_);
    // The release point, not the last motion point, ends the rectangle.
    const QRectF r = ordered(gesture.start, point);
    if (!gesture.zone && mode == ZoneMode::normal) finish_rubber_band(r);
    else if (gesture.zone && (mode == ZoneMode::inclusion || mode == ZoneMode::exclusion)) finish_zone_drag(r);
}

void OverlayWindow::finish_rubber_band(const QRectF& r) {
    const auto band = rubber_band_box(r.left(), r.top(), r.right(), r.bottom());
    if (!band) return;
    const std::vector<std::string> signatures = rubber_band_signatures(visual_items_, *band);
    // Fewer than two lines inside the band leave nothing to merge.
    if (signatures.size() < 2) return;
    if (host_) host_->add_user_merge(signatures);
    after_grouping_gesture(true);
}

void OverlayWindow::on_right_click(QPointF point) {
    if (!interactive_mode_ || read_zone_mode(config_) != ZoneMode::normal) return;
    const VisualItem* clicked = get_block_under_mouse(point);
    if (!clicked) return;
    const std::vector<std::string> signatures = line_signatures(*clicked);
    if (signatures.empty()) return;
    // Without a host nothing is dropped, nothing is saved and nothing is retranslated; only the
    // redraw still runs.
    const bool dropped = host_ && host_->drop_user_groups(signatures);
    after_grouping_gesture(dropped);
}

void OverlayWindow::after_grouping_gesture(bool save) {
    // Saved first, then redrawn, so the new grouping is on disk before the overlay shows it, then
    // retranslated in the background.
    if (save && host_) host_->save_config();
    redraw_active_items();
    if (host_) host_->retranslate_in_background();
}

void OverlayWindow::finish_zone_drag(const QRectF& r) {
    const QSizeF size = canvas_size();
    if (size.width() <= 0 || size.height() <= 0) return;
    // The drag becomes fractions of the canvas: (192, 108)-(960, 540) on 1920×1080 gives (0.1,
    // 0.1)-(0.5, 0.5); a drag zone_between rejects adds nothing.
    const auto zone = zone_between(r.left() / size.width(), r.top() / size.height(), r.right() / size.width(),
                                   r.bottom() / size.height());
    if (!zone) return;
    // The release calls this only in inclusion or exclusion mode, so anything but inclusion goes
    // to the exclusion list.
    append_zone(config_, read_zone_mode(config_) == ZoneMode::inclusion ? INCLUDE_ZONES : EXCLUDE_ZONES, *zone);
    if (host_) host_->save_config();
    // The redraw draws the zone display again, with the new zone included.
    redraw_active_items();
}

}  // namespace qvo
