#include "overlay/model/text_layout.h"

#include <algorithm>
#include <cmath>

#include "core/unicode_text.h"

namespace qvo {
namespace {

constexpr double MARGIN = 6.0;         // inner margin on every side
constexpr double LINE_GAP = 4.0;       // added to the font's line spacing
constexpr double GROWTH = 8.0;         // a box may exceed its source box by this much
constexpr double SMALLEST_FIT = 30.0;  // boxes up to this size always fit

// Byte offsets of the code points of `text`, plus its end.
std::vector<std::size_t> char_bounds(std::string_view text) {
    std::vector<std::size_t> bounds;
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
        if ((static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80) bounds.push_back(pos);
    }
    bounds.push_back(text.size());
    return bounds;
}

// Greedy by character: a line takes characters while the extended line still fits. The
// width of a growing line never shrinks, so the longest fitting prefix is found by
// galloping and bisecting instead of measuring after every character; the lines are the
// same, with a handful of measurements per line instead of one per character.
void wrap_part(std::string_view part, const FontSpec& font, double max_width, const FontMetrics& metrics,
               std::vector<std::string>& lines) {
    const std::vector<std::size_t> bounds = char_bounds(part);
    const std::size_t count = bounds.size() - 1;
    std::size_t first = 0;
    const auto prefix = [&](std::size_t chars) {
        return part.substr(bounds[first], bounds[first + chars] - bounds[first]);
    };
    const auto fits = [&](std::size_t chars) { return metrics.text_width(font, prefix(chars)) <= max_width; };
    while (first < count) {
        const std::size_t left = count - first;
        // One character always opens a line, fitting or not.
        std::size_t good = 1, bad = left + 1;
        for (std::size_t probe = 2; probe <= left; probe *= 2) {
            if (!fits(probe)) {
                bad = probe;
                break;
            }
            good = probe;
        }
        if (bad == left + 1 && good < left) {
            if (fits(left)) good = left;
            else bad = left;
        }
        while (bad - good > 1) {
            const std::size_t mid = good + (bad - good) / 2;
            (fits(mid) ? good : bad) = mid;
        }
        lines.emplace_back(prefix(good));
        first += good;
    }
}

FitResult layout_at(std::string_view text, int size, double wrap_width, const FitSettings& settings,
                    const FontMetrics& metrics) {
    FitResult fit;
    fit.font = FontSpec{settings.font_family, size};
    fit.lines = wrap_text(text, fit.font, wrap_width, metrics);
    double text_width = 0.0;
    for (const auto& line : fit.lines) text_width = std::max(text_width, metrics.text_width(fit.font, line));
    fit.line_height = metrics.linespace(fit.font) + LINE_GAP;
    // Only the size is kept here; the box is placed once the size is chosen.
    fit.box = {0.0, 0.0, text_width + 2 * MARGIN, static_cast<double>(fit.lines.size()) * fit.line_height + 2 * MARGIN};
    return fit;
}

bool fits(const FitResult& fit, double w, double h) {
    return fit.box[2] <= std::max(w + GROWTH, SMALLEST_FIT) && fit.box[3] <= std::max(h + GROWTH, SMALLEST_FIT);
}

// One axis: moved in from the near edge first, then from the far edge, so a box larger
// than the canvas ends flush with the far edge.
void keep_inside(double& lo, double& hi, double extent) {
    if (lo < 0.0) {
        hi -= lo;
        lo = 0.0;
    }
    if (hi > extent) {
        lo -= hi - extent;
        hi = extent;
    }
}

}  // namespace

std::vector<std::string> wrap_text(std::string_view text, const FontSpec& font, double max_width,
                                   const FontMetrics& metrics) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string part = trimmed(text.substr(start, end - start));
        if (!part.empty()) wrap_part(part, font, max_width, metrics, lines);
        start = end + 1;
    }
    if (lines.empty()) lines.emplace_back(text);
    return lines;
}

FitResult layout_fit_content(std::string_view text, const BoxF& source, std::optional<int> target_size,
                             const FitSettings& settings, const FontMetrics& metrics) {
    const double w = source[2] - source[0];
    const double h = source[3] - source[1];
    const double wrap_width = std::max(settings.min_wrap_width, w);
    const int min_size = std::max(8, settings.min_font_size);

    FitResult fit;
    if (target_size) {
        fit = layout_at(text, *target_size, wrap_width, settings, metrics);
    } else {
        bool found = false;
        int tried = 0;
        for (int size = settings.font_size; size >= min_size && !found; --size) {
            fit = layout_at(text, size, wrap_width, settings, metrics);
            found = fits(fit, w, h);
            tried = size;
        }
        if (!found && tried != min_size) fit = layout_at(text, min_size, wrap_width, settings, metrics);
    }

    const double box_w = fit.box[2], box_h = fit.box[3];
    const double cx = (source[0] + source[2]) / 2.0, cy = (source[1] + source[3]) / 2.0;
    fit.box = {cx - box_w / 2.0, cy - box_h / 2.0, cx + box_w / 2.0, cy + box_h / 2.0};
    if (settings.canvas_width > 10.0 && settings.canvas_height > 10.0) {
        keep_inside(fit.box[0], fit.box[2], settings.canvas_width);
        keep_inside(fit.box[1], fit.box[3], settings.canvas_height);
    }
    return fit;
}

FitResult layout_streaming(std::string_view text, std::string_view source_text, const BoxF& source,
                           const FitSettings& settings, const FontMetrics& metrics) {
    const FitResult frame = layout_fit_content(source_text.empty() ? text : source_text, source, std::nullopt,
                                               settings, metrics);
    const double inner_width = std::max(1.0, frame.box[2] - frame.box[0] - 2 * MARGIN);
    FitResult fit = layout_at(text, frame.font.size, inner_width, settings, metrics);
    const double inner_height = frame.box[3] - frame.box[1] - 2 * MARGIN;
    const auto room = static_cast<std::size_t>(std::max(1.0, std::floor(inner_height / fit.line_height + 1e-6)));
    if (fit.lines.size() > room) fit.lines.resize(room);
    fit.box = frame.box;
    return fit;
}

}  // namespace qvo
