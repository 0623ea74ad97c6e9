#pragma once
// Colour texts of the colour tools: "#" and six hexadecimal digits, and the comma-separated
// colour list of the OCR tab. Pure: no widgets, so the rules are table-tested.

#include <optional>
#include <string>
#include <string_view>

#include "core/hex_colour.h"

namespace qvo {

// The colour of exactly "#" and six hexadecimal digits (surrounding white space ignored);
// anything else, "#12345" or "#GGGGGG", is not a colour the overlay or the mask can use.
std::optional<Rgb> parse_hex_colour(std::string_view text);

// The list with `colour` (upper case) appended as ", " + colour, or the colour alone when
// the list is empty. A colour that cannot be drawn leaves the list as it is.
std::string with_colour_appended(std::string_view list, std::string_view colour);

// Where the picker starts for the list: its last non-empty entry when that is a colour,
// else white.
std::string list_start_colour(std::string_view list);

}  // namespace qvo
