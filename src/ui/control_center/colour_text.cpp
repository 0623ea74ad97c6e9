/*
 * Checks and edits colour texts. Parsing trims the text before the hex check, appending adds a
 * valid colour in upper case, and the start colour comes from a list's last non-empty entry.
 */
#include "ui/control_center/colour_text.h"

#include <algorithm>
#include <cstdio>

#include "core/ascii.h"
#include "core/unicode_text.h"

namespace qvo {

namespace {

constexpr std::string_view kWhite = "#FFFFFF";

}  // namespace

std::optional<Rgb> parse_hex_colour(std::string_view text) { return hex_rgb(trimmed(text)); }

std::string with_colour_appended(std::string_view list, std::string_view colour) {
    const std::string current = trimmed(list);
    if (!parse_hex_colour(colour)) return current;
    const std::string added = ascii_upper(trimmed(colour));
    return current.empty() ? added : current + ", " + added;
}

std::string list_start_colour(std::string_view list) {
    std::string last;
    std::size_t start = 0;
    // `<=` lets the loop visit the piece after the final comma. For "#FF0000, , " the pieces are
    // "#FF0000", " " and " ", so last stays "#FF0000". An empty list yields one empty entry, so
    // the result is white.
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
