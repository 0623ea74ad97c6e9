/*
 * Maps a key name to the X key symbols it can stand for. The name goes through several stages in
 * turn: modifier aliases are normalised first, then a table of named keys is tried, then single
 * printable characters, then function keys F1 to F35, and finally the X server's own symbol names,
 * as written and with a capital first letter. An empty result means the name is unknown.
 */
#include "platform/x11/x11_keys.h"

#include <cctype>
#include <map>

#include <X11/keysym.h>

#include "platform/hotkey_names.h"

namespace qvo::platform::x11 {
namespace {

// Built once, on first use.
const std::map<std::string, std::vector<KeySym>>& named_keys() {
    static const std::map<std::string, std::vector<KeySym>> table = {
        {"ctrl", {XK_Control_L, XK_Control_R}},
        {"alt", {XK_Alt_L, XK_Alt_R, XK_Meta_L, XK_Meta_R}},
        {"shift", {XK_Shift_L, XK_Shift_R}},
        {"scroll lock", {XK_Scroll_Lock}},
        {"caps lock", {XK_Caps_Lock}},
        {"num lock", {XK_Num_Lock}},
        {"space", {XK_space}},
        {"backspace", {XK_BackSpace}},
        {"enter", {XK_Return, XK_KP_Enter}},
        {"return", {XK_Return}},
        {"esc", {XK_Escape}},
        {"escape", {XK_Escape}},
        {"tab", {XK_Tab}},
        {"page up", {XK_Prior}},
        {"page down", {XK_Next}},
        {"end", {XK_End}},
        {"home", {XK_Home}},
        {"left", {XK_Left}},
        {"up", {XK_Up}},
        {"right", {XK_Right}},
        {"down", {XK_Down}},
        {"insert", {XK_Insert}},
        {"delete", {XK_Delete}},
        {"print screen", {XK_Print}},
        {"pause", {XK_Pause}},
        {"windows", {XK_Super_L, XK_Super_R}},
    };
    return table;
}

}  // namespace

std::vector<KeySym> keysyms_for_key(const std::string& name) {
    const std::string modifier = modifier_name(name);
    // A name that modifier_name recognises is replaced by the name it returns; any other name is
    // looked up as given.
    const std::string key = modifier.empty() ? name : modifier;
    if (auto it = named_keys().find(key); it != named_keys().end()) return it->second;
    // Latin-1 key symbols equal their character codes; arithmetic signs are on the keypad too.
    if (key.size() == 1 && key[0] > 0x20 && key[0] < 0x7f) {
        static const std::map<char, KeySym> keypad = {
            {'+', XK_KP_Add}, {'-', XK_KP_Subtract}, {'*', XK_KP_Multiply}, {'/', XK_KP_Divide}};
        std::vector<KeySym> keysyms = {static_cast<KeySym>(key[0])};
        if (auto it = keypad.find(key[0]); it != keypad.end()) keysyms.push_back(it->second);
        return keysyms;
    }
    if (const auto number = function_key_number(key)) {
        // The F key symbols are consecutive, so "f12" gives XK_F1 + 11. A number outside 1 to 35
        // gives an empty result and is not looked up further.
        if (*number >= 1 && *number <= 35) return {static_cast<KeySym>(XK_F1 + *number - 1)};
        return {};
    }
    // Other X key names, as written or capitalised ("menu" is Menu, "print" is Print).
    std::string capitalised = key;
    if (!capitalised.empty())
        capitalised[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(capitalised[0])));
    // The name as written is tried first, so an exact X name wins over its capitalised form.
    for (const std::string& candidate : {key, capitalised}) {
        const KeySym sym = XStringToKeysym(candidate.c_str());
        if (sym != NoSymbol) return {sym};
    }
    return {};
}

}  // namespace qvo::platform::x11
