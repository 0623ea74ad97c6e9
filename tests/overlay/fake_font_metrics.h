#pragma once
#include <string_view>

#include "overlay/model/font_metrics.h"

namespace qvo::test {

// An ASCII character is half the point size wide, any other character (code point) the
// full size, like CJK text; lines are size + 2 apart. Size 14: 7 and 14 pixels, spacing 16.
class FixedWidthMetrics : public FontMetrics {
public:
    double text_width(const FontSpec& font, std::string_view text) const override {
        double halves = 0;
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x80) halves += 1;
            else if ((byte & 0xC0) == 0xC0) halves += 2;  // lead byte of a wider character
        }
        return halves * font.size / 2.0;
    }
    double linespace(const FontSpec& font) const override { return font.size + 2.0; }
};

}  // namespace qvo::test
