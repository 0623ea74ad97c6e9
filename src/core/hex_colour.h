#pragma once
// Colours as the settings write them: "#" and six hexadecimal digits, either case. The one
// reader of that notation for the overlay's style, the colour tools and the OCR text mask.

#include <optional>
#include <string>
#include <string_view>

namespace qvo {

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// The colour `text` is exactly: no white space, no sign, no other length.
std::optional<Rgb> hex_rgb(std::string_view text);

// "#RRGGBB" in upper case; each channel is clamped to 0..255.
std::string hex_colour(Rgb colour);

}  // namespace qvo
