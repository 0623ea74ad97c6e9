#pragma once
// The OCR tab's settings as data: the parameter sliders, the switches, the edge bands and
// the keys a reset restores. No widgets here, so the table and the value rules are tested
// without building the tab.

#include <array>
#include <string>
#include <string_view>

#include "core/config.h"

namespace qvo {

struct OcrSliderSpec {
    std::string_view key;
    double from;
    double to;
    double step;
    // Whole-number settings are stored as integers, the others as reals.
    bool whole;

    int steps() const;
    // The catalogue key of the slider's caption.
    std::string label_key() const;
};

// Display order of the left column.
extern const std::array<OcrSliderSpec, 14> OCR_SLIDERS;

// The slider of `key`, or nullptr.
const OcrSliderSpec* find_ocr_slider(std::string_view key);

// A slider position as the setting's type: whole numbers cut, reals rounded to two decimals.
Json slider_setting_value(double position, bool whole);

// A value for a label: a whole number plain ("90"), a real with at most two decimals and
// at least one ("1.0", "0.75").
std::string format_slider_value(double value, bool whole);

struct OcrSwitchSpec {
    // Catalogue key of the caption; empty for the grammar pass, whose caption is fixed.
    std::string_view label_key;
    std::string_view config_key;
    // Changing it changes the grouping, so the preview is drawn again.
    bool redraws_preview;
};

// Display order; the colour list sits between the colour mask and the static screen switch.
extern const std::array<OcrSwitchSpec, 7> OCR_SWITCHES;

inline constexpr std::string_view GRAMMAR_PASS_CAPTION = "2차 문법 규칙 보정 (Grammar Pass)";

// Edge bands in the order top, bottom, left, right.
inline constexpr std::array<std::string_view, 4> EDGES{"top", "bottom", "left", "right"};
inline constexpr double EDGE_RATIO_MAX = 0.3;
inline constexpr int EDGE_RATIO_STEPS = 30;

std::string edge_enabled_key(std::string_view edge);
std::string edge_ratio_key(std::string_view edge);
// A band ratio as a whole percentage: 0.29 -> "29%".
std::string edge_percent_text(double ratio);

// Every setting the reset button restores, with the value it restores. The font height
// ratio and the centre tolerance are tuned per game and stay as they are.
Json ocr_reset_values();

}  // namespace qvo
