/*
 * Builds and edits an ordered drawing list. Each add_* call fills a CanvasItem through shape,
 * which sets the kind, coordinates and tags, then sets the fields that kind uses. add then stamps
 * the next id and appends the item, so ids rise in insertion order and paint order is list order.
 * Removal and restyling pick items by id or tag. find and with_tag return pointers into the list,
 * which any later add or removal may invalidate.
 */
#include "overlay/model/canvas_items.h"

#include <algorithm>

namespace qvo {

bool CanvasItem::has_tag(std::string_view tag) const {
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

int CanvasItems::add(CanvasItem item) {
    // Ids start at 1 and are not reused after remove or clear, so a removed id finds nothing.
    item.id = next_id_++;
    items_.push_back(std::move(item));
    return items_.back().id;
}

namespace {

CanvasItem shape(CanvasItemKind kind, double x1, double y1, double x2, double y2, std::vector<std::string> tags) {
    CanvasItem item;
    item.kind = kind;
    item.x1 = x1;
    item.y1 = y1;
    item.x2 = x2;
    item.y2 = y2;
    item.tags = std::move(tags);
    return item;
}

}  // namespace

int CanvasItems::add_rectangle(double x1, double y1, double x2, double y2, std::string fill, std::string outline,
                               double width, std::vector<std::string> tags, std::vector<int> dash) {
    CanvasItem item = shape(CanvasItemKind::Rectangle, x1, y1, x2, y2, std::move(tags));
    item.fill = std::move(fill);
    item.outline = std::move(outline);
    item.width = width;
    item.dash = std::move(dash);
    return add(std::move(item));
}

int CanvasItems::add_oval(double x1, double y1, double x2, double y2, std::string fill, std::string outline,
                          double width, std::vector<std::string> tags) {
    CanvasItem item = shape(CanvasItemKind::Oval, x1, y1, x2, y2, std::move(tags));
    item.fill = std::move(fill);
    item.outline = std::move(outline);
    item.width = width;
    return add(std::move(item));
}

int CanvasItems::add_line(double x1, double y1, double x2, double y2, std::string colour, double width,
                          std::vector<std::string> tags) {
    CanvasItem item = shape(CanvasItemKind::Line, x1, y1, x2, y2, std::move(tags));
    // A line keeps its colour in outline, the stroke field, and leaves fill empty.
    item.outline = std::move(colour);
    item.width = width;
    return add(std::move(item));
}

int CanvasItems::add_arc(double x1, double y1, double x2, double y2, double start, double extent,
                         std::string colour, double width, std::vector<std::string> tags) {
    CanvasItem item = shape(CanvasItemKind::Arc, x1, y1, x2, y2, std::move(tags));
    item.outline = std::move(colour);
    item.width = width;
    item.start = start;
    item.extent = extent;
    return add(std::move(item));
}

int CanvasItems::add_text(double x, double y, std::string text, FontSpec font, std::string fill,
                          std::vector<std::string> tags, TextAnchor anchor) {
    // A text stores its anchor point in both corners, so x2 and y2 equal x1 and y1.
    CanvasItem item = shape(CanvasItemKind::Text, x, y, x, y, std::move(tags));
    item.fill = std::move(fill);
    item.text = std::move(text);
    item.font = std::move(font);
    item.anchor = anchor;
    return add(std::move(item));
}

void CanvasItems::remove(int id) {
    // Removes every item with that id; an unknown id changes nothing.
    std::erase_if(items_, [id](const CanvasItem& item) { return item.id == id; });
}

void CanvasItems::remove_tag(std::string_view tag) {
    std::erase_if(items_, [tag](const CanvasItem& item) { return item.has_tag(tag); });
}

void CanvasItems::clear() { items_.clear(); }

// Only outline and width change; fill, dash and the glyph colour of texts are left as they are.
void CanvasItems::set_stroke(std::string_view tag, const std::string& colour, double width) {
    for (auto& item : items_) {
        if (!item.has_tag(tag)) continue;
        item.outline = colour;
        item.width = width;
    }
}

const CanvasItem* CanvasItems::find(int id) const {
    const auto found = std::find_if(items_.begin(), items_.end(), [id](const CanvasItem& i) { return i.id == id; });
    // A linear search in list order; returns null when no item has the id.
    return found == items_.end() ? nullptr : &*found;
}

std::vector<const CanvasItem*> CanvasItems::with_tag(std::string_view tag) const {
    std::vector<const CanvasItem*> found;
    for (const auto& item : items_) {
        if (item.has_tag(tag)) found.push_back(&item);
    }
    return found;
}

}  // namespace qvo
