#include "ui/control_center/colour_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

#include "core/ascii.h"
#include "core/unicode_text.h"

namespace qvo {

namespace {

constexpr std::string_view kWhite = "#FFFFFF";

std::optional<int> hex_pair(std::string_view digits) {
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<Rgb> parse_hex_colour(std::string_view text) {
    const std::string colour = trimmed(text);
    if (colour.size() != 7 || colour.front() != '#') return std::nullopt;
    const std::string_view digits(colour);
    // from_chars would take a sign; a colour has none.
    if (!std::all_of(digits.begin() + 1, digits.end(), [](unsigned char c) { return std::isxdigit(c) != 0; }))
        return std::nullopt;
    const auto r = hex_pair(digits.substr(1, 2));
    const auto g = hex_pair(digits.substr(3, 2));
    const auto b = hex_pair(digits.substr(5, 2));
    if (!r || !g || !b) return std::nullopt;
    return Rgb{*r, *g, *b};
}

std::string hex_colour(Rgb colour) {
    const auto channel = [](int v) { return std::clamp(v, 0, 255); };
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", channel(colour.r), channel(colour.g), channel(colour.b));
    return text;
}

std::string with_colour_appended(std::string_view list, std::string_view colour) {
    const std::string current = trimmed(list);
    if (!parse_hex_colour(colour)) return current;
    const std::string added = ascii_upper(trimmed(colour));
    return current.empty() ? added : current + ", " + added;
}

std::string list_start_colour(std::string_view list) {
    std::string last;
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t comma = std::min(list.find(',', start), list.size());
        std::string entry = trimmed(list.substr(start, comma - start));
        if (!entry.empty()) last = std::move(entry);
        start = comma + 1;
    }
    if (!parse_hex_colour(last)) return std::string(kWhite);
    return ascii_upper(last);
}

}  // namespace qvo
