// Zone mode on the overlay: the veil, the keys that pick the zone tool, the eraser, and the
// way back to the transparent overlay.

#include <utility>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

#include "core/config.h"
#include "log/log_utils.h"
#include "records/zones.h"
#include "platform/native_overlay.h"
#include "ui/common/overlay_widget.h"
#include "ui/overlay/overlay_window.h"

namespace qvo {

namespace {

constexpr double VEIL_OPACITY = 0.45;

// What a black veil at 45 % opacity over `beneath` looks like.
QImage dimmed(const cv::Mat& beneath) {
    if (beneath.empty() || beneath.type() != CV_8UC3) return {};
    QImage image(beneath.data, beneath.cols, beneath.rows, static_cast<qsizetype>(beneath.step), QImage::Format_BGR888);
    image = image.convertToFormat(QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor(0, 0, 0, static_cast<int>(VEIL_OPACITY * 255 + 0.5)));
    return image;
}

// Keypad digits arrive as the digit keys with the keypad modifier; with Num Lock off the same
// keys arrive as End, Down, Page Down and Left, which still mean 1 to 4 to a player.
int zone_key(const QKeyEvent& event) {
    if (!(event.modifiers() & Qt::KeypadModifier)) return event.key();
    switch (event.key()) {
    case Qt::Key_End: return Qt::Key_1;
    case Qt::Key_Down: return Qt::Key_2;
    case Qt::Key_PageDown: return Qt::Key_3;
    case Qt::Key_Left: return Qt::Key_4;
    default: return event.key();
    }
}

}  // namespace

void OverlayWindow::keyPressEvent(QKeyEvent* event) {
    try {
        switch (zone_key(*event)) {
        case Qt::Key_1: change_zone_draw_mode("inclusion"); break;
        case Qt::Key_2: change_zone_draw_mode("exclusion"); break;
        case Qt::Key_3: change_zone_draw_mode("eraser"); break;
        case Qt::Key_4: clear_zones_from_overlay(); break;
        case Qt::Key_Escape: on_escape_pressed(); break;
        default: QWidget::keyPressEvent(event); return;
        }
    } catch (...) {
        log_exception(app_log(), "Error in the overlay's key handler");
    }
}

void OverlayWindow::change_zone_draw_mode(const std::string& mode) {
    config_.set("zone_mode", mode);
    if (host_) {
        host_->save_config();
        host_->update_zone_ui_status();
    }
    redraw_active_items();
}

void OverlayWindow::clear_zones_from_overlay() {
    clear_zones(config_);
    if (host_) host_->save_config();
    redraw_active_items();
}

void OverlayWindow::on_escape_pressed() {
    config_.set("zone_mode", "normal");
    if (host_) {
        host_->save_config();
        host_->update_zone_ui_status();
    }
    update_zone_mode();
}

void OverlayWindow::remove_zone_at(double x, double y) {
    if (!qvo::remove_zone_at(config_, x, y)) return;
    if (host_) host_->save_config();
    redraw_active_items();
}

void OverlayWindow::update_zone_mode() {
    if (host_) host_->update_zone_ui_status();
    if (read_zone_mode(config_) != ZoneMode::normal) {
        if (!isVisible()) {
            show_window(host_ ? host_->target_window_rect() : std::nullopt);
            shown_for_zones_ = true;
        }
        enter_veil();
        show();
        raise();
        keeper_->check();
        enable_interactive_mode();
        return;
    }
    leave_veil();
    interactive_key_held() ? enable_interactive_mode() : disable_interactive_mode();
    clear_canvas(true);
    redraw_active_items();
    // Shown only for the setup (translation stopped): it goes with it.
    if (std::exchange(shown_for_zones_, false)) hide_window();
}

void OverlayWindow::enter_veil() {
    if (!veiled_) {
        veil_backdrop_ = {};
        if (!translucent_ && host_) {
            veil_backdrop_ = dimmed(host_->capture_beneath(picture_geometry_));
        }
        veiled_ = true;
        setWindowOpacity(VEIL_OPACITY);
        region_stale_ = true;
    }
    try {
        const platform::NativeWindowId own = winId();
        const platform::NativeWindowId before = platform::focused_window();
        if (before != own) focus_before_veil_ = before;
        platform::focus_window(own);
    } catch (const std::exception&) {
        log_exception(app_log(), "Failed to give the overlay the keyboard focus");
    }
}

void OverlayWindow::leave_veil() {
    if (!veiled_) return;
    veiled_ = false;
    veil_backdrop_ = {};
    setWindowOpacity(1.0);
    region_stale_ = true;
    const platform::NativeWindowId before = std::exchange(focus_before_veil_, 0);
    try {
        // Only while the focus is still ours: a window the user clicked meanwhile keeps it.
        if (before && platform::focused_window() == winId()) platform::focus_window(before);
    } catch (const std::exception&) {
        log_exception(app_log(), "Failed to give the keyboard focus back");
    }
}

}  // namespace qvo
