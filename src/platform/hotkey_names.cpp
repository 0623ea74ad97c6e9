/*
 * Parses the key-combination notation into a HotkeyCombo. The text is trimmed and lower-cased,
 * then split on "+", with a trailing plus key kept apart. Every name before the last must be a
 * modifier. The last name becomes the key, with modifier synonyms folded to one name, so "control"
 * alone gives key "ctrl".
 */
#include "platform/hotkey_names.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <vector>

#include "core/ascii.h"

namespace qvo::platform {
namespace {

std::string trimmed_lower(std::string_view text) {
    const std::string out = ascii_lower(text);
    // Only spaces and tabs are trimmed; an all-blank text gives an empty string, which
    // parse_hotkey rejects.
    const auto first = out.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const auto last = out.find_last_not_of(" \t");
    return out.substr(first, last - first + 1);
}

// "+" separates names, so a "+" at the end after a separator (or alone) is the plus key.
std::vector<std::string> split_names(std::string_view text) {
    // Example: "ctrl++" leaves the body "ctrl" once the suffix is removed and gives {"ctrl", "+"};
    // "+" alone leaves an empty body and gives {"+"}.
    const bool plus_key = text == "+" || text.ends_with("++");
    std::string_view body = text;
    if (plus_key) body.remove_suffix(std::min<std::size_t>(body.size(), 2));
    std::vector<std::string> names;
    while (!body.empty()) {
        const auto pos = body.find('+');
        // Each piece is trimmed again, so "ctrl + s" gives "ctrl" and "s".
        names.push_back(trimmed_lower(body.substr(0, pos)));
        if (pos == std::string_view::npos) break;
        body.remove_prefix(pos + 1);
        if (body.empty()) names.emplace_back();  // "ctrl+" names nothing after the "+"
    }
    if (plus_key) names.emplace_back("+");
    return names;
}

}  // namespace

std::string modifier_name(std::string_view name) {
    if (name == "ctrl" || name == "control") return "ctrl";
    if (name == "alt" || name == "menu") return "alt";
    if (name == "shift") return "shift";
    return {};
}

std::optional<int> function_key_number(std::string_view name) {
    // Takes "f" followed by one or two digits, so any value from 0 ("f0") to 99 ("f99") passes
    // here.
    if (name.size() < 2 || name.size() > 3 || name[0] != 'f') return std::nullopt;
    int number = 0;
    for (const char digit : name.substr(1)) {
        if (digit < '0' || digit > '9') return std::nullopt;
        number = number * 10 + (digit - '0');
    }
    return number;
}

HotkeyCombo parse_hotkey(std::string_view text) {
    const std::string normal = trimmed_lower(text);
    if (normal.empty()) throw std::invalid_argument("empty key combination");
    const std::vector<std::string> names = split_names(normal);
    // Text such as "ctrl+" or "ctrl++s" yields an empty name and is rejected.
    for (const auto& name : names)
        if (name.empty()) throw std::invalid_argument("empty key name in '" + normal + "'");

    HotkeyCombo combo;
    // Repeating a modifier, as in "ctrl+ctrl+s", just sets the same flag again.
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        const std::string mod = modifier_name(names[i]);
        if (mod.empty()) throw std::invalid_argument("'" + names[i] + "' is not a modifier in '" + normal + "'");
        (mod == "ctrl" ? combo.ctrl : mod == "alt" ? combo.alt : combo.shift) = true;
    }
    const std::string last_mod = modifier_name(names.back());
    // A modifier in last place stays the key: "shift+ctrl" sets shift and gives key "ctrl".
    combo.key = last_mod.empty() ? names.back() : last_mod;
    return combo;
}

}  // namespace qvo::platform
