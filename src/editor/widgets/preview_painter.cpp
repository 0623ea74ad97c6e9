/*
 * Renders the preview into a new image in layers: background, the frame scaled by the geometry
 * with translucent edge bands, each block outlined in its style's colour with a numbered tab, then
 * the include and exclude zones as dashed outlines, so zones sit on top. PreviewGeometry maps
 * frame and zone coordinates to canvas pixels for every layer, and outline_pen is shared with the
 * window's drag rectangle.
 */
#include "editor/widgets/preview_painter.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>

#include <QFont>
#include <QPainter>

#include "records/zones.h"

namespace qvo {
namespace {

// Alpha 95 of 255 keeps the frame visible under the edge bands.
const QColor BAND(60, 20, 100, 95);
constexpr int TAB_HEIGHT = 15;
constexpr int BLOCK_TAB_WIDTH = 35;
constexpr int ZONE_TAB_WIDTH = 75;

QFont label_font() {
    QFont font(QStringLiteral("Arial"), 9);
    font.setBold(true);
    return font;
}

QRectF to_qrect(const CanvasRect& r) { return QRectF(r.x1, r.y1, r.width(), r.height()); }

void draw_frame(QPainter& painter, const Frame& frame, const PreviewGeometry& g, const Config& config) {
    // Only 8-bit three-channel frames are drawn; another type or an empty scaled size leaves just
    // the background.
    if (frame.type() != CV_8UC3 || g.scaled_width <= 0 || g.scaled_height <= 0) return;
    // Shares the frame's pixels; a new buffer is made only when the size differs, with area
    // interpolation for shrinking.
    cv::Mat scaled = frame;
    if (frame.cols != g.scaled_width || frame.rows != g.scaled_height)
        cv::resize(frame, scaled, cv::Size(g.scaled_width, g.scaled_height), 0, 0, cv::INTER_AREA);
    // Qt reads blue-green-red rows directly, so no converted copy is made.
    const QImage view(scaled.data, scaled.cols, scaled.rows, static_cast<qsizetype>(scaled.step),
                      QImage::Format_BGR888);
    painter.drawImage(g.dx, g.dy, view);
    // Bands come in scaled-frame pixels, so each is shifted by the frame's offset on the canvas.
    for (const PixelRect& band : edge_band_rects(GroupingParams::from_config(config), g.scaled_width, g.scaled_height))
        painter.fillRect(QRect(g.dx + band.x1, g.dy + band.y1, band.x2 - band.x1, band.y2 - band.y1), BAND);
}

// A filled tab on the outline's top-left corner with its text.
void draw_label(QPainter& painter, const CanvasRect& box, int tab_width, const QColor& colour,
                const QColor& text_colour, const QString& text) {
    // The tab fills the 15 pixels above the outline's top edge; the text starts 4 pixels in and 2
    // below the tab's top.
    painter.fillRect(QRectF(box.x1, box.y1 - TAB_HEIGHT, tab_width, TAB_HEIGHT), colour);
    painter.setPen(text_colour);
    painter.drawText(QRectF(box.x1 + 4, box.y1 - 13, 4 * tab_width, 4 * TAB_HEIGHT), Qt::AlignLeft | Qt::AlignTop,
                     text);
}

void draw_outline(QPainter& painter, const CanvasRect& box, const QColor& colour, int width, int dash = 0) {
    painter.setPen(outline_pen(colour, width, dash));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(to_qrect(box));
}

void draw_blocks(QPainter& painter, const PreviewState& state, const PreviewGeometry& g,
                 const PreviewConstraints& constraints) {
    for (const TranslationBlock& block : state.preview_blocks) {
        // Colour and width depend on the selection and on the merge and separate groups; colours
        // arrive as strings that QColor parses.
        const BlockOutlineStyle style = block_outline_style(block, state.selected_raw_signatures,
                                                            constraints.merges, constraints.separates);
        const QColor colour(QString::fromStdString(style.colour));
        const CanvasRect box = g.to_canvas(block.bbox);
        draw_outline(painter, box, colour, style.width);
        draw_label(painter, box, BLOCK_TAB_WIDTH, colour, QColor(QString::fromStdString(style.label_colour)),
                   QStringLiteral("B%1").arg(block.block_id));
    }
}

void draw_zones(QPainter& painter, const std::vector<Zone>& zones, const PreviewGeometry& g, const QColor& colour,
                const QColor& text_colour, const QString& name) {
    // Numbering restarts at 1 on each call, so include and exclude zones are counted separately.
    int number = 0;
    for (const Zone& zone : zones) {
        const CanvasRect box = g.zone_to_canvas(zone);
        draw_outline(painter, box, colour, 2, 4);
        draw_label(painter, box, ZONE_TAB_WIDTH, colour, text_colour, name + QString::number(++number));
    }
}

}  // namespace

QPen outline_pen(const QColor& colour, int width, int dash) {
    // With width 2 and dash 4 the pattern is {2, 2} in pen widths, which is 4 pixels on and 4 off.
    QPen pen(colour, width);
    pen.setJoinStyle(Qt::MiterJoin);
    // Qt measures dashes in pen widths.
    if (dash > 0) pen.setDashPattern({static_cast<qreal>(dash) / width, static_cast<qreal>(dash) / width});
    return pen;
}

QImage paint_preview(const PreviewState& state, const Config& config, PixelSize canvas,
                     const PreviewGeometry& geometry, const PreviewConstraints& constraints) {
    // At least 1 by 1, so a canvas not yet laid out still gives a valid image.
    QImage image(std::max(canvas.width, 1), std::max(canvas.height, 1), QImage::Format_RGB32);
    image.fill(kPreviewBackground);
    if (!state.has_frame()) return image;
    QPainter painter(&image);
    painter.setFont(label_font());
    draw_frame(painter, state.frame, geometry, config);
    draw_blocks(painter, state, geometry, constraints);
    // Zones are read from the configuration on every paint, so a newly added zone appears at the
    // next redraw.
    draw_zones(painter, read_zones(config, "include_zones"), geometry, QColor("#00FF00"), QColor("#000000"),
               QStringLiteral("허용구역 "));
    draw_zones(painter, read_zones(config, "exclude_zones"), geometry, QColor("#FF0000"), QColor("#FFFFFF"),
               QStringLiteral("금지구역 "));
    return image;
}

}  // namespace qvo
