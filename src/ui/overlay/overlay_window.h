#pragma once
// The one window translations appear in: borderless, above everything, over the target
// window (or the primary screen), transparent except where a box is drawn, click-through
// unless interactive, and never part of our own captures.
//
// What to draw is decided by the overlay model and the redraw plan; this widget only
// places itself, paints the plan and runs its two timers. GUI thread only.

#include <functional>
#include <optional>
#include <vector>

#include <QTimer>
#include <QWidget>

#include "overlay/fonts/qt_font_metrics.h"
#include "overlay/model/overlay_model.h"
#include "overlay/model/redraw_plan.h"
#include "pipeline/stages.h"
#include "ui/overlay/canvas_painter.h"

namespace qvo {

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
    void clear_active_items();
    void clear_canvas(bool reset_hover = true);

    void enable_interactive_mode();
    void disable_interactive_mode();
    bool interactive_mode() const { return interactive_mode_; }
    // Enters or leaves the zone editing veil after `zone_mode` changed.
    void update_zone_mode();
    // Asked every 50 ms: is the key that makes the overlay interactive held?
    void set_interactive_key_test(std::function<bool()> test) { interactive_key_pressed_ = std::move(test); }

    OverlayModel& model() { return model_; }
    const std::vector<VisualItem>& visual_items() const { return visual_items_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void on_window_mapped();
    void check_keys();
    void run_periodic_cleanup();
    void apply_pointer_style();
    // Without a compositing manager the window is cut to what it draws.
    void update_visible_region();
    void repaint_later();

    Config& config_;
    OverlayModel& model_;
    QtFontMetrics metrics_;
    QTimer key_timer_;
    QTimer cleanup_timer_;
    bool translucent_ = false;
    bool region_stale_ = false;  // the visible region waits for the next paint
    bool interactive_mode_ = false;
    std::optional<std::vector<int>> hovered_block_ids_;
    std::vector<VisualItem> visual_items_;
    std::vector<PaintItem> paint_items_;
    double last_draw_time_ = 0.0;
    std::function<bool()> interactive_key_pressed_;
};

}  // namespace qvo
