#pragma once
// The zone editor's picture on the overlay: every zone outlined with its numbered label, and
// the banner that says what the mouse and the keys 1-4 and Escape do in the current tool.

#include <string>
#include <vector>

#include "overlay/model/canvas_items.h"
#include "records/zones.h"

namespace qvo {

struct ZoneDisplay {
    std::vector<Zone> include;
    std::vector<Zone> exclude;
    ZoneMode mode = ZoneMode::normal;
    std::string ui_lang;
    std::string font_family;  // the overlay's
    double canvas_width = 0, canvas_height = 0;
};

// The catalogue key of the banner text for a tool.
const char* zone_banner_key(ZoneMode mode);

// Appends the zones (include zones first, each list in order, numbered from 1) and the banner.
void draw_zone_display(CanvasItems& canvas, const ZoneDisplay& display);

// The dashed outline a zone drag shows while the button is held.
void draw_zone_drag(CanvasItems& canvas, ZoneMode mode, double x1, double y1, double x2, double y2,
                    std::vector<std::string> tags);

// The dashed rubber band of a merge drag.
void draw_rubber_band(CanvasItems& canvas, double x1, double y1, double x2, double y2, std::vector<std::string> tags);

}  // namespace qvo
