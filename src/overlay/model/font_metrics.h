#pragma once
// Text measuring for the layout. The layout never touches a GUI toolkit itself: the overlay
// passes the toolkit's metrics in, tests pass a fixed-width fake.

#include <string>
#include <string_view>

namespace qvo {

// A font as the overlay creates it: a family and a size in points, normal weight unless bold.
struct FontSpec {
    std::string family;
    int size = 0;
    bool bold = false;

    bool operator==(const FontSpec&) const = default;
};

class FontMetrics {
public:
    virtual ~FontMetrics() = default;
    // Width in pixels of `text` (UTF-8) drawn in `font`.
    virtual double text_width(const FontSpec& font, std::string_view text) const = 0;
    // Vertical distance in pixels between two lines of `font`.
    virtual double linespace(const FontSpec& font) const = 0;
};

}  // namespace qvo
