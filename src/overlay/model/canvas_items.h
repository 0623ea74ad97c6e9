#pragma once
// A toolkit-free drawing list: what the overlay (or the style preview) paints, item by item
// in order, each item carrying tags so groups of items can be restyled or removed together.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "overlay/model/font_metrics.h"

namespace qvo {

enum class CanvasItemKind { Rectangle, Oval, Line, Arc, Text };
enum class TextAnchor { TopLeft, Center };

struct CanvasItem {
    int id = 0;
    CanvasItemKind kind = CanvasItemKind::Rectangle;
    // Rectangle, oval and arc: the bounding box; line: its two end points; text: the
    // anchor point in x1, y1.
    double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
    std::string fill;     // interior, or the glyph colour of a text; empty: none
    std::string outline;  // stroke colour of rectangles, ovals, lines and arcs; empty: none
    double width = 1.0;   // stroke width
    std::vector<int> dash;  // drawn/skipped lengths; empty: solid
    double start = 0.0;     // arc: degrees counter-clockwise from three o'clock
    double extent = 0.0;    // arc: degrees counter-clockwise
    std::string text;
    FontSpec font;
    TextAnchor anchor = TextAnchor::TopLeft;
    std::vector<std::string> tags;

    bool has_tag(std::string_view tag) const;
};

class CanvasItems {
public:
    int add_rectangle(double x1, double y1, double x2, double y2, std::string fill, std::string outline,
                      double width = 1.0, std::vector<std::string> tags = {}, std::vector<int> dash = {});
    int add_oval(double x1, double y1, double x2, double y2, std::string fill, std::string outline,
                 double width = 1.0, std::vector<std::string> tags = {});
    int add_line(double x1, double y1, double x2, double y2, std::string colour, double width = 1.0,
                 std::vector<std::string> tags = {});
    // An open arc of the ellipse inside the box.
    int add_arc(double x1, double y1, double x2, double y2, double start, double extent, std::string colour,
                double width = 1.0, std::vector<std::string> tags = {});
    int add_text(double x, double y, std::string text, FontSpec font, std::string fill,
                 std::vector<std::string> tags = {}, TextAnchor anchor = TextAnchor::TopLeft);

    void remove(int id);
    void remove_tag(std::string_view tag);
    void clear();
    // Restyles the stroke of every item with `tag`.
    void set_stroke(std::string_view tag, const std::string& colour, double width);

    const std::vector<CanvasItem>& items() const { return items_; }
    const CanvasItem* find(int id) const;
    std::vector<const CanvasItem*> with_tag(std::string_view tag) const;

private:
    int add(CanvasItem item);

    std::vector<CanvasItem> items_;
    int next_id_ = 1;
};

}  // namespace qvo
