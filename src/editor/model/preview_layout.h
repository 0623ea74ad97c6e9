#pragma once
// Where the preview puts the frame on its canvas and how it marks blocks. The frame is
// shrunk to fit and centred, never enlarged, so small captures keep their real pixels. The
// mouse handlers map with the same numbers as the last redraw, which is why the scale is
// kept in the preview state rather than recomputed from a canvas that may have changed.

#include <array>
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "editor/model/block_signatures.h"
#include "ocr/grouping.h"
#include "records/records.h"
#include "records/zones.h"

namespace qvo {

struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};

struct CanvasPoint {
    double x = 0, y = 0;
};

// Edges belong to the rectangle.
struct CanvasRect {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool contains(CanvasPoint p) const { return x1 <= p.x && p.x <= x2 && y1 <= p.y && p.y <= y2; }
    bool touches(const CanvasRect& o) const { return x1 <= o.x2 && o.x1 <= x2 && y1 <= o.y2 && o.y1 <= y2; }
    double width() const { return x2 - x1; }
    double height() const { return y2 - y1; }
    bool operator==(const CanvasRect&) const = default;
};

// The smaller corner first.
CanvasRect rect_between(CanvasPoint a, CanvasPoint b);

struct PreviewGeometry {
    double scale = 1.0;
    int scaled_width = 0, scaled_height = 0;
    int dx = 0, dy = 0;

    CanvasPoint to_canvas(double x, double y) const { return {x * scale + dx, y * scale + dy}; }
    CanvasRect to_canvas(const std::array<double, 4>& bbox) const;
    // A zone's fractions of the frame on the canvas.
    CanvasRect zone_to_canvas(const Zone& zone) const;
    // A canvas point as fractions of the drawn frame, clamped to 0..1.
    CanvasPoint to_fraction(CanvasPoint p) const;
};

PixelSize frame_size(const Frame& frame);

// The canvas reports a tiny size until it is laid out: each side below 100 falls back to
// the window's, then to 640 x 360.
PixelSize effective_canvas_size(PixelSize canvas, PixelSize window);

// The redraw's geometry: the largest scale up to 1.0 at which the frame fits.
PreviewGeometry fit_frame(PixelSize canvas, PixelSize frame);
// The geometry of a scale chosen earlier, on the canvas as it is now.
PreviewGeometry geometry_at_scale(PixelSize canvas, PixelSize frame, double scale);

// The enabled edge bands in pixels of the scaled frame, in the order top, bottom, left, right.
std::vector<PixelRect> edge_band_rects(const GroupingParams& params, int scaled_width, int scaled_height);

struct BlockOutlineStyle {
    std::string colour;
    int width = 2;
    std::string label_colour;
    bool operator==(const BlockOutlineStyle&) const = default;
};

// Selection wins over separate groups, separate groups over merge groups, and those over
// the plain paragraph/single colours. A separate group marks a block through any one of its
// signatures; a merge group needs two, since one line alone merged nothing.
BlockOutlineStyle block_outline_style(const TranslationBlock& block, const std::set<std::string>& selected,
                                      const MergeGroups& merges, const SeparateGroups& separates);

// The first block whose box holds the point, edges included.
std::optional<std::size_t> block_at(const std::vector<TranslationBlock>& blocks, const PreviewGeometry& geometry,
                                    CanvasPoint point);

}  // namespace qvo
