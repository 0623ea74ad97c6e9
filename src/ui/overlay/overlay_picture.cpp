/*
 * Paints the overlay's boxes onto an image by building the same redraw plan the window uses and
 * passing it through the canvas painter.
 */
#include "ui/overlay/overlay_picture.h"

#include <QPainter>

#include "overlay/fonts/overlay_font.h"
#include "ui/overlay/canvas_painter.h"

namespace qvo {

RedrawSettings overlay_redraw_settings(const Config& config) {
    RedrawSettings settings = read_redraw_settings(config);
    // The configured family is replaced by the one actually installed, so text is fitted with
    // fonts that exist.
    settings.fit.font_family = resolve_overlay_font_family(config);
    return settings;
}

void paint_overlay_over(QImage& picture, const Config& config, const std::vector<ActiveItem>& items,
                        const FontMetrics& metrics) {
    // The canvas is the picture's size, not interactive, with no hovered block.
    const RedrawInput input{items, static_cast<double>(picture.width()), static_cast<double>(picture.height()), false,
                            std::nullopt};
    const RedrawPlan plan = build_redraw(input, overlay_redraw_settings(config), metrics);
    std::vector<PaintItem> paint;
    QPainter painter(&picture);
    try {
        prepare_paint_items(plan.canvas.items(), paint);
    } catch (...) {
        // After an unknown colour, the items converted before it are still painted before the
        // exception is passed on.
        paint_items(painter, paint);
        throw;
    }
    paint_items(painter, paint);
}

}  // namespace qvo
