#pragma once
// The overlay style tab's decisions about values, without widgets: which colours the overlay
// can draw, which mode a list text means, the defaults a reset restores.

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/config.h"

namespace qvo {

// "#" and six hexadecimal digits: anything else would stop the overlay's drawing.
bool is_hex_colour(std::string_view text);

// Whether a text of the mode list means merging: the merge text of any UI language, or a
// text holding one of its words (older stored values).
bool is_merge_mode_text(std::string_view text);

enum class StyleColour { background, text, border_normal, border_hover };

struct StyleColourField {
    StyleColour which;
    const char* key;             // configuration key
    const char* default_colour;  // also drawn while the field holds no drawable colour
    const char* label_key;       // catalogue key of its label
};

inline constexpr std::array<StyleColourField, 4> STYLE_COLOUR_FIELDS{{
    {StyleColour::background, "bg_color", "#191919", "lbl_style_bg_color"},
    {StyleColour::text, "font_color", "#FFFFFF", "lbl_style_font_color"},
    {StyleColour::border_normal, "border_normal", "#5D3FD3", "lbl_style_border_norm"},
    {StyleColour::border_hover, "border_hover", "#00BFFF", "lbl_style_border_hov"},
}};

// The field's name in the colour error message; languages without their own names use English.
std::string style_colour_name(StyleColour which, std::string_view ui_lang);

// What a style reset stores, in order.
const std::vector<std::pair<std::string, Json>>& style_reset_values();

}  // namespace qvo
