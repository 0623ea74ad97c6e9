#pragma once
// Case folding for codes and names that are ASCII by definition (language codes, locale
// names, key names); text shown to people goes through core/unicode_text.h instead.

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

namespace qvo {

inline std::string ascii_lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

inline std::string ascii_upper(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::toupper(c); });
    return out;
}

}  // namespace qvo
