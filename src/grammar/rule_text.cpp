/*
 * Both tests decode UTF-8 into code points and look at the first or last one; empty text is false
 * for both.
 */
#include "grammar/rule_text.h"

#include "core/unicode_text.h"

namespace qvo {

bool starts_with_lower_or_digit(std::string_view text) {
    const std::u32string chars = code_points(text);
    return !chars.empty() && (is_lower(chars.front()) || is_digit(chars.front()));
}

bool ends_with_lower(std::string_view text) {
    const std::u32string chars = code_points(text);
    return !chars.empty() && is_lower(chars.back());
}

}  // namespace qvo
