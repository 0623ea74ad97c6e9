#pragma once
// Paints a toolkit-free drawing list with QPainter. Colours are checked while the list is
// converted, so a colour the toolkit does not know stops the drawing at that item, the
// way a canvas refuses it, instead of painting something arbitrary.

#include <vector>

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRect>
#include <QRegion>
#include <QString>

#include "overlay/model/canvas_items.h"

namespace qvo {

struct PaintItem {
    CanvasItem item;
    QColor fill;     // invalid: none
    QColor outline;  // invalid: none
    QFont font;
    QString text;
};

// Converts `items` in order; throws std::invalid_argument at the first unknown colour, after
// `out` has received the items before it.
void prepare_paint_items(const std::vector<CanvasItem>& items, std::vector<PaintItem>& out);

// `smooth_shapes` off keeps shape edges on whole pixels: without translucency a blended edge
// would show the colour key as a dark fringe.
void paint_items(QPainter& painter, const std::vector<PaintItem>& items, bool smooth_shapes = true);

// The pixels an item covers, for cutting the window down to what is drawn.
QRegion paint_region(const PaintItem& item);

// Pixels of exactly this colour are never shown.
inline constexpr const char* COLOUR_KEY = "#123456";

}  // namespace qvo
