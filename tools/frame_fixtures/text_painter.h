#pragma once
// Text drawn as glyph outlines, so the ground-truth box is the exact extent of what was
// painted (outline included), whatever the font engine's metrics say.

#include <string>

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>

#include "frame_fixtures.h"

namespace qvo::fixtures::detail {

// QPainter text needs a QGuiApplication; test programs and tools have none, so one is made
// on first use (offscreen unless the caller chose a platform).
void ensure_gui_application();

enum class Face { Sans, SansBold, SerifBold };

// A Noto CJK font for the script. Throws std::runtime_error when the family is missing, as
// silent font fallback would draw boxes instead of characters.
QFont game_font(Script script, Face face, int pixel_size);

struct TextStyle {
    QFont font;
    QColor fill;
    QColor outline;             // drawn only when valid
    double outline_width = 0.0;  // thickness outside the glyphs
};

class StyledText {
public:
    StyledText(std::string text, TextStyle style);

    // Bounds of the ink relative to the pen origin (left end of the baseline).
    const QRectF& ink() const { return ink_; }

    // Paints with the pen origin at `origin`; the box is the ink rounded outwards to whole
    // pixels and clipped to the device.
    TextLine draw(QPainter& painter, QPointF origin, const std::string& role) const;
    // Same, placing the ink's top-left corner at `top_left`.
    TextLine draw_at(QPainter& painter, QPointF top_left, const std::string& role) const {
        return draw(painter, top_left - ink_.topLeft(), role);
    }

private:
    std::string text_;
    TextStyle style_;
    QPainterPath glyphs_;
    QPainterPath outline_;
    QRectF ink_;
};

}  // namespace qvo::fixtures::detail
