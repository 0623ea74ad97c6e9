#pragma once
// Picture pixels (the screen's own pixels, in which captures, OCR, tracking, zones and every
// record work) against a window's device-independent coordinates. Qt keeps each screen's
// top-left corner as the window system gives it and scales what lies inside the screen by
// that screen's device pixel ratio; these follow the same rule, so a rectangle converted
// here lands where Qt puts it.

#include <QPointF>
#include <QRect>

#include "records/records.h"

class QScreen;

namespace qvo {

struct ScreenScale {
    QPoint origin;  // the screen's top-left corner, the same in both
    double ratio = 1.0;

    QRect to_logical(const CaptureRect& picture) const;
    CaptureRect to_picture(const QRect& logical) const;
    // Within a window, the origin plays no part.
    QPointF to_picture(QPointF local) const { return local * ratio; }
};

// The scale of the screen that holds `picture`'s centre (the primary screen when none does).
ScreenScale screen_scale_at(const CaptureRect& picture);
// The scale of `screen`.
ScreenScale screen_scale_of(const QScreen& screen);

}  // namespace qvo
