#pragma once
// Drawing helpers shared by the overlay and the style preview.

#include <optional>
#include <string>
#include <vector>

#include "overlay/model/canvas_items.h"

namespace qvo {

// A rectangle with rounded corners, built from plain canvas pieces: the radius is limited
// to half the shorter side, and at 0 or less one plain rectangle is drawn. The fill is two
// rectangles and four corner circles, the outline four edge lines and four quarter arcs.
// Returns the first piece's id, or none when neither fill nor outline is given.
std::optional<int> draw_rounded_rectangle(CanvasItems& canvas, double x1, double y1, double x2, double y2,
                                          double radius, const std::string& fill = {},
                                          const std::string& outline = {}, double width = 1.0,
                                          const std::vector<std::string>& tags = {});

}  // namespace qvo
