#pragma once
// The key-combination notation: lower-case key names joined by "+" ("ctrl+alt+s",
// "scroll lock", "shift+!", "ctrl++").

#include <optional>
#include <string>
#include <string_view>

namespace qvo::platform {

// The modifiers held when a key goes down, as the hook and the hotkey recorder see them.
struct HeldModifiers {
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
    bool operator==(const HeldModifiers&) const = default;
};

struct HotkeyCombo {
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
    std::string key;  // the non-modifier key, or a modifier's own name when pressed alone
    bool operator==(const HotkeyCombo&) const = default;
};

// Throws std::invalid_argument with a message for a malformed combination. Whether `key`
// names a key the keyboard knows is up to the backend.
HotkeyCombo parse_hotkey(std::string_view text);

// "ctrl" for "ctrl"/"control", "alt" for "alt"/"menu", "shift"; empty for other names.
std::string modifier_name(std::string_view name);

// 12 for "f12"; absent for names that are not "f" and a number. Which numbers exist is up
// to the backend.
std::optional<int> function_key_number(std::string_view name);

}  // namespace qvo::platform
