#pragma once
// The style tab's sample box in a small always-on-top window of its own. The sample is one
// overlay item laid out and painted by the overlay's own redraw, so what it shows is what
// the overlay will draw with the same values.

#include <string>
#include <vector>

#include <QWidget>

#include "overlay/fonts/qt_font_metrics.h"
#include "overlay/model/redraw_plan.h"
#include "ui/overlay/canvas_painter.h"

class QLabel;

namespace qvo {

class StylePreviewCanvas : public QWidget {
public:
    static constexpr int WIDTH = 280;
    static constexpr int HEIGHT = 160;

    explicit StylePreviewCanvas(QWidget* parent = nullptr);

    // Draws `text` as the overlay would over a source box of most of the canvas, with its
    // normal border. A colour the painter refuses ends the drawing at that piece.
    void show_sample(const std::string& text, const RedrawSettings& settings);
    const RedrawPlan& plan() const { return plan_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QtFontMetrics metrics_;
    RedrawPlan plan_;
    std::vector<PaintItem> paint_items_;
};

class StylePreviewWindow : public QWidget {
public:
    explicit StylePreviewWindow(QWidget* parent = nullptr);

    void relabel(const QString& title, const QString& label);
    StylePreviewCanvas* canvas() const { return canvas_; }
    QLabel* label() const { return label_; }

private:
    QLabel* label_;
    StylePreviewCanvas* canvas_;
};

}  // namespace qvo
