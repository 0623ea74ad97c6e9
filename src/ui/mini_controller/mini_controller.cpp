/*
 * Builds the floating bar as a frameless, top-most tool window with four buttons in a row, each
 * wired to one callback of MiniControllerActions, and lets the whole window be dragged. The
 * constructor creates the buttons through add_button and keeps only the first, whose look
 * set_auto_state rewrites. mousePressEvent stores the grab offset that mouseMoveEvent subtracts
 * from the global pointer position.
 */
#include "ui/mini_controller/mini_controller.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace qvo {

MiniController::MiniController(QWidget* parent, MiniControllerActions actions)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool) {
    setWindowTitle(QStringLiteral("QVO_Mini"));
    setFixedSize(180, 45);
    move(20, 20);
    setWindowOpacity(0.9);
    // Closing the window deletes the widget, not only hides it.
    setAttribute(Qt::WA_DeleteOnClose);
    // The buttons sit at x 10, 50, 90 and 130, each 36 wide, so they leave 4-pixel gaps and the
    // last ends at 166 inside the 180-wide window.
    auto_button_ = add_button(QStringLiteral("▶"), 10, "#262626", "#333333", actions.toggle_auto);
    add_button(QStringLiteral("👁"), 50, "#262626", "#333333", actions.toggle_visibility);
    add_button(QStringLiteral("⚙"), 90, "#262626", "#333333", actions.restore);
    add_button(QStringLiteral("X"), 130, "#B22222", "#FF0000", actions.close);
    set_auto_state(false);
}

QPushButton* MiniController::add_button(const QString& text, int x, const char* background, const char* pressed,
                                        const std::function<void()>& action) {
    auto* button = new QPushButton(text, this);
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setGeometry(x, 10, 36, 26);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; color: #FFFFFF; background: %1; }"
                                         "QPushButton:pressed { color: #FFFFFF; background: %2; }")
                              .arg(QLatin1String(background), QLatin1String(pressed)));
    // An empty action leaves the button unconnected, so clicking it does nothing; the lambda holds
    // its own copy of the action, since the actions struct is gone once the constructor returns.
    if (action) connect(button, &QPushButton::clicked, this, [action] { action(); });
    return button;
}

void MiniController::set_auto_state(bool is_auto) {
    auto_button_->setText(is_auto ? QStringLiteral("❚❚") : QStringLiteral("▶"));
    // The whole style sheet is replaced rather than only the text colour, so the pressed rule is
    // restated here with the colours add_button gave it.
    auto_button_->setStyleSheet(QStringLiteral("QPushButton { border: none; color: %1; background: #262626; }"
                                               "QPushButton:pressed { color: #FFFFFF; background: #333333; }")
                                    .arg(is_auto ? QStringLiteral("#00FF00") : QStringLiteral("#FFFFFF")));
}

void MiniController::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x1A, 0x1A, 0x1A));
    painter.setPen(QColor(0x5D, 0x3F, 0xD3));
    // The frame is shrunk by one pixel because an outline drawn around the full rect would put its
    // right and bottom edges just outside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void MiniController::mousePressEvent(QMouseEvent* event) {
    // Keeps where inside the window the button went down; pressed at (15, 20) with the pointer
    // later at global (300, 400), the window moves to (285, 380), so it follows the pointer
    // without jumping.
    if (event->button() == Qt::LeftButton) drag_offset_ = event->position().toPoint();
}

void MiniController::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) move(event->globalPosition().toPoint() - drag_offset_);
}

}  // namespace qvo
