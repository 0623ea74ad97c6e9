/*
 * Holds the tables that drive the OCR settings: each slider's configuration key, range, step and
 * whether it takes whole numbers, and each switch's catalogue key paired with its configuration
 * key. Helpers turn a slider position into the value that is stored and the text that is shown,
 * build the edge-exclusion keys, and gather the reset values from the built-in defaults.
 */
#include "ui/control_center/ocr_sliders.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>

#include "core/defaults.h"

namespace qvo {

namespace {

// Fixed-point text of `value`; adding 0.0 turns a negative zero into a plain one.
std::string fixed(double value, int decimals) {
    std::ostringstream out;
    // trunc(-0.4) is -0.0, which would print as "-0"; adding 0.0 gives +0.0, which prints as "0".
    out << std::fixed << std::setprecision(decimals) << value + 0.0;
    return out.str();
}

// Rounds to the nearest hundredth: 0.3499999 becomes 0.35.
double round2(double value) { return std::round(value * 100.0) / 100.0; }

}  // namespace

const std::array<OcrSliderSpec, 14> OCR_SLIDERS{{
    {"min_score", 0.1, 1.0, 0.05, false},
    {"min_words_for_paragraph", 2, 12, 1, true},
    {"group_max_x_diff", 10, 300, 5, true},
    {"group_max_y_gap", 10, 150, 5, true},
    {"group_y_gap_ratio", 0.5, 4.0, 0.1, false},
    {"long_text_relax_x_diff", 10, 400, 5, true},
    {"same_line_max_x_gap", 10, 150, 5, true},
    {"same_line_x_gap_ratio", 0.5, 3.0, 0.1, false},
    {"merge_score_threshold", 0.5, 0.95, 0.05, false},
    {"height_ratio_max", 1.1, 2.5, 0.05, false},
    {"det_limit_side_len", 960, 2560, 80, true},
    {"det_db_thresh", 0.1, 0.5, 0.05, false},
    {"det_db_box_thresh", 0.3, 0.8, 0.05, false},
    {"det_db_unclip_ratio", 1.0, 2.5, 0.1, false},
}};

const std::array<OcrSwitchSpec, 7> OCR_SWITCHES{{
    {"chk_ocr_upscale", "use_ocr_upscale", false},
    {"chk_ocr_clahe", "use_ocr_clahe", false},
    {"chk_ocr_bilateral", "use_ocr_bilateral", false},
    {"chk_ocr_color_mask", "use_ocr_color_mask", false},
    {"chk_static_screen", "use_static_screen_detection", false},
    {"chk_similar_correction", "use_similar_correction", false},
    {"", "enable_grammar_pass", true},
}};

// lround absorbs floating-point error: (1.0 - 0.1) / 0.05 is just under 18 and gives 18 steps, and
// det_limit_side_len gives (2560 - 960) / 80 = 20.
int OcrSliderSpec::steps() const { return static_cast<int>(std::lround((to - from) / step)); }

// For example, "min_score" gives "lbl_desc_min_score".
std::string OcrSliderSpec::label_key() const { return "lbl_desc_" + std::string(key); }

// Linear search over the table. An unknown key gives nullptr; otherwise the pointer refers into
// the static table and stays valid for the program's run.
const OcrSliderSpec* find_ocr_slider(std::string_view key) {
    const auto it = std::find_if(OCR_SLIDERS.begin(), OCR_SLIDERS.end(),
                                 [key](const OcrSliderSpec& s) { return s.key == key; });
    return it == OCR_SLIDERS.end() ? nullptr : &*it;
}

// Whole values are truncated toward zero and stored as integers, so 12.9 becomes 12; other values
// are rounded to two decimals, so 0.4500001 becomes 0.45.
Json slider_setting_value(double position, bool whole) {
    if (whole) return Json(static_cast<std::int64_t>(std::trunc(position)));
    return Json(round2(position));
}

// One trailing zero is dropped after two decimals: 0.50 shows as "0.5" and 1.00 as "1.0", while
// 0.35 stays "0.35". Whole values show with no decimal point.
std::string format_slider_value(double value, bool whole) {
    if (whole) return fixed(std::trunc(value), 0);
    std::string text = fixed(round2(value), 2);
    if (text.back() == '0') text.pop_back();
    return text;
}

// "top" gives "top_edge_exclusion_enabled", the same form as the keys in the reset list below.
std::string edge_enabled_key(std::string_view edge) { return std::string(edge) + "_edge_exclusion_enabled"; }

std::string edge_ratio_key(std::string_view edge) { return std::string(edge) + "_edge_exclusion_ratio"; }

// The ratio is shown as a whole percentage: 0.125 rounds to 13 and shows as "13%".
std::string edge_percent_text(double ratio) { return fixed(std::round(ratio * 100.0), 0) + "%"; }

Json ocr_reset_values() {
    static const std::array<std::string_view, 33> keys{
        "min_score",
        "ocr_det_model_name",
        "ocr_rec_model_name",
        "ocr_det_model_path",
        "ocr_rec_model_path",
        "top_edge_exclusion_enabled",
        "top_edge_exclusion_ratio",
        "bottom_edge_exclusion_enabled",
        "bottom_edge_exclusion_ratio",
        "left_edge_exclusion_enabled",
        "left_edge_exclusion_ratio",
        "right_edge_exclusion_enabled",
        "right_edge_exclusion_ratio",
        "min_words_for_paragraph",
        "group_max_x_diff",
        "group_max_y_gap",
        "group_y_gap_ratio",
        "long_text_relax_x_diff",
        "same_line_max_x_gap",
        "same_line_x_gap_ratio",
        "merge_score_threshold",
        "det_limit_side_len",
        "det_db_thresh",
        "det_db_box_thresh",
        "det_db_unclip_ratio",
        "use_ocr_upscale",
        "use_ocr_clahe",
        "use_ocr_bilateral",
        "use_ocr_color_mask",
        "ocr_custom_colors",
        "use_static_screen_detection",
        "use_similar_correction",
        "enable_grammar_pass",
    };
    // The reset restores the built-in defaults, so the two can never disagree.
    Json values = Json::object();
    // Besides the sliders and switches, the 33 keys include the model names and paths, the edge
    // exclusions and the custom colours, so a reset restores all of them. A new object is built on
    // every call.
    for (std::string_view key : keys) values[std::string(key)] = DEFAULTS().at(std::string(key));
    return values;
}

}  // namespace qvo
