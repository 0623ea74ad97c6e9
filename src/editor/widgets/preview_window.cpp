/*
 * Hosts a canvas widget that shows the image from paint_preview and, during a drag, a dashed
 * rubber band over it. The window filters the canvas's mouse events: a left press, move and
 * release become a selection in normal zone mode or a new zone otherwise, and a right click opens
 * the host's context menu. Every redraw goes through the host, which supplies the constraints, and
 * resizes are debounced so a burst of them causes one redraw.
 */
#include "editor/widgets/preview_window.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include "editor/model/preview_grouping.h"
#include "editor/model/preview_selection.h"
#include "log/log_utils.h"
#include "platform/native_overlay.h"

namespace qvo {

namespace {


// Ctrl and Shift count alike as the modifier passed to the selection calls.
bool modifier_held(Qt::KeyboardModifiers modifiers) {
    return modifiers & (Qt::ControlModifier | Qt::ShiftModifier);
}

CanvasPoint canvas_point(QPointF p) { return {p.x(), p.y()}; }

}  // namespace

// The dashed rectangle of a drag under way, drawn over the painted preview.
struct RubberBand {
    QRectF rect;
    QColor colour;
    int width = 1;
    int dash = 3;
};

class PreviewCanvas : public QWidget {
public:
    explicit PreviewCanvas(QWidget* parent) : QWidget(parent) {
        // The paint event covers the whole widget itself, so Qt need not clear it first; NoFocus
        // leaves keys to the window, whose keyPressEvent handles undo and redo.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::NoFocus);
        setMinimumSize(1, 1);
    }

    QImage image;
    std::optional<RubberBand> band;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The image can be smaller than the widget between a resize and the debounced redraw, so
        // the rest is filled with the background.
        painter.fillRect(rect(), kPreviewBackground);
        painter.drawImage(0, 0, image);
        if (!band) return;
        painter.setPen(outline_pen(band->colour, band->width, band->dash));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(band->rect);
    }
};

PreviewWindow::PreviewWindow(PreviewState& state, Config& config, PreviewWindowHost& host, QWidget* parent)
    : QWidget(parent, Qt::Window), state_(state), config_(config), host_(host), canvas_(new PreviewCanvas(this)) {
    setWindowTitle(QStringLiteral("QVO_Preview - OCR Grouping Preview"));
    // Qt deletes the window on close; it holds only references to the state, config and host.
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kPreviewBackground);
    setPalette(palette);
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(canvas_);
    // The window sees the canvas's mouse events first, in eventFilter.
    canvas_->installEventFilter(this);

    // Opens at half the primary screen's size, centred on it: a 1920 by 1080 screen at the origin
    // gives 960 by 540 at (480, 270).
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QSize size(screen.width() / 2, screen.height() / 2);
    resize(size);
    move(screen.x() + (screen.width() - size.width()) / 2, screen.y() + (screen.height() - size.height()) / 2);

    resize_timer_.setSingleShot(true);
    resize_timer_.setInterval(RESIZE_DEBOUNCE_MS);
    // The timeout asks the host to redraw, since only the host holds the constraints and grammar
    // pass that the redraw needs.
    connect(&resize_timer_, &QTimer::timeout, this, [this] { host_.draw_preview_layout(); });
}

QWidget* PreviewWindow::canvas() const { return canvas_; }

const QImage& PreviewWindow::canvas_image() const { return canvas_->image; }

PixelSize PreviewWindow::canvas_size() const {
    return effective_canvas_size({canvas_->width(), canvas_->height()}, {width(), height()});
}

void PreviewWindow::draw_preview_layout(const PreviewConstraints& constraints, const GrammarPassHook& grammar_pass) {
    if (!state_.has_frame()) return;
    const PixelSize canvas = canvas_size();
    const PreviewGeometry geometry = fit_frame(canvas, frame_size(state_.frame));
    // The state keeps the scale of the geometry this paint uses.
    state_.preview_scale = geometry.scale;
    regroup_preview(state_, config_, constraints.merges, grammar_pass);
    canvas_->image = paint_preview(state_, config_, canvas, geometry, constraints);
    canvas_->update();
}

void draw_preview_layout(PreviewWindow* window, const PreviewConstraints& constraints,
                         const GrammarPassHook& grammar_pass) {
    if (window) window->draw_preview_layout(constraints, grammar_pass);
}

void PreviewWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    on_window_mapped();
}

void PreviewWindow::on_window_mapped() {
    try {
        // A failure to keep the window out of screen capture is logged, and the window still
        // shows.
        platform::set_exclude_from_capture(window()->winId());
    } catch (const std::exception&) {
        log_exception(app_log(), "Failed to set window display affinity");
    }
}

void PreviewWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    resize_timer_.start();  // restarting drops the pending redraw: one per burst
}

void PreviewWindow::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) {
        if (event->key() == Qt::Key_Z) return host_.action_undo();
        if (event->key() == Qt::Key_Y) return host_.action_redo();
    }
    QWidget::keyPressEvent(event);
}

bool PreviewWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != canvas_) return QWidget::eventFilter(watched, event);
    const auto* mouse = dynamic_cast<QMouseEvent*>(event);
    if (!mouse) return false;
    const bool left = mouse->button() == Qt::LeftButton;
    // Listed mouse events on the canvas are consumed; other types, and non-mouse events, reach the
    // canvas as usual.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:  // the second click of a quick pair is a click too
        if (left) on_drag_start(mouse->position(), modifier_held(mouse->modifiers()));
        else if (mouse->button() == Qt::RightButton) on_right_click(mouse->globalPosition().toPoint());
        return true;
    case QEvent::MouseMove:
        // Moves only matter while the left button is down, that is, during a drag.
        if (mouse->buttons() & Qt::LeftButton) on_drag_motion(mouse->position());
        return true;
    case QEvent::MouseButtonRelease:
        if (left) on_drag_end(mouse->position(), modifier_held(mouse->modifiers()));
        return true;
    default:
        return false;
    }
}

void PreviewWindow::on_drag_start(QPointF pos, bool modifier) {
    const ZoneMode mode = zone_mode(config_);
    // The eraser mode ignores left drags entirely: with no start point, motion and release do
    // nothing.
    if (mode == ZoneMode::eraser) return;
    drag_start_ = pos;
    if (mode != ZoneMode::normal) return;
    const PressOutcome outcome = press_selection(state_, canvas_size(), canvas_point(pos), modifier);
    // The press may settle the gesture itself, and then later motion and release are ignored.
    if (!outcome.keeps_drag) drag_start_.reset();
    if (outcome.redraw) host_.draw_preview_layout();
}

void PreviewWindow::on_drag_motion(QPointF pos) {
    if (!drag_start_) return;
    const QRectF rect = QRectF(*drag_start_, pos).normalized();
    switch (zone_mode(config_)) {
    // Gold, 1 pixel with 3-pixel dashes, marks a selection drag; green marks an include zone, red
    // any other mode.
    case ZoneMode::normal: canvas_->band = RubberBand{rect, QColor("#FFD700"), 1, 3}; break;
    case ZoneMode::inclusion: canvas_->band = RubberBand{rect, QColor("#00FF00"), 2, 4}; break;
    default: canvas_->band = RubberBand{rect, QColor("#FF0000"), 2, 4}; break;
    }
    canvas_->update();
}

void PreviewWindow::on_drag_end(QPointF pos, bool modifier) {
    if (!drag_start_) return;
    const CanvasPoint start = canvas_point(*drag_start_);
    // The drag is cleared before the gesture is acted on, so the band disappears whatever the
    // result.
    drag_start_.reset();
    canvas_->band.reset();
    canvas_->update();
    const PixelSize canvas = canvas_size();
    if (zone_mode(config_) == ZoneMode::normal) {
        if (release_selection(state_, canvas, start, canvas_point(pos), modifier)) host_.draw_preview_layout();
    } else if (add_zone_from_drag(state_, config_, canvas, start, canvas_point(pos))) {
        // The host learns of the new zone before the redraw, so the configuration can be saved.
        host_.zone_added();
        host_.draw_preview_layout();
    }
}

void PreviewWindow::on_right_click(QPoint global_pos) {
    if (zone_mode(config_) == ZoneMode::normal) host_.show_ocr_context_menu(global_pos);
}

}  // namespace qvo
