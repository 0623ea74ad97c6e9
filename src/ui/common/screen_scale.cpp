/*
 * Converts between picture pixels and logical coordinates by keeping the screen's origin fixed and
 * scaling only the offset from it by the device pixel ratio. screen_scale_at finds the screen by
 * testing the rectangle's centre against each screen's area measured in picture pixels.
 */
#include "ui/common/screen_scale.h"

#include <cmath>

#include <QGuiApplication>
#include <QScreen>

namespace qvo {
namespace {

int rounded(double value) { return static_cast<int>(std::lround(value)); }

// A screen's own pixels: its top-left corner as it is, its size scaled up.
QRect picture_area(const QScreen& screen) {
    const QRect logical = screen.geometry();
    const double ratio = screen.devicePixelRatio();
    return QRect(logical.topLeft(), QSize(rounded(logical.width() * ratio), rounded(logical.height() * ratio)));
}

}  // namespace

QRect ScreenScale::to_logical(const CaptureRect& picture) const {
    // Worked example: origin (1920, 0), ratio 2, picture x1 2120 gives 1920 + round(200 / 2) =
    // 2020; a width of 400 becomes 200.
    const int x = origin.x() + rounded((picture.x1 - origin.x()) / ratio);
    const int y = origin.y() + rounded((picture.y1 - origin.y()) / ratio);
    return QRect(x, y, rounded(picture.width() / ratio), rounded(picture.height() / ratio));
}

CaptureRect ScreenScale::to_picture(const QRect& logical) const {
    const int x1 = origin.x() + rounded((logical.x() - origin.x()) * ratio);
    const int y1 = origin.y() + rounded((logical.y() - origin.y()) * ratio);
    // x2 is x1 plus the scaled width, not the scaled right edge, so both corners share one
    // rounding: origin x 1920, ratio 1.5, logical x 1921 and width 3 give x1 = 1920 + round(1.5) =
    // 1922 and x2 = 1922 + round(4.5) = 1927.
    return {x1, y1, x1 + rounded(logical.width() * ratio), y1 + rounded(logical.height() * ratio)};
}

ScreenScale screen_scale_at(const CaptureRect& picture) {
    // Integer halving truncates; a centre outside every screen falls back to the primary screen,
    // or to ratio 1 at origin (0, 0) when there is none.
    const QPoint centre((picture.x1 + picture.x2) / 2, (picture.y1 + picture.y2) / 2);
    for (const QScreen* screen : QGuiApplication::screens())
        if (picture_area(*screen).contains(centre)) return screen_scale_of(*screen);
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? screen_scale_of(*primary) : ScreenScale{};
}

ScreenScale screen_scale_of(const QScreen& screen) { return {screen.geometry().topLeft(), screen.devicePixelRatio()}; }

}  // namespace qvo
