#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/hotkey_names.h"

namespace qvo::platform {
namespace {

TEST(HotkeyNames, ParsesTheNotation) {
    struct Case {
        const char* text;
        HotkeyCombo expected;
    };
    const Case cases[] = {
        {"ctrl+alt+s", {true, true, false, "s"}},
        {"scroll lock", {false, false, false, "scroll lock"}},
        {"F12", {false, false, false, "f12"}},
        {"shift+!", {false, false, true, "!"}},
        {"ctrl++", {true, false, false, "+"}},
        {"+", {false, false, false, "+"}},
        {"ctrl+shift+f5", {true, false, true, "f5"}},
        {" Control + Menu + q ", {true, true, false, "q"}},
        // A modifier pressed alone, and the last of several modifiers, is the key itself.
        {"shift", {false, false, false, "shift"}},
        {"ctrl+alt", {true, false, false, "alt"}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_hotkey(c.text), c.expected) << c.text;
}

TEST(HotkeyNames, RejectsMalformedCombinations) {
    for (const char* text : {"", "   ", "ctrl+", "ctrl++s", "a+b", "scroll lock+ctrl+x", "ctrl++alt"}) {
        EXPECT_THROW(parse_hotkey(text), std::invalid_argument) << '"' << text << '"';
    }
}

// Numbers too long for any key must not overflow into a valid one.
TEST(HotkeyNames, ReadsFunctionKeyNumbers) {
    EXPECT_EQ(function_key_number("f1"), 1);
    EXPECT_EQ(function_key_number("f24"), 24);
    for (const char* name : {"f", "fx", "f1x", "f4294967297", "g1", "1"})
        EXPECT_EQ(function_key_number(name), std::nullopt) << name;
}

}  // namespace
}  // namespace qvo::platform
