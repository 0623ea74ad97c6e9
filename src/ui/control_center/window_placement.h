#pragma once
// Where a helper window of the control center opens. Pure (rectangles in, a position out),
// so the choice of side is table-tested.

#include <QPoint>
#include <QRect>
#include <QSize>

namespace qvo {

// The top-left corner for a window of `size` (its frame) next to `owner` (the control
// center's frame) on `screen`: right of it when the screen has room there, else left of
// it, else inside the owner's bottom-right corner, where its pages keep no controls. It
// never covers the settings the user is changing beside it.
QPoint place_beside(const QRect& owner, const QSize& size, const QRect& screen);

}  // namespace qvo
