#pragma once
// Paints the grouping preview into a picture of the canvas's size: the frame shrunk and
// centred with its edge bands, each block outlined and numbered, then the zones above them.

#include <QColor>
#include <QImage>
#include <QPen>

#include "core/config.h"
#include "editor/model/preview_layout.h"
#include "editor/model/preview_state.h"
#include "editor/model/separate_groups.h"

namespace qvo {

// The manual constraints, only to colour the blocks they touch.
struct PreviewConstraints {
    const MergeGroups& merges;
    const SeparateGroups& separates;
};

// Behind the frame, in the picture and around it in the window.
inline const QColor kPreviewBackground{0x11, 0x11, 0x11};

// A square-cornered pen; `dash` > 0 makes it dashed, that many pixels on and as many off.
QPen outline_pen(const QColor& colour, int width, int dash = 0);

QImage paint_preview(const PreviewState& state, const Config& config, PixelSize canvas,
                     const PreviewGeometry& geometry, const PreviewConstraints& constraints);

}  // namespace qvo
