/*
 * Sets up Qt for text drawing, picks Noto CJK fonts, and turns a string into filled glyph paths
 * whose bounds become the ground-truth box. StyledText builds the glyph path and any outline
 * stroke once, in its constructor, so ink() is known before drawing and callers lay text out from
 * it; draw then fills outline and glyphs at an origin and returns the box.
 */
#include "text_painter.h"

#include <cmath>
#include <stdexcept>

#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainterPathStroker>
#include <QPen>

namespace qvo::fixtures::detail {

void ensure_gui_application() {
    if (QCoreApplication::instance() == nullptr) {
        // The platform is read when QGuiApplication is constructed, so the variable has to be set
        // before it.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        // Qt keeps references to argc and argv for the application's lifetime, so they are static
        // like the application itself.
        static int argc = 1;
        static char name[] = "qvo_frame_fixtures";
        static char* argv[] = {name, nullptr};
        static QGuiApplication application(argc, argv);
    }
    // Runs even when an application already existed, rejecting a plain QCoreApplication, which
    // cannot draw text.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        throw std::logic_error("frame fixtures need a QGuiApplication, not a QCoreApplication");
}

QFont game_font(Script script, Face face, int pixel_size) {
    // Latin glyphs are the same in every regional variant, so English uses the JP one.
    const char* region = script == Script::Korean              ? "KR"
                         : script == Script::SimplifiedChinese ? "SC"
                                                               : "JP";
    const QString family = QString(face == Face::SerifBold ? "Noto Serif CJK %1" : "Noto Sans CJK %1")
                               .arg(QLatin1String(region));
    if (!QFontDatabase::hasFamily(family))
        throw std::runtime_error("font family '" + family.toStdString() +
                                 "' is not installed (Debian package fonts-noto-cjk)");
    QFont font(family);
    font.setPixelSize(pixel_size);
    // Only Sans is normal weight; SansBold and SerifBold are bold, so the serif family is only
    // used bold.
    font.setWeight(face == Face::Sans ? QFont::Normal : QFont::Bold);
    return font;
}

StyledText::StyledText(std::string text, TextStyle style)
    : text_(std::move(text)), style_(std::move(style)) {
    // Adding text at (0, 0) puts the baseline at y = 0, so ink_.top() is negative by the ascent of
    // the tallest glyph.
    glyphs_.addText(QPointF(0, 0), style_.font, QString::fromStdString(text_));
    glyphs_.setFillRule(Qt::WindingFill);  // how fonts define overlapping contours
    ink_ = glyphs_.boundingRect();
    if (style_.outline.isValid() && style_.outline_width > 0) {
        QPainterPathStroker stroker;
        // The stroke straddles the contours, so twice the width leaves outline_width outside the
        // glyphs: 2.5 px gives a 5 px stroke.
        stroker.setWidth(2 * style_.outline_width);
        stroker.setJoinStyle(Qt::RoundJoin);
        stroker.setCapStyle(Qt::RoundCap);
        outline_ = stroker.createStroke(glyphs_);
        ink_ = ink_.united(outline_.boundingRect());
    }
}

TextLine StyledText::draw(QPainter& painter, QPointF origin, const std::string& role) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(origin);
    // Outline first, then the fill on top of it, which covers the stroke's inner half.
    if (!outline_.isEmpty()) painter.fillPath(outline_, style_.outline);
    painter.fillPath(glyphs_, style_.fill);
    painter.restore();

    const QRectF ink = ink_.translated(origin);
    const QRect device(0, 0, painter.device()->width(), painter.device()->height());
    // Rounding outwards: ink from 12.3 to 80.2 gives x1 12 and an exclusive x2 of 81.
    TextLine line{text_, role, static_cast<int>(std::floor(ink.left())),
                  static_cast<int>(std::floor(ink.top())), static_cast<int>(std::ceil(ink.right())),
                  static_cast<int>(std::ceil(ink.bottom()))};
    line.x1 = std::max(line.x1, device.left());
    line.y1 = std::max(line.y1, device.top());
    // QRect's right() is width - 1, so + 1 caps x2 at the device width and keeps the bound
    // exclusive.
    line.x2 = std::min(line.x2, device.right() + 1);
    line.y2 = std::min(line.y2, device.bottom() + 1);
    return line;
}

}  // namespace qvo::fixtures::detail
