/*
 * Appends the zone editor's canvas items. Each include and exclude zone gets a dashed outline and
 * a filled, numbered tag above its top-left corner, and a centred banner with the current tool's
 * instructions comes after them. Zone coordinates are fractions of the canvas, scaled by
 * ZoneDisplay's canvas size. Zone items are tagged "zone" and banner items "zone_banner", so each
 * set can be found on the canvas as a whole. Labels and the banner come from the locale catalogue
 * in ui_lang.
 */
#include "overlay/model/zone_display.h"

#include <stdexcept>

#include "locale/locale_utils.h"
#include "locale/named_text.h"

namespace qvo {

namespace {

// One dash pattern for zone outlines, zone drags and the rubber band.
const std::vector<int> DASHES{4, 4};
constexpr double LABEL_WIDTH = 75, LABEL_HEIGHT = 15;
constexpr double BANNER_WIDTH = 650, BANNER_HEIGHT = 45, BANNER_TOP = 20;

struct ZoneStyle {
    const char* colour;
    const char* text_colour;
    const char* label_key;
};

std::string zone_label(const char* key, std::size_t number, const std::string& lang) {
    // The catalogue text's "count" placeholder receives the zone's number.
    const std::string text = tr(key, lang);
    try {
        return fill_named(text, {{"count", std::to_string(number)}});
    } catch (const std::runtime_error&) {
        return text;  // a translation with broken braces still labels the zone
    }
}

void draw_zones(CanvasItems& canvas, const std::vector<Zone>& zones, const ZoneStyle& style,
                const ZoneDisplay& display) {
    for (std::size_t i = 0; i < zones.size(); ++i) {
        const Zone& z = zones[i];
        // Example: rx1 = 0.25 on an 800-pixel-wide canvas puts the left edge at x = 200.
        const double left = z.rx1 * display.canvas_width, top = z.ry1 * display.canvas_height;
        canvas.add_rectangle(left, top, z.rx2 * display.canvas_width, z.ry2 * display.canvas_height, "", style.colour,
                             2.0, {"zone"}, DASHES);
        // The tag is 75 by 15 pixels and sits just above the zone's top edge, filled in the zone's
        // colour.
        canvas.add_rectangle(left, top - LABEL_HEIGHT, left + LABEL_WIDTH, top, style.colour, "", 1.0, {"zone"});
        // The text is inset 4 pixels from the tag's left edge and 13 pixels above the zone's top
        // edge.
        canvas.add_text(left + 4, top - 13, zone_label(style.label_key, i + 1, display.ui_lang),
                        FontSpec{"Arial", 9, true}, style.text_colour, {"zone"});
    }
}

}  // namespace

// Any mode other than the three zone tools gets the general instructions.
const char* zone_banner_key(ZoneMode mode) {
    switch (mode) {
    case ZoneMode::inclusion: return "overlay_banner_inst_inclusion";
    case ZoneMode::exclusion: return "overlay_banner_inst_exclusion";
    case ZoneMode::eraser: return "overlay_banner_inst_eraser";
    default: return "overlay_banner_inst_general";
    }
}

void draw_zone_display(CanvasItems& canvas, const ZoneDisplay& display) {
    // Include zones are drawn first, green with black label text, so red exclude zones lie on top
    // where they overlap. Each list is numbered from 1 on its own.
    draw_zones(canvas, display.include, {"#00FF00", "#000000", "overlay_inclusion_zone"}, display);
    draw_zones(canvas, display.exclude, {"#FF0000", "#FFFFFF", "overlay_exclusion_zone"}, display);
    // Centres the banner: a 1920-pixel canvas gives left = (1920 - 650) / 2 = 635.
    const double left = (display.canvas_width - BANNER_WIDTH) / 2;
    canvas.add_rectangle(left, BANNER_TOP, left + BANNER_WIDTH, BANNER_TOP + BANNER_HEIGHT, "#1E1E2E", "#00BFFF", 2.0,
                         {"zone_banner"});
    canvas.add_text(display.canvas_width / 2, BANNER_TOP + BANNER_HEIGHT / 2, tr(zone_banner_key(display.mode), display.ui_lang),
                    FontSpec{display.font_family, 11, true}, "#FFFFFF", {"zone_banner"}, TextAnchor::Center);
}

void draw_zone_drag(CanvasItems& canvas, ZoneMode mode, double x1, double y1, double x2, double y2,
                    std::vector<std::string> tags) {
    // Only inclusion draws green; every other mode draws the red of exclusion.
    canvas.add_rectangle(x1, y1, x2, y2, "", mode == ZoneMode::inclusion ? "#00FF00" : "#FF0000", 2.0, std::move(tags),
                         DASHES);
}

void draw_rubber_band(CanvasItems& canvas, double x1, double y1, double x2, double y2, std::vector<std::string> tags) {
    canvas.add_rectangle(x1, y1, x2, y2, "", "#FFD700", 2.0, std::move(tags), DASHES);
}

}  // namespace qvo
