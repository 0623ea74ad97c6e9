#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "platform/hotkey_names.h"
#include "platform/hotkey_registry.h"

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

// Key state of a combination, as both backends ask it: the modifiers and the key together.
TEST(HotkeyRegistry, ACombinationIsHeldOnlyAsAWhole) {
    // Codes: a letter is its character; "!" is typed on the key of "1".
    const HotkeyRegistry registry([](const std::string& name) {
        if (name == "!") return HotkeyRegistry::KeyCodes{'1'};
        if (name.size() == 1) return HotkeyRegistry::KeyCodes{static_cast<unsigned long>(name[0])};
        return HotkeyRegistry::KeyCodes{};
    });
    struct Case {
        const char* combination;
        HeldModifiers held;
        unsigned long down;  // 0: no other key
        bool expected;
    };
    const Case cases[] = {
        {"ctrl+alt+i", {false, false, false}, 'i', false},
        {"ctrl+alt+i", {true, false, false}, 'i', false},
        {"ctrl+alt+i", {true, true, false}, 'i', true},
        {"ctrl+alt+i", {true, true, false}, 0, false},
        {"shift+!", {false, false, true}, '1', true},
        {"shift+!", {false, false, false}, '1', false},
        {"shift", {false, false, true}, 0, true},
        {"ctrl+shift", {false, false, true}, 0, false},
        {"ctrl+shift", {true, false, true}, 0, true},
        {"no such key", {}, 'n', false},
        {"ctrl+", {true, false, false}, 0, false},
    };
    for (const Case& c : cases) {
        const bool held = registry.is_held(c.combination, c.held, [&](const HotkeyRegistry::KeyCodes& codes) {
            return std::find(codes.begin(), codes.end(), c.down) != codes.end();
        });
        EXPECT_EQ(held, c.expected) << c.combination << " with ctrl " << c.held.ctrl << ", alt " << c.held.alt
                                    << ", shift " << c.held.shift << ", key " << c.down;
    }
}

}  // namespace
}  // namespace qvo::platform
