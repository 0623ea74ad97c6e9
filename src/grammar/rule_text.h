#pragma once
// Text tests the grammar rules share beyond the text module's classes: where a sentence
// appears to continue. Texts are UTF-8, read as code points.

#include <string_view>

namespace qvo {

bool starts_with_lower_or_digit(std::string_view text);
bool ends_with_lower(std::string_view text);

}  // namespace qvo
