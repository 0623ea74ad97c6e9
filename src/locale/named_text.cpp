/*
 * Fills named placeholders in one left-to-right pass: plain characters are copied, doubled braces
 * collapse to one, and each "{name}" is replaced by the first pair whose key equals the name,
 * found by a linear search.
 */
#include "locale/named_text.h"

#include <stdexcept>

namespace qvo {

namespace {

const std::string* find_value(const NamedValues& values, std::string_view name) {
    for (const auto& [key, value] : values) {
        if (key == name) return &value;
    }
    return nullptr;
}

}  // namespace

std::string fill_named(std::string_view text, const NamedValues& values) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool doubled = i + 1 < text.size() && text[i + 1] == c;
        // Doubled braces are checked first, so "a}}b" gives "a}b" and never reaches the lone-brace
        // error below.
        if ((c == '{' || c == '}') && doubled) {
            out += c;
            ++i;
            continue;
        }
        if (c == '}') throw std::runtime_error("Single '}' encountered in format string");
        if (c != '{') {
            out += c;
            continue;
        }
        const auto close = text.find('}', i);
        if (close == std::string_view::npos) throw std::runtime_error("Single '{' encountered in format string");
        const std::string_view name = text.substr(i + 1, close - i - 1);
        const std::string* value = find_value(values, name);
        // The exception text is only the quoted name, e.g. "'count'" for a missing {count}.
        if (!value) throw std::runtime_error("'" + std::string(name) + "'");
        out += *value;
        i = close;
    }
    return out;
}

}  // namespace qvo
