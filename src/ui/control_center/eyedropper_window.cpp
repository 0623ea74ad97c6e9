/*
 * Shows a frozen capture of the primary monitor in a frameless top-most window and draws the hex
 * colour under the pointer with a matching swatch. start_eyedropper hides the control center and
 * waits for the screen to repaint. It then captures the screen and either opens the window or
 * restores the control center with an error dialog. Mouse moves only store the pointer and
 * repaint; a click, Escape or a close all end in finish. finish runs the one-shot callback, which
 * shows the control center again and forwards a picked colour.
 */
#include "ui/control_center/eyedropper_window.h"

#include <exception>

#include <spdlog/spdlog.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include "log/log_utils.h"
#include "platform/native_overlay.h"
#include "ui/control_center/colour_text.h"
#include "ui/control_center/dialogs.h"
#include "ui/control_center/eyedropper_layout.h"

namespace qvo {

namespace {

// Gives the screen time to redraw without the hidden control center, so the capture does not
// contain it.
constexpr int kRepaintDelayMs = 300;

QRect to_rect(const PixelBox& box) { return {box.x, box.y, box.width, box.height}; }

}  // namespace

EyedropperWindow::EyedropperWindow(QImage picture, Done done)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool),
      picture_(std::move(picture)), done_(std::move(done)) {
    // The picture holds the primary monitor's own pixels: shown at the screen's scale it
    // covers the monitor pixel for pixel.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) picture_.setDevicePixelRatio(screen->devicePixelRatio());
    // open_window creates the window with new and no parent, so closing it is also what deletes
    // it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("QVO_Eyedropper"));
    setCursor(Qt::CrossCursor);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Logical size of the picture: for example, 3840x2160 pixels at ratio 2 give a 1920x1080
    // window.
    setFixedSize(picture_.deviceIndependentSize().toSize());
}

QPoint EyedropperWindow::clamped(QPoint pointer) const {
    int x = pointer.x();
    int y = pointer.y();
    clamp_to_picture(x, y, width(), height());
    return {x, y};
}

std::string EyedropperWindow::colour_at(QPoint pointer) const {
    // The pointer is in the window's coordinates, the picture in the screen's pixels.
    const double ratio = picture_.devicePixelRatio();
    // Example: pointer (100, 50) at ratio 1.5 reads pixel (150, 75). The clamp then keeps
    // positions outside the window, such as a click's, inside the picture.
    int x = static_cast<int>(pointer.x() * ratio);
    int y = static_cast<int>(pointer.y() * ratio);
    clamp_to_picture(x, y, picture_.width(), picture_.height());
    const QColor pixel = picture_.pixelColor(x, y);
    return hex_colour({pixel.red(), pixel.green(), pixel.blue()});
}

void EyedropperWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, picture_);
    // The same hex text labels the box and, parsed back by QColor, fills the swatch.
    const QString text = QString::fromStdString(colour_at(pointer_));
    const InfoBoxPlacement place = place_info_box(pointer_.x(), pointer_.y(), width());
    painter.setPen(QPen(QColor("#5D3FD3"), 1));
    painter.setBrush(QColor("#1A1A1A"));
    painter.drawRect(to_rect(place.box));
    QFont font(QStringLiteral("Arial"), 9);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(to_rect(place.box), Qt::AlignCenter, text);
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(QColor(text));
    painter.drawEllipse(to_rect(place.circle));
}

void EyedropperWindow::mouseMoveEvent(QMouseEvent* event) {
    pointer_ = clamped(event->position().toPoint());
    update();
}

// Uses the click's own position rather than pointer_, so the pick is right even without a
// preceding move; colour_at clamps it.
void EyedropperWindow::mousePressEvent(QMouseEvent* event) { finish(colour_at(event->position().toPoint())); }

void EyedropperWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape)
        finish(std::nullopt);
    else
        QWidget::keyPressEvent(event);
}

void EyedropperWindow::closeEvent(QCloseEvent* event) {
    // Closed by other means (the window manager): nothing was picked, but the caller must
    // still get its control center back.
    finish(std::nullopt);
    QWidget::closeEvent(event);
}

void EyedropperWindow::finish(const std::optional<std::string>& colour) {
    // done_ is emptied before close(). The closeEvent that close() sends comes back here, finds it
    // empty and returns, so done runs once.
    if (!done_) return;
    const Done done = std::move(done_);
    done_ = nullptr;
    close();
    // Runs from the local copy, since done_ is already empty.
    done(colour);
}

namespace {

void open_window(QImage picture, QPointer<QWidget> control_center,
                 std::function<void(const std::string&)> picked) {
    // The callback holds a QPointer, so it can tell when the control center was destroyed while
    // the window was open.
    auto* window = new EyedropperWindow(std::move(picture), [control_center, picked](const auto& colour) {
        // The colour goes into the control center's widgets: none left, nothing to hand on.
        if (!control_center) return;
        control_center->show();
        if (colour && picked) picked(*colour);
    });
    // Placed at the primary screen's top-left, so the still picture lies over the monitor it was
    // taken from.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) window->move(screen->geometry().topLeft());
    try {
        // Failing to keep the window out of captures is not fatal: the eyedropper still works and
        // only a warning is logged.
        platform::set_exclude_from_capture(window->winId());
    } catch (...) {
        app_log().warn("eyedropper window stays capturable: {}", exception_text(std::current_exception()));
    }
    window->show();
    window->raise();
    window->activateWindow();
    // Takes the keyboard so Escape reaches keyPressEvent.
    window->grabKeyboard();
}

}  // namespace

void start_eyedropper(QWidget* control_center, std::function<QImage()> capture, CatalogueDialogs& dialogs,
                      std::function<void(const std::string& colour)> picked) {
    QPointer<QWidget> center(control_center);
    center->hide();
    const auto pick = [center, capture = std::move(capture), &dialogs, picked = std::move(picked)] {
        try {
            // A missing capture function counts as a failed capture: the null image leads to the
            // error dialog.
            QImage picture = capture ? capture() : QImage();
            if (picture.isNull()) {
                center->show();
                dialogs.show_error("msg_eyedropper_capture_error");
                return;
            }
            open_window(std::move(picture), center, picked);
        } catch (...) {
            center->show();
            log_exception(app_log(), "eyedropper failed");
            dialogs.show_error("msg_eyedropper_error", {{"error", exception_text(std::current_exception())}});
        }
    };
    // Tied to the control center: when it is gone, so are the dialogs and the colour list.
    QTimer::singleShot(kRepaintDelayMs, control_center, pick);
}

}  // namespace qvo
