/*
 * Builds the style preview: a fixed-size canvas that turns one sample item into the overlay's
 * redraw plan and a list of paint items, shown inside an always-on-top window with a bold white
 * label above it. show_sample does all the layout work and stores its results. paintEvent only
 * replays the stored paint list, so a change of text or settings shows only after another
 * show_sample call.
 */
#include "ui/overlay/style_preview_window.h"

#include <stdexcept>

#include <QFont>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "log/log_utils.h"

namespace qvo {

namespace {

// Where the sample's source text would stand on the canvas.
constexpr BoxF SAMPLE_BOX{20, 30, 260, 150};

}  // namespace

StylePreviewCanvas::StylePreviewCanvas(QWidget* parent) : QWidget(parent) {
    setFixedSize(WIDTH, HEIGHT);
    setStyleSheet("background: #111111; border: 1px solid #333333;");
    // With this attribute the style sheet's background and border are painted for this plain
    // QWidget subclass.
    setAttribute(Qt::WA_StyledBackground);
}

void StylePreviewCanvas::show_sample(const std::string& text, const RedrawSettings& settings) {
    // One item with block id 0 at SAMPLE_BOX stands in for a whole overlay frame; the canvas size
    // is passed so the layout fits the preview.
    RedrawInput input;
    ActiveItem sample;
    sample.block_id = 0;
    sample.bbox = SAMPLE_BOX;
    sample.translated_text = text;
    input.active_items.push_back(std::move(sample));
    input.canvas_width = WIDTH;
    input.canvas_height = HEIGHT;
    input.interactive = true;  // the border shows the normal colour
    plan_ = build_redraw(input, settings, metrics_);
    // Cleared first so pieces of an earlier sample never linger; plan_ is kept even when painting
    // stops, so plan() still matches the settings given.
    paint_items_.clear();
    try {
        prepare_paint_items(plan_.canvas.items(), paint_items_);
    } catch (const std::invalid_argument& e) {
        app_log().warn("[Style] Preview stopped at a colour it cannot draw: {}", e.what());
    }
    update();
}

void StylePreviewCanvas::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    QPainter painter(this);
    paint_items(painter, paint_items_);
}

// Qt::Window makes this a top-level window of its own even when it has a parent.
StylePreviewWindow::StylePreviewWindow(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
    setFixedSize(320, 220);
    setStyleSheet("background: #1E1E1E;");
    label_ = new QLabel;
    QFont font = label_->font();
    font.setPointSize(12);
    font.setBold(true);
    label_->setFont(font);
    label_->setStyleSheet("color: white;");
    canvas_ = new StylePreviewCanvas;
    // The layout reparents the label and the canvas to this window, which then owns and deletes
    // them.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 10, 20, 10);
    layout->addWidget(label_, 0, Qt::AlignHCenter);
    layout->addWidget(canvas_, 0, Qt::AlignHCenter);
}

void StylePreviewWindow::relabel(const QString& title, const QString& label) {
    setWindowTitle(title);
    label_->setText(label);
}

}  // namespace qvo
