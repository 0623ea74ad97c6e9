#pragma once
// Text comparisons used to decide whether a newly recognised block is the text already shown.

#include <string_view>

namespace qvo {

// Ratcliff/Obershelp ratio 2*M/T over Unicode code points, with the same matching blocks as
// the classic sequence matcher (including its popular-character rule for long second texts).
double gestalt_ratio(std::string_view a, std::string_view b);

// Same text, allowing for misread characters: one contains the other, or longer texts agree
// closely.
bool is_text_similar(std::string_view a, std::string_view b);

}  // namespace qvo
