#pragma once
// Wrapping and sizing of one translation so it fits over the box of its source text.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "overlay/model/box_geometry.h"
#include "overlay/model/font_metrics.h"

namespace qvo {

// Greedy wrapping by character (Latin words break too): each text line is trimmed, empty
// ones dropped; a character wider than `max_width` stands alone. Never empty: without any
// line the whole text is the only one.
std::vector<std::string> wrap_text(std::string_view text, const FontSpec& font, double max_width,
                                   const FontMetrics& metrics);

// The layout policy and the canvas, fixed for one redraw.
struct FitSettings {
    std::string font_family;
    int font_size = 14;       // largest (starting) size
    int min_font_size = 6;    // configured; the layout never goes below 8 either way
    double min_wrap_width = 40.0;
    // The canvas the box must stay inside; the caller falls back to the window's size while
    // the canvas reports less than 100 pixels. No clamping at 10 pixels or less.
    double canvas_width = 0.0;
    double canvas_height = 0.0;
};

struct FitResult {
    BoxF box{};
    FontSpec font;
    std::vector<std::string> lines;
    double line_height = 0.0;
};

// Sizes `text` to the source box `source`: with `target_size` one layout at that size,
// otherwise the largest size from font_size down that fits (the minimum size when none
// does, and also when font_size is already below it). The box keeps the source's centre
// and is moved inside the canvas.
FitResult layout_fit_content(std::string_view text, const BoxF& source, std::optional<int> target_size,
                             const FitSettings& settings, const FontMetrics& metrics);

// A translation still being written: it takes the box the finished text most likely will
// (the source text's own fit) and keeps it while it grows, showing the lines that box holds,
// so nothing moves or changes size until the text is complete.
FitResult layout_streaming(std::string_view text, std::string_view source_text, const BoxF& source,
                           const FitSettings& settings, const FontMetrics& metrics);

}  // namespace qvo
