/*
 * Measures text with Qt, keeping each font's QFontMetricsF and each measured width. Both caches
 * sit behind one mutex: text_width and linespace take the lock before calling metrics_for, which
 * takes none itself.
 */
#include "overlay/fonts/qt_font_metrics.h"

#include <QString>

namespace qvo {
namespace {

constexpr std::size_t MAX_REMEMBERED_WIDTHS = 100000;

// The NUL keeps the family apart from the size digits; e.g. family A, size 12, bold, text hi gives
// A, NUL, 12b, hi.
std::string width_key(const FontSpec& font, std::string_view text) {
    std::string key = font.family;
    key += '\0';
    key += std::to_string(font.size);
    key += font.bold ? 'b' : 'n';
    key.append(text);
    return key;
}

}  // namespace

QFont QtFontMetrics::qfont(const FontSpec& font) {
    return QFont(QString::fromStdString(font.family), font.size, font.bold ? QFont::Bold : QFont::Normal);
}

const QFontMetricsF& QtFontMetrics::metrics_for(const FontSpec& font) const {
    auto key = std::make_tuple(font.family, font.size, font.bold);
    auto found = fonts_.find(key);
    // std::map entries do not move on insertion, and fonts_ only grows, so the returned reference
    // stays valid.
    if (found == fonts_.end()) found = fonts_.emplace(std::move(key), QFontMetricsF(qfont(font))).first;
    return found->second;
}

double QtFontMetrics::text_width(const FontSpec& font, std::string_view text) const {
    std::string key = width_key(font, text);
    std::lock_guard lock(mutex_);
    if (const auto found = widths_.find(key); found != widths_.end()) return found->second;
    const double width =
        metrics_for(font).horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    // At the bound the whole memo is cleared rather than one entry evicted, so measuring starts
    // over from empty.
    if (widths_.size() >= MAX_REMEMBERED_WIDTHS) widths_.clear();
    widths_.emplace(std::move(key), width);
    return width;
}

double QtFontMetrics::linespace(const FontSpec& font) const {
    std::lock_guard lock(mutex_);
    return metrics_for(font).lineSpacing();
}

}  // namespace qvo
