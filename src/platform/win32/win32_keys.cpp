/*
 * Maps a key name to the Windows virtual-key codes it stands for. A name is first passed through
 * modifier_name, and a non-empty result replaces it before the named-key table is searched. A
 * single printable character is looked up through the current keyboard layout, and an arithmetic
 * sign also gets its keypad code. Otherwise a function-key number from 1 to 24 becomes VK_F1
 * onward. Any other name yields an empty list.
 */
#include "platform/win32/win32_keys.h"

#include <windows.h>

#include <map>

#include "platform/hotkey_names.h"

namespace qvo::platform::win32 {
namespace {

// Modifiers list the left, right and generic codes so that any of them matches. Several names
// share one code, such as enter and return.
const std::map<std::string, std::vector<unsigned>>& named_keys() {
    static const std::map<std::string, std::vector<unsigned>> table = {
        {"ctrl", {VK_LCONTROL, VK_RCONTROL, VK_CONTROL}},
        {"alt", {VK_LMENU, VK_RMENU, VK_MENU}},
        {"shift", {VK_LSHIFT, VK_RSHIFT, VK_SHIFT}},
        {"scroll lock", {VK_SCROLL}},
        {"caps lock", {VK_CAPITAL}},
        {"num lock", {VK_NUMLOCK}},
        {"space", {VK_SPACE}},
        {"backspace", {VK_BACK}},
        {"enter", {VK_RETURN}},
        {"return", {VK_RETURN}},
        {"esc", {VK_ESCAPE}},
        {"escape", {VK_ESCAPE}},
        {"tab", {VK_TAB}},
        {"page up", {VK_PRIOR}},
        {"page down", {VK_NEXT}},
        {"end", {VK_END}},
        {"home", {VK_HOME}},
        {"left", {VK_LEFT}},
        {"up", {VK_UP}},
        {"right", {VK_RIGHT}},
        {"down", {VK_DOWN}},
        {"insert", {VK_INSERT}},
        {"delete", {VK_DELETE}},
        {"print screen", {VK_SNAPSHOT}},
        {"pause", {VK_PAUSE}},
        {"windows", {VK_LWIN, VK_RWIN}},
    };
    return table;
}

// Arithmetic signs are on the keypad too.
const std::map<char, unsigned>& keypad_signs() {
    static const std::map<char, unsigned> table = {
        {'+', VK_ADD}, {'-', VK_SUBTRACT}, {'*', VK_MULTIPLY}, {'/', VK_DIVIDE}};
    return table;
}

std::vector<unsigned> keys_for_character(char character) {
    std::vector<unsigned> keys;
    // Letters map to their upper-case ASCII value, which is their virtual-key code, so 'q' becomes
    // 'Q'. Digits already equal their codes. Any other character asks the layout: the low byte of
    // VkKeyScanW is the key, and the shift state in the high byte is dropped. -1 means no key
    // types it.
    if (character >= 'a' && character <= 'z') keys.push_back(static_cast<unsigned>(character - 'a' + 'A'));
    else if (character >= '0' && character <= '9') keys.push_back(static_cast<unsigned>(character));
    else if (const SHORT scan = VkKeyScanW(static_cast<wchar_t>(character)); scan != -1)
        keys.push_back(static_cast<unsigned>(LOBYTE(scan)));
    // A sign gets its keypad code in addition to the layout's key, so '+' can yield two codes, the
    // second being VK_ADD.
    if (auto it = keypad_signs().find(character); it != keypad_signs().end()) keys.push_back(it->second);
    return keys;
}

}  // namespace

std::vector<unsigned> virtual_keys_for_key(const std::string& name) {
    const std::string modifier = modifier_name(name);
    const std::string key = modifier.empty() ? name : modifier;
    if (auto it = named_keys().find(key); it != named_keys().end()) return it->second;
    // Only a single printable ASCII character goes to the character lookup; space is reached
    // through the table by name.
    if (key.size() == 1 && key[0] > 0x20 && key[0] < 0x7f) return keys_for_character(key[0]);
    // A number of 5 gives VK_F1 + 4. The F-key codes are contiguous up to F24, so numbers outside
    // 1 to 24 fall through to the empty answer.
    if (const auto number = function_key_number(key); number && *number >= 1 && *number <= 24)
        return {static_cast<unsigned>(VK_F1 + *number - 1)};
    return {};
}

}  // namespace qvo::platform::win32
