#include "ui/overlay/overlay_window.h"

#include <chrono>
#include <cmath>

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "core/config.h"
#include "log/log_utils.h"
#include "overlay/model/interaction.h"
#include "overlay/model/zone_display.h"
#include "records/zones.h"
#include "ui/overlay/overlay_picture.h"
#include "ui/common/overlay_widget.h"
#include "ui/common/screen_scale.h"
#include "platform/native_overlay.h"

namespace qvo {
namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

OverlayWindow::OverlayWindow(Config& config, OverlayModel& model, QWidget* parent)
    : QWidget(parent), config_(config), model_(model) {
    setWindowTitle(QStringLiteral("QVO_Overlay"));
    prepare_overlay_widget(*this);
    translucent_ = testAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    setMouseTracking(true);  // hover shows the tooltip without a button held
    keeper_ = new AboveKeeper(this);
    hide();
    connect(&key_timer_, &QTimer::timeout, this, &OverlayWindow::check_keys);
    connect(&cleanup_timer_, &QTimer::timeout, this, &OverlayWindow::run_periodic_cleanup);
    key_timer_.start(50);
    cleanup_timer_.start(500);
    check_keys();
    run_periodic_cleanup();
}

void OverlayWindow::show_window(const std::optional<CaptureRect>& bbox) {
    // Emptied first: a hidden window then maps without its old boxes, and a shown one keeps
    // them on screen until the render that follows paints the new ones.
    clear_canvas(true);
    shown_for_zones_ = false;  // a translation shows it now: it stays after a zone setup
    if (bbox && bbox->width() > 0 && bbox->height() > 0) {
        set_picture_geometry(*bbox);
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Where the capture grabs the primary monitor, which need not be at the origin.
        set_picture_geometry(screen_scale_of(*screen).to_picture(screen->geometry()));
    }
    show();
    raise();
    keeper_->check();  // under our own windows at once, not only at the next tick
}

void OverlayWindow::set_picture_geometry(const CaptureRect& rect) {
    picture_geometry_ = rect;
    setGeometry(screen_scale_at(rect).to_logical(rect));
}

void OverlayWindow::hide_window() { hide(); }

void OverlayWindow::clear_active_items() {
    model_.clear_active_items();
    clear_canvas(true);
}

void OverlayWindow::clear_canvas(bool reset_hover) {
    paint_items_.clear();
    canvas_.clear();
    if (reset_hover) {
        hovered_block_ids_.reset();
        tooltip_.reset();
    }
    repaint_later();
}

void OverlayWindow::repaint_later() {
    region_stale_ = true;
    update();
}

void OverlayWindow::render_translations(const std::vector<TranslationBlock>& blocks,
                                        const TranslationMap& translations) {
    const auto start = std::chrono::steady_clock::now();
    model_.render_translations(blocks, translations);
    redraw_active_items();
    last_draw_time_ = seconds_since(start);
}

void OverlayWindow::redraw_active_items() {
    RedrawSettings settings = overlay_redraw_settings(config_);
    // Font sizes are set for an unscaled screen; on a scaled one the text grows with it.
    const double ratio = devicePixelRatioF();
    settings.fit.font_size = static_cast<int>(std::lround(settings.fit.font_size * ratio));
    settings.fit.min_font_size = static_cast<int>(std::lround(settings.fit.min_font_size * ratio));
    const QSizeF canvas = canvas_size();
    RedrawInput input{model_.active_items(), canvas.width(), canvas.height(), interactive_mode_, hovered_block_ids_};
    RedrawPlan plan = build_redraw(input, settings, metrics_);
    visual_items_ = std::move(plan.visual_items);
    canvas_ = std::move(plan.canvas);
    if (hovered_block_ids_ && !hover_still_drawn(visual_items_, hovered_block_ids_)) {
        hovered_block_ids_.reset();
        tooltip_.reset();
    }
    // The new canvas numbers its items afresh: the old rectangle's id may now name a box.
    if (gesture_) gesture_->temp_id = 0;
    draw_gesture();
    if (tooltip_ && hovered_block_ids_) {
        draw_tooltip(canvas_, tooltip_box(tooltip_->text, tooltip_->point.x(), tooltip_->point.y(),
                                          settings.fit.font_family, metrics_));
    }
    const ZoneMode mode = read_zone_mode(config_);
    if (mode != ZoneMode::normal) {
        draw_zone_display(canvas_, {read_zones(config_, INCLUDE_ZONES), read_zones(config_, EXCLUDE_ZONES), mode,
                                    ui_lang(), settings.fit.font_family, input.canvas_width, input.canvas_height});
    }
    repaint_canvas();
}

void OverlayWindow::repaint_canvas() {
    try {
        prepare_paint_items(canvas_.items(), paint_items_);
    } catch (...) {
        // What was converted before the bad colour is still shown.
        repaint_later();
        throw;
    }
    repaint_later();
}

void OverlayWindow::paintEvent(QPaintEvent*) {
    // The visible region changes with the picture it shows, never before: a clear that a
    // render follows at once (every cycle shows, then renders) must not blank the boxes.
    if (region_stale_) update_visible_region();
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (veiled_ && !translucent_ && !veil_backdrop_.isNull()) painter.drawImage(rect(), veil_backdrop_);
    else if (veiled_) painter.fillRect(rect(), Qt::black);  // the window's opacity makes it a veil
    else painter.fillRect(rect(), translucent_ ? QColor(Qt::transparent) : QColor(QLatin1String(COLOUR_KEY)));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const double ratio = devicePixelRatioF();
    painter.scale(1.0 / ratio, 1.0 / ratio);
    paint_items(painter, paint_items_, translucent_);
}

void OverlayWindow::update_visible_region() {
    region_stale_ = false;
    if (translucent_ || !testAttribute(Qt::WA_WState_Created)) return;
    QRegion drawn;
    const QSizeF canvas = canvas_size();
    if (veiled_) drawn = QRect(0, 0, static_cast<int>(canvas.width()), static_cast<int>(canvas.height()));
    else
        for (const PaintItem& item : paint_items_) drawn += paint_region(item);
    std::vector<platform::ScreenRect> rects;
    for (const QRect& r : drawn) rects.push_back({r.left(), r.top(), r.right() + 1, r.bottom() + 1});
    try {
        platform::set_visible_region(winId(), rects);
    } catch (const std::exception&) {
        log_exception(app_log(), "Failed to cut the overlay to its boxes");
    }
}

void OverlayWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    on_window_mapped();
}

void OverlayWindow::on_window_mapped() {
    apply_pointer_style();
    try {
        platform::set_exclude_from_capture(winId());
    } catch (const std::exception&) {
        log_exception(app_log(), "Failed to set window display affinity");
    }
    update_visible_region();
}

void OverlayWindow::apply_pointer_style() {
    if (!testAttribute(Qt::WA_WState_Created)) return;  // the first show applies it
    try {
        if (interactive_mode_) platform::set_interactive(winId());
        else platform::set_click_through(winId());
    } catch (const std::exception&) {
        log_exception(app_log(), "Failed to change the overlay's pointer handling");
    }
}

void OverlayWindow::enable_interactive_mode() {
    interactive_mode_ = true;
    apply_pointer_style();
    redraw_active_items();
}

void OverlayWindow::disable_interactive_mode() {
    interactive_mode_ = false;
    apply_pointer_style();
    hide_tooltip();
    hovered_block_ids_.reset();
    redraw_active_items();
}

bool OverlayWindow::interactive_key_held() const {
    try {
        return interactive_key_pressed_ &&
               interactive_key_pressed_(interactive_key_name(config_.get_string("hotkey_interactive", "shift")));
    } catch (...) {
        return false;  // a failed query counts as not pressed
    }
}

void OverlayWindow::check_keys() {
    try {
        const bool pressed = interactive_key_held();
        if (read_zone_mode(config_) != ZoneMode::normal) {
            if (!interactive_mode_) enable_interactive_mode();
        } else if (pressed != interactive_mode_) {
            pressed ? enable_interactive_mode() : disable_interactive_mode();
        }
    } catch (...) {
        log_exception(app_log(), "Error in check_keys");
    }
}

// Until the window is given a size its own is meaningless; the screen stands in for it.
// A small target keeps its size, so the boxes stay inside it.
QSizeF OverlayWindow::canvas_size() const {
    if (picture_geometry_.width() > 0 && picture_geometry_.height() > 0)
        return QSizeF(picture_geometry_.width(), picture_geometry_.height());
    QSizeF size = this->size();
    if (!testAttribute(Qt::WA_Resized) || size.isEmpty()) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) size = screen->geometry().size();
    }
    return size * devicePixelRatioF();
}

QPointF OverlayWindow::canvas_point(QPointF widget_point) const {
    return ScreenScale{{}, devicePixelRatioF()}.to_picture(widget_point);
}

std::string OverlayWindow::ui_lang() const { return config_.get_string("ui_lang", "ko"); }

void OverlayWindow::run_periodic_cleanup() {
    try {
        if (model_.periodic_cleanup()) redraw_active_items();
    } catch (...) {
        log_exception(app_log(), "Error in periodic_cleanup");
    }
}

}  // namespace qvo
