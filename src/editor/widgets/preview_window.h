#pragma once
// The grouping preview window: shows one captured frame with its blocks, turns left-button
// gestures into selections or zones through editor/model, and hands everything that needs
// the application (regrouping with the constraints, undo, the context menu, saving) to its
// host. It owns no preview data, so closing it loses nothing; it deletes itself when closed,
// so the application keeps it in a QPointer and creates it anew on the next capture.

#include <optional>

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QTimer>
#include <QWidget>

#include "core/config.h"
#include "editor/model/preview_layout.h"
#include "editor/model/preview_state.h"
#include "ocr/grouping.h"
#include "editor/widgets/preview_painter.h"

namespace qvo {

class PreviewWindowHost {
public:
    virtual ~PreviewWindowHost() = default;
    // Regroups and repaints with the current constraints (PreviewWindow::draw_preview_layout).
    virtual void draw_preview_layout() = 0;
    virtual void action_undo() = 0;
    virtual void action_redo() = 0;
    virtual void show_ocr_context_menu(QPoint global_pos) = 0;
    // A zone was added to the configuration, which must now be saved.
    virtual void zone_added() = 0;
};

class PreviewCanvas;

class PreviewWindow : public QWidget {
public:
    PreviewWindow(PreviewState& state, Config& config, PreviewWindowHost& host, QWidget* parent = nullptr);

    // Regroups the kept OCR items and repaints; does nothing before the first capture.
    void draw_preview_layout(const PreviewConstraints& constraints, const GrammarPassHook& grammar_pass);

    QWidget* canvas() const;
    const QImage& canvas_image() const;
    // The canvas size the layout uses, with the fallbacks of a canvas not yet laid out.
    PixelSize canvas_size() const;

    static constexpr int RESIZE_DEBOUNCE_MS = 60;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void on_window_mapped();
    void on_drag_start(QPointF pos, bool modifier);
    void on_drag_motion(QPointF pos);
    void on_drag_end(QPointF pos, bool modifier);
    void on_right_click(QPoint global_pos);

    PreviewState& state_;
    Config& config_;
    PreviewWindowHost& host_;
    PreviewCanvas* canvas_;
    QTimer resize_timer_;
    std::optional<QPointF> drag_start_;
};

// The application's redraw: a closed window (null) or no capture yet does nothing.
void draw_preview_layout(PreviewWindow* window, const PreviewConstraints& constraints,
                         const GrammarPassHook& grammar_pass);

}  // namespace qvo
