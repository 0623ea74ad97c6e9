/*
 * Turns the model's drawing list into PaintItems whose colours, font and text are parsed once,
 * then paints them or reports the pixels each covers. prepare_paint_items does the conversion and
 * may throw; paint_items draws in list order, so later items cover earlier ones. paint_region
 * reads the same prepared font and text to give the region each item occupies, so both need items
 * that went through prepare_paint_items first.
 */
#include "ui/overlay/canvas_painter.h"

#include <cmath>
#include <stdexcept>

#include <QFontMetricsF>
#include <QPen>

#include "overlay/fonts/qt_font_metrics.h"

namespace qvo {
namespace {

QColor to_colour(const std::string& name) {
    // An empty name gives an invalid QColor, which the painters read as "none".
    if (name.empty()) return {};
    const QString text = QString::fromStdString(name);
    if (!QColor::isValidColorName(text)) throw std::invalid_argument("unknown color name \"" + name + "\"");
    // The colour key stands for "nothing here".
    if (text.compare(QLatin1String(COLOUR_KEY), Qt::CaseInsensitive) == 0) return QColor(Qt::transparent);
    return QColor::fromString(text);
}

QPen stroke(const PaintItem& p) {
    if (!p.outline.isValid()) return Qt::NoPen;
    QPen pen(p.outline, p.item.width);
    pen.setCapStyle(Qt::FlatCap);
    if (!p.item.dash.empty()) {
        QList<qreal> pattern;
        // QPen dash lengths count in pen widths while `dash` holds pixels, so each is divided by
        // the width: dash {4, 2} at width 2 becomes {2, 1}; the floor of 1 keeps a width of 0 or
        // below 1 from dividing by zero or stretching the dashes.
        for (int d : p.item.dash) pattern.append(d / std::max(1.0, p.item.width));
        pen.setDashPattern(pattern);
    }
    return pen;
}

// Any two opposite corners give the same box: (10, 10)-(0, 0) equals (0, 0)-(10, 10).
QRectF box(const CanvasItem& item) { return QRectF(QPointF(item.x1, item.y1), QPointF(item.x2, item.y2)).normalized(); }

}  // namespace

void prepare_paint_items(const std::vector<CanvasItem>& items, std::vector<PaintItem>& out) {
    // Cleared first, so after a throw `out` holds exactly the items before the bad one.
    out.clear();
    out.reserve(items.size());
    for (const CanvasItem& item : items) {
        PaintItem p{item, to_colour(item.fill), to_colour(item.outline), {}, {}};
        if (item.kind == CanvasItemKind::Text) {
            p.font = QtFontMetrics::qfont(item.font);
            p.text = QString::fromStdString(item.text);
        }
        out.push_back(std::move(p));
    }
}

void paint_items(QPainter& painter, const std::vector<PaintItem>& items, bool smooth_shapes) {
    // Only shape edges follow `smooth_shapes`; text stays antialiased either way.
    painter.setRenderHint(QPainter::Antialiasing, smooth_shapes);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (const PaintItem& p : items) {
        const CanvasItem& item = p.item;
        switch (item.kind) {
        case CanvasItemKind::Rectangle:
        case CanvasItemKind::Oval:
            painter.setPen(stroke(p));
            painter.setBrush(p.fill.isValid() ? QBrush(p.fill) : Qt::NoBrush);
            if (item.kind == CanvasItemKind::Rectangle) painter.drawRect(box(item));
            else painter.drawEllipse(box(item));
            break;
        case CanvasItemKind::Line:
            painter.setPen(stroke(p));
            painter.drawLine(QPointF(item.x1, item.y1), QPointF(item.x2, item.y2));
            break;
        case CanvasItemKind::Arc:
            painter.setPen(stroke(p));
            // QPainter takes arc angles in sixteenths of a degree, so start 90 and extent 45
            // become 1440 and 720.
            painter.drawArc(box(item), static_cast<int>(std::lround(item.start * 16)),
                            static_cast<int>(std::lround(item.extent * 16)));
            break;
        case CanvasItemKind::Text: {
            // Text is drawn in the fill colour; without one it is drawn in transparent.
            painter.setPen(p.fill.isValid() ? p.fill : QColor(Qt::transparent));
            painter.setFont(p.font);
            const QFontMetricsF metrics(p.font);
            // drawText places the baseline, while y1 is the text's top, hence the ascent; a
            // centred anchor then moves back half the width and half the height so (x1, y1) is the
            // middle.
            QPointF baseline(item.x1, item.y1 + metrics.ascent());
            if (item.anchor == TextAnchor::Center)
                baseline -= QPointF(metrics.horizontalAdvance(p.text) / 2, metrics.height() / 2);
            painter.drawText(baseline, p.text);
            break;
        }
        }
    }
}

QRegion paint_region(const PaintItem& p) {
    const CanvasItem& item = p.item;
    switch (item.kind) {
    case CanvasItemKind::Rectangle:
    case CanvasItemKind::Oval: {
        // An outline straddles the shape's edge, so half its width, rounded up, is added on every
        // side: width 3 pads 2 pixels.
        const double pad = p.outline.isValid() ? std::ceil(item.width / 2.0) : 0.0;
        const QRect area = box(item).adjusted(-pad, -pad, pad, pad).toRect();
        return item.kind == CanvasItemKind::Oval ? QRegion(area, QRegion::Ellipse) : QRegion(area);
    }
    case CanvasItemKind::Text: {
        const QFontMetricsF metrics(p.font);
        QRectF area(item.x1, item.y1, metrics.horizontalAdvance(p.text), metrics.height());
        if (item.anchor == TextAnchor::Center) area.translate(-area.width() / 2, -area.height() / 2);
        return QRegion(area.toAlignedRect());
    }
    case CanvasItemKind::Line:
    case CanvasItemKind::Arc:
        break;
    }
    // Lines and arcs take the box of their two points padded by half the width; for an arc that
    // box is the whole ellipse, and a diagonal line covers its whole rectangle.
    const double pad = std::ceil(item.width / 2.0);
    return QRegion(box(item).adjusted(-pad, -pad, pad, pad).toAlignedRect());
}

}  // namespace qvo
