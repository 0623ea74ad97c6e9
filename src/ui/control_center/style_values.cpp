/*
 * Holds the style tab's value rules without widgets. Colour checks go through hex_rgb. Merge-mode
 * detection tries the catalogue texts first and then a list of words. Colour names come from a
 * fixed table per language, with English as the fallback. The reset values are one static list,
 * built on the first call.
 */
#include "ui/control_center/style_values.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "core/hex_colour.h"
#include "locale/locale_utils.h"

namespace qvo {

bool is_hex_colour(std::string_view text) { return hex_rgb(text).has_value(); }

bool is_merge_mode_text(std::string_view text) {
    for (const char* lang : {"ko", "en", "ja", "zh", "zh-tw", "th"}) {
        // An exact match against the translated merge text of each listed UI language.
        if (text == qvo::tr("overlap_mode_merge", lang)) return true;
    }
    for (std::string_view word : {"합치기", "Merge", "合体", "合并", "ผสาน"}) {
        // A substring match, so a longer text that only contains one of these words still counts
        // as merge.
        if (text.find(word) != std::string_view::npos) return true;
    }
    return false;
}

std::string style_colour_name(StyleColour which, std::string_view ui_lang) {
    using Names = std::array<const char*, 4>;
    static const std::map<std::string_view, Names> names = {
        {"ko", {"배경 상자", "번역 글씨", "일반 테두리", "호버 테두리"}},
        {"en", {"Background box", "Font", "Border normal", "Border hover"}},
        {"ja", {"背景ボックス", "翻訳テキスト", "通常枠線", "ホバー枠線"}},
        {"zh", {"背景框", "文字", "常规边框", "悬停边框"}},
        {"zh-tw", {"背景框", "文字", "一般邊框", "懸停邊框"}},
        {"th", {"กล่องพื้นหลัง", "ตัวอักษร", "ขอบปกติ", "ขอบเมื่อชี้"}},
    };
    const auto it = names.find(ui_lang);
    // An unknown language, such as "de", falls back to the English row. The enum's underlying
    // value indexes the four names, so the order of StyleColour must match the column order.
    return (it == names.end() ? names.at("en") : it->second)[static_cast<std::size_t>(which)];
}

const std::vector<std::pair<std::string, Json>>& style_reset_values() {
    // Built once and returned by reference. Its first four colours equal the defaults in
    // STYLE_COLOUR_FIELDS.
    static const std::vector<std::pair<std::string, Json>> values = {
        {"bg_color", "#191919"},
        {"font_color", "#FFFFFF"},
        {"border_normal", "#5D3FD3"},
        {"border_hover", "#00BFFF"},
        {"font_family", "Malgun Gothic"},
        {"font_size", 14},
        {"min_font_size", 6},
        {"retention_duration", 2.0},
        {"merge_overlapping_mode", "합치기"},
        {"use_text_shadow", false},
        {"use_text_stroke", false},
        {"box_corner_radius", 0},
        {"hide_bg_box", false},
        {"use_optical_flow", true},
        {"optical_flow_interval", 30},
        {"active_miss_limit", 2},
        // Not a stored default (missing reads as off), but a reset must bring back the plain
        // drawing, so it goes back off too.
        {"cover_source_text", false},
    };
    return values;
}

}  // namespace qvo
