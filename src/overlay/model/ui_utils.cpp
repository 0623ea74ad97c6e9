/*
 * Draws a rounded rectangle from separate plain canvas items (rectangles, ovals, lines and arcs),
 * because the canvas is given no rounded shape of its own.
 */
#include "overlay/model/ui_utils.h"

#include <algorithm>
#include <cmath>

namespace qvo {

std::optional<int> draw_rounded_rectangle(CanvasItems& canvas, double x1, double y1, double x2, double y2,
                                          double radius, const std::string& fill, const std::string& outline,
                                          double width, const std::vector<std::string>& tags) {
    // Example: a 40 by 20 rectangle asked for radius 15 gets r = 10, so the left and right corners
    // meet halfway down the short sides.
    const double r = std::min(radius, std::min(std::abs(x2 - x1), std::abs(y2 - y1)) / 2.0);
    if (r <= 0.0) return canvas.add_rectangle(x1, y1, x2, y2, fill, outline, width, tags);

    // Each corner oval and arc spans a d by d square in its corner.
    const double d = 2.0 * r;
    std::optional<int> first;
    const auto keep = [&first](int id) {
        if (!first) first = id;
    };
    if (!fill.empty()) {
        // The fill pieces carry no outline, so only the outline pieces below draw the border.
        keep(canvas.add_rectangle(x1 + r, y1, x2 - r, y2, fill, {}, 1.0, tags));
        keep(canvas.add_rectangle(x1, y1 + r, x2, y2 - r, fill, {}, 1.0, tags));
        keep(canvas.add_oval(x1, y1, x1 + d, y1 + d, fill, {}, 1.0, tags));
        keep(canvas.add_oval(x2 - d, y1, x2, y1 + d, fill, {}, 1.0, tags));
        keep(canvas.add_oval(x1, y2 - d, x1 + d, y2, fill, {}, 1.0, tags));
        keep(canvas.add_oval(x2 - d, y2 - d, x2, y2, fill, {}, 1.0, tags));
    }
    if (!outline.empty()) {
        keep(canvas.add_line(x1 + r, y1, x2 - r, y1, outline, width, tags));
        keep(canvas.add_line(x1 + r, y2, x2 - r, y2, outline, width, tags));
        keep(canvas.add_line(x1, y1 + r, x1, y2 - r, outline, width, tags));
        keep(canvas.add_line(x2, y1 + r, x2, y2 - r, outline, width, tags));
        // Each arc spans 90 degrees from its start angle. The start picks the corner: 90 for
        // top-left, 0 for top-right, 180 for bottom-left, 270 for bottom-right.
        keep(canvas.add_arc(x1, y1, x1 + d, y1 + d, 90.0, 90.0, outline, width, tags));
        keep(canvas.add_arc(x2 - d, y1, x2, y1 + d, 0.0, 90.0, outline, width, tags));
        keep(canvas.add_arc(x1, y2 - d, x1 + d, y2, 180.0, 90.0, outline, width, tags));
        keep(canvas.add_arc(x2 - d, y2 - d, x2, y2, 270.0, 90.0, outline, width, tags));
    }
    // This is the first fill rectangle when a fill is given, otherwise the first edge line.
    return first;
}

}  // namespace qvo
