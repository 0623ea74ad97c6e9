/*
 * Paints the text lines over a solid background and appends each non-repeat key press and each
 * click to an optional events file. scroll() shifts every line up and repaints. Without a path the
 * file stays closed, so record() drops events.
 */
#include "target_window.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>

TargetWindow::TargetWindow(QColor background, std::vector<TextLine> lines, const QString& events_path,
                           int scroll_step)
    : background_(background), lines_(std::move(lines)), events_(events_path), scroll_step_(scroll_step) {
    if (!events_path.isEmpty()) events_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
    setFocusPolicy(Qt::StrongFocus);
}

void TargetWindow::scroll() {
    for (auto& line : lines_) line.y -= scroll_step_;
    update();
}

void TargetWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), background_);
    for (const auto& line : lines_) {
        painter.setFont(line.font);
        painter.setPen(line.color);
        // y is the top of the line's box, so the font ascent is added to reach the baseline that
        // drawText expects.
        painter.drawText(QPoint(line.x, line.y + QFontMetrics(line.font).ascent()), line.text);
    }
}

void TargetWindow::keyPressEvent(QKeyEvent* event) {
    // A held key is logged once.
    if (event->isAutoRepeat()) return;
    record("key " + QKeySequence(event->key()).toString().toLower());
}

void TargetWindow::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    record(QString("click %1 %2").arg(at.x()).arg(at.y()));
}

void TargetWindow::record(const QString& line) {
    if (!events_.isOpen()) return;
    events_.write((line + "\n").toUtf8());
    events_.flush();
}
