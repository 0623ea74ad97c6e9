/*
 * Supports mouse and keyboard interaction with the drawn VisualItems. It hit-tests a point,
 * compares and checks hover state by block ids, turns a drag into a rubber band, and collects the
 * line signatures that band touches. It also sizes and draws a tooltip of the source text. Every
 * hit test skips items without a rendered_bbox. tooltip_box measures through the FontMetrics it is
 * given, and draw_tooltip turns that box into tagged canvas items.
 */
#include "overlay/model/interaction.h"

#include <algorithm>
#include <cmath>

#include "core/ascii.h"
#include "ocr/box_signature.h"

namespace qvo {

namespace {

constexpr double MIN_RUBBER_BAND = 5.0;
constexpr double TOOLTIP_MARGIN = 10.0;

// Edges are inclusive, so a point on the border counts as inside.
bool holds(const BoxF& box, double x, double y) { return box[0] <= x && x <= box[2] && box[1] <= y && y <= box[3]; }

// Also inclusive: boxes that share only an edge or a corner count as touching.
bool touches(const BoxF& a, const BoxF& b) {
    return std::max(a[0], b[0]) <= std::min(a[2], b[2]) && std::max(a[1], b[1]) <= std::min(a[3], b[3]);
}

// Always returns at least one line: empty text gives one empty string, and a trailing newline
// gives a final empty line.
std::vector<std::string> split_lines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        lines.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return lines;
        start = end + 1;
    }
}

}  // namespace

std::optional<std::size_t> visual_item_at(const std::vector<VisualItem>& items, double x, double y) {
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].rendered_bbox && holds(*items[i].rendered_bbox, x, y)) return i;
    return std::nullopt;
}

bool same_hover(const std::optional<std::vector<int>>& before, const VisualItem* now) {
    // Two absent hovers count as the same; one absent and one present count as different.
    if (!before || !now) return !before && !now;
    return *before == now->block_ids;
}

// True when any drawn item shares at least one block id with the hovered set, not only when the
// exact same group is drawn.
bool hover_still_drawn(const std::vector<VisualItem>& items, const std::optional<std::vector<int>>& hovered) {
    if (!hovered) return false;
    return std::any_of(items.begin(), items.end(), [&](const VisualItem& item) {
        return item.rendered_bbox && std::any_of(item.block_ids.begin(), item.block_ids.end(), [&](int id) {
                   return std::find(hovered->begin(), hovered->end(), id) != hovered->end();
               });
    });
}

std::optional<BoxF> rubber_band_box(double x1, double y1, double x2, double y2) {
    const BoxF band{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    // A drag shorter than 5 pixels on either side, e.g. a click with slight jitter, makes no band.
    if (band[2] - band[0] < MIN_RUBBER_BAND || band[3] - band[1] < MIN_RUBBER_BAND) return std::nullopt;
    return band;
}

std::vector<std::string> line_signatures(const VisualItem& item) {
    std::vector<std::string> signatures;
    // Collects one signature per OCR line of each member, so a band over a merged item gathers all
    // of its lines; repeats across items are kept.
    for (const ActiveItem& member : item.original_items)
        for (const OcrItem& line : member.items) signatures.push_back(get_box_signature(line));
    return signatures;
}

std::vector<std::string> rubber_band_signatures(const std::vector<VisualItem>& items, const BoxF& band) {
    std::vector<std::string> signatures;
    for (const VisualItem& item : items) {
        if (!item.rendered_bbox || !touches(*item.rendered_bbox, band)) continue;
        const std::vector<std::string> lines = line_signatures(item);
        signatures.insert(signatures.end(), lines.begin(), lines.end());
    }
    return signatures;
}

std::string source_text_of(const VisualItem& item) {
    std::string text;
    for (const ActiveItem& member : item.original_items) {
        // Members are joined with newlines, which tooltip_box later splits back into one line
        // each.
        if (!text.empty()) text += '\n';
        text += member.source_text;
    }
    return text;
}

TooltipBox tooltip_box(std::string_view text, double x, double y, const std::string& font_family,
                       const FontMetrics& metrics) {
    TooltipBox box;
    box.font = FontSpec{font_family, 11, true};
    box.lines = split_lines(text);
    double widest = 0;
    for (const std::string& line : box.lines) widest = std::max(widest, metrics.text_width(box.font, line));
    // 12 pixels of slack, matching the text's left offset of 6 in draw_tooltip on each side.
    box.width = widest + 12;
    box.line_height = metrics.linespace(box.font);
    // e.g. 3 lines at a linespace of 15 give 53 pixels: 45 of text plus 4 above and 4 below.
    box.height = static_cast<double>(box.lines.size()) * box.line_height + 8;
    // Centred on x and placed above y, but kept at least 10 pixels from the left and top edges;
    // nothing limits the right or bottom edge.
    box.left = std::max(TOOLTIP_MARGIN, x - std::floor(box.width / 2));
    box.top = std::max(TOOLTIP_MARGIN, y - box.height - TOOLTIP_MARGIN);
    return box;
}

void draw_tooltip(CanvasItems& canvas, const TooltipBox& box) {
    canvas.add_rectangle(box.left, box.top, box.left + box.width, box.top + box.height, "#111111", "#FFD700", 1.0,
                         {TOOLTIP_TAG});
    // One text per line: a canvas text is a single line.
    for (std::size_t i = 0; i < box.lines.size(); ++i)
        canvas.add_text(box.left + 6, box.top + 4 + static_cast<double>(i) * box.line_height, box.lines[i], box.font,
                        "#FFD700", {TOOLTIP_TAG});
}

std::string interactive_key_name(std::string_view configured) {
    const std::string name = ascii_lower(configured);
    // Other names pass through lowercased, e.g. Shift becomes shift.
    if (name == "control") return "ctrl";
    if (name == "menu") return "alt";
    return name;
}

}  // namespace qvo
