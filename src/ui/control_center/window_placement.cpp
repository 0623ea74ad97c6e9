/*
 * place_beside tries the right of the owner first, then its left, then a corner inside it, always
 * keeping a 10-pixel gap. For example, an owner at x 100 and 800 wide, with a 400-wide window on a
 * screen 1920 wide: right is 910, and 910 + 400 ≤ 1920, so the window opens at x 910.
 */
#include "ui/control_center/window_placement.h"

#include <algorithm>

namespace qvo {

namespace {

constexpr int kGap = 10;

int clamp_into(int start, int length, int low, int high) {
    // When the length exceeds the room, low wins, so the start stays on the screen.
    return std::max(low, std::min(start, high - length));
}

}  // namespace

QPoint place_beside(const QRect& owner, const QSize& size, const QRect& screen) {
    const int screen_right = screen.x() + screen.width();
    const int screen_bottom = screen.y() + screen.height();
    const int y = clamp_into(owner.y(), size.height(), screen.y(), screen_bottom);
    const int right = owner.x() + owner.width() + kGap;
    if (right + size.width() <= screen_right) return {right, y};
    const int left = owner.x() - kGap - size.width();
    if (left >= screen.x()) return {left, y};
    // The bottom-right corner inside the owner, or inside the screen when the owner reaches past
    // its edge.
    const int inside_x = std::min(owner.x() + owner.width(), screen_right) - kGap - size.width();
    const int inside_y = std::min(owner.y() + owner.height(), screen_bottom) - kGap - size.height();
    return {std::max(screen.x(), inside_x), std::max(screen.y(), inside_y)};
}

}  // namespace qvo
