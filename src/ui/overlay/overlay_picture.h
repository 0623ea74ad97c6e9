#pragma once
// The overlay's drawing as a picture: the same redraw plan and painter as the overlay window,
// onto an image instead of a window, so a screenshot can show what the overlay would draw on
// it. Needs a QGuiApplication (fonts); no window is created.

#include <vector>

#include <QImage>

#include "overlay/model/active_item.h"
#include "overlay/model/font_metrics.h"
#include "overlay/model/redraw_plan.h"

namespace qvo {

class Config;

// What one overlay redraw reads from the configuration, in the font family really installed.
RedrawSettings overlay_redraw_settings(const Config& config);

// Paints the boxes of `items` over `picture` (a canvas of the picture's size), as the overlay
// shows them outside interactive mode. Throws std::invalid_argument for a colour the
// painter does not know, after painting the items before it.
void paint_overlay_over(QImage& picture, const Config& config, const std::vector<ActiveItem>& items,
                        const FontMetrics& metrics);

}  // namespace qvo
