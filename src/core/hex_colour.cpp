/*
 * Parses and formats "#RRGGBB" colours: reading checks the exact shape first, then converts each
 * two-digit channel with from_chars; writing clamps each channel and prints upper-case hex.
 */
#include "core/hex_colour.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

namespace qvo {
namespace {

std::optional<int> hex_pair(std::string_view digits) {
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    // The whole slice must be consumed, so a pair never converts only in part.
    if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<Rgb> hex_rgb(std::string_view text) {
    if (text.size() != 7 || text.front() != '#') return std::nullopt;
    // from_chars would take a sign; a colour has none.
    if (!std::all_of(text.begin() + 1, text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; }))
        return std::nullopt;
    const auto r = hex_pair(text.substr(1, 2));
    const auto g = hex_pair(text.substr(3, 2));
    const auto b = hex_pair(text.substr(5, 2));
    if (!r || !g || !b) return std::nullopt;
    // For "#1a2B3c" this gives r 26, g 43, b 60.
    return Rgb{*r, *g, *b};
}

std::string hex_colour(Rgb colour) {
    const auto channel = [](int v) { return std::clamp(v, 0, 255); };
    char text[8];
    // Rgb{300, -5, 16} gives "#FF0010"; the buffer fits the seven characters and the terminator.
    std::snprintf(text, sizeof text, "#%02X%02X%02X", channel(colour.r), channel(colour.g), channel(colour.b));
    return text;
}

}  // namespace qvo
