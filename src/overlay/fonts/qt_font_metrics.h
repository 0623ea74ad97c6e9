#pragma once
// FontMetrics measured by Qt, for the overlay's layout. Needs a QGuiApplication; use it on
// the GUI thread.

#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include <QFontMetricsF>

#include "overlay/model/font_metrics.h"

namespace qvo {

class QtFontMetrics : public FontMetrics {
public:
    double text_width(const FontSpec& font, std::string_view text) const override;
    double linespace(const FontSpec& font) const override;

    // The Qt font of a spec, as the painter draws it: family, size in points, normal or bold.
    static QFont qfont(const FontSpec& font);

private:
    const QFontMetricsF& metrics_for(const FontSpec& font) const;

    mutable std::mutex mutex_;
    // A redraw measures the same few fonts thousands of times, and the window tracker asks
    // for the same redraw up to every 30 ms: fonts and measured widths are kept. The width
    // memo is emptied when it grows past a bound, so changing texts cannot grow it forever.
    mutable std::map<std::tuple<std::string, int, bool>, QFontMetricsF> fonts_;
    mutable std::unordered_map<std::string, double> widths_;
};

}  // namespace qvo
