#pragma once
// The one window translations appear in: borderless, above everything, over the target
// window (or the primary screen), transparent except where a box is drawn, click-through
// unless interactive, and never part of our own captures.
//
// What to draw is decided by the overlay model and the redraw plan; this widget places
// itself, paints the plan and runs its two timers. While the interactive key is held it
// takes the mouse (hover, rubber-band merge, right-click unmerge); in zone mode it becomes a
// dim veil on which zones are drawn and erased. The gesture logic lives in
// overlay/model/interaction.h and records/zones.h. GUI thread only.

#include <functional>
#include <optional>
#include <vector>

#include <QImage>
#include <QTimer>
#include <QWidget>

#include "overlay/fonts/qt_font_metrics.h"
#include "overlay/model/overlay_model.h"
#include "overlay/model/redraw_plan.h"
#include "records/stages.h"
#include "platform/native_window.h"
#include "ui/overlay/canvas_painter.h"
#include "control/overlay_host.h"

namespace qvo {

class AboveKeeper;
class Config;

class OverlayWindow final : public QWidget, public OverlayStage {
public:
    OverlayWindow(Config& config, OverlayModel& model, QWidget* parent = nullptr);

    // OverlayStage
    void show_window(const std::optional<CaptureRect>& bbox) override;
    void render_translations(const std::vector<TranslationBlock>& blocks, const TranslationMap& translations) override;
    void redraw_active_items() override;
    double last_draw_time() const override { return last_draw_time_; }
    void set_last_draw_time(double seconds) override { last_draw_time_ = seconds; }
    bool window_exists() const override { return true; }

    // Withdraws the window; items and drawing stay for the next show.
    void hide_window();
    // Where the window is, in picture pixels (the screen's own pixels), as last placed.
    CaptureRect picture_geometry() const { return picture_geometry_; }
    void set_picture_geometry(const CaptureRect& rect);
    void clear_active_items();
    void clear_canvas(bool reset_hover = true);

    void enable_interactive_mode();
    void disable_interactive_mode();
    bool interactive_mode() const { return interactive_mode_; }
    // Asked every 50 ms: is the key that makes the overlay interactive held? Gets the key's
    // name (lower case, "ctrl"/"alt"/"shift" for the modifiers).
    void set_interactive_key_test(std::function<bool(const std::string&)> test) {
        interactive_key_pressed_ = std::move(test);
    }
    // Without a host the gestures change nothing beyond the overlay itself.
    void set_host(OverlayHost* host) { host_ = host; }
    void check_keys();

    // Zone editing. update_zone_mode enters or leaves the veil after `zone_mode` changed.
    void update_zone_mode();
    void change_zone_draw_mode(const std::string& mode);
    void clear_zones_from_overlay();
    void on_escape_pressed();
    // `x`, `y` as fractions of the canvas.
    void remove_zone_at(double x, double y);
    bool veiled() const { return veiled_; }

    // Pointer handlers, canvas coordinates.
    void on_button_press(QPointF point);
    void on_drag_motion(QPointF point);
    void on_button_release(QPointF point);
    void on_right_click(QPointF point);
    void on_mouse_move(QPointF point);
    const VisualItem* get_block_under_mouse(QPointF point) const;
    void show_tooltip(const std::string& text, QPointF point);
    void hide_tooltip();

    OverlayModel& model() { return model_; }
    const std::vector<VisualItem>& visual_items() const { return visual_items_; }
    const CanvasItems& canvas() const { return canvas_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Gesture {
        bool zone = false;  // otherwise a merge rubber band
        QPointF start;
        QPointF current;
        int temp_id = 0;  // the dashed rectangle on the canvas, 0: none
    };

    // The tooltip shown, so that a redraw while the pointer rests (a cycle, the window
    // tracker) does not take it away.
    struct Tooltip {
        std::string text;
        QPointF point;
    };

    void on_window_mapped();
    void run_periodic_cleanup();
    void apply_pointer_style();
    // Without a compositing manager the window is cut to what it draws.
    void update_visible_region();
    void repaint_later();
    // The canvas changed in place (a hover, a tooltip, a drag): paint it again.
    void repaint_canvas();
    void draw_gesture();
    void set_hover_style(const std::optional<std::vector<int>>& block_ids, bool hovered);
    void finish_rubber_band(const QRectF& band);
    void finish_zone_drag(const QRectF& drag);
    // The canvas is in picture pixels: the boxes lie over the captured text whatever the
    // screen's scale, and the painter maps them to the window.
    QSizeF canvas_size() const;
    QPointF canvas_point(QPointF widget_point) const;
    std::string ui_lang() const;
    bool interactive_key_held() const;
    void enter_veil();
    void leave_veil();
    void show_for_zone_editing();
    void after_grouping_gesture(bool save);

    Config& config_;
    OverlayModel& model_;
    AboveKeeper* keeper_ = nullptr;  // a child: goes with the window
    QtFontMetrics metrics_;
    QTimer key_timer_;
    QTimer cleanup_timer_;
    bool translucent_ = false;
    bool region_stale_ = false;  // the visible region waits for the next paint
    bool interactive_mode_ = false;
    std::optional<std::vector<int>> hovered_block_ids_;
    std::vector<VisualItem> visual_items_;
    CanvasItems canvas_;
    std::vector<PaintItem> paint_items_;
    double last_draw_time_ = 0.0;
    std::function<bool(const std::string&)> interactive_key_pressed_;
    OverlayHost* host_ = nullptr;
    std::optional<Gesture> gesture_;
    std::optional<Tooltip> tooltip_;
    bool veiled_ = false;
    CaptureRect picture_geometry_;
    bool shown_for_zones_ = false;  // mapped by a zone setup alone
    QImage veil_backdrop_;  // what lay beneath, dimmed; only without a compositing manager
    platform::NativeWindowId focus_before_veil_ = 0;
};

}  // namespace qvo
