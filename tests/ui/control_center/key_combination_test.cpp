#include <gtest/gtest.h>

#include "ui/control_center/key_combination.h"

namespace qvo::test {
namespace {

struct KeyCase {
    int key;
    const char* text;
    HeldModifiers held;
    const char* expected;
};

constexpr HeldModifiers kNone{};
constexpr HeldModifiers kCtrl{true, false, false};
constexpr HeldModifiers kShift{false, false, true};
constexpr HeldModifiers kCtrlShift{true, false, true};
constexpr HeldModifiers kAll{true, true, true};

TEST(KeyCombinationTest, KeyEventsTurnIntoTheHooksNotation) {
    const KeyCase cases[] = {
        // Named keys, whatever they type.
        {Qt::Key_ScrollLock, "", kNone, "scroll lock"},
        {Qt::Key_Return, "\r", kNone, "enter"},
        {Qt::Key_Escape, "\x1b", kNone, "esc"},
        {Qt::Key_PageDown, "", kNone, "page down"},
        {Qt::Key_Space, " ", kNone, "space"},
        {Qt::Key_QuoteLeft, "`", kNone, "`"},
        {Qt::Key_QuoteDbl, "\"", kShift, "shift+\""},
        {Qt::Key_Backslash, "\\", kNone, "\\"},
        // Function keys, letters and digits; with Ctrl the text is a control character.
        {Qt::Key_F5, "", kCtrlShift, "ctrl+shift+f5"},
        {Qt::Key_F12, "", kNone, "f12"},
        {Qt::Key_T, "\x14", kCtrl, "ctrl+t"},
        {Qt::Key_A, "A", kShift, "shift+a"},
        {Qt::Key_7, "7", kNone, "7"},
        // The shifted key's own name; "+" itself is a key.
        {Qt::Key_Exclam, "!", kShift, "shift+!"},
        {Qt::Key_Plus, "+", kCtrl, "ctrl++"},
        // Unlisted printable keys keep what they type.
        {Qt::Key_Less, "<", kNone, "<"},
        // Modifiers always in the order ctrl, alt, shift.
        {Qt::Key_S, "s", kAll, "ctrl+alt+shift+s"},
        // A modifier key adds itself and shows the held modifiers alone.
        {Qt::Key_Shift, "", kNone, "shift"},
        {Qt::Key_Alt, "", kCtrl, "ctrl+alt"},
        {Qt::Key_Control, "", kCtrl, "ctrl"},
        {Qt::Key_Shift, "", kAll, "ctrl+alt+shift"},
        // The Windows keys never count.
        {Qt::Key_Meta, "", kNone, ""},
        {Qt::Key_Super_L, "", kNone, ""},
        {Qt::Key_Super_R, "", kCtrl, "ctrl"},
        // A key without any name records nothing, not a bare "ctrl+".
        {Qt::Key_unknown, "", kCtrl, ""},
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(parse_key_event(c.key, QString::fromUtf8(c.text), c.held), c.expected)
            << "key 0x" << std::hex << c.key;
}

}  // namespace
}  // namespace qvo::test
