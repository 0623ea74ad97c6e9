/*
 * Turns a Qt key code, the text the key typed and the held-modifier flags into a hotkey string in
 * the hook's notation. parse_key_event adds the pressed key's own modifier role to the held flags
 * and writes the modifiers in a fixed order. For a key that is not a modifier it then appends the
 * name from hotkey_key_name, which tries a fixed table, then the F keys, then letter and digit
 * codes, then the typed character. There is no state apart from the name table, which is built
 * once on first use.
 */
#include "ui/control_center/key_combination.h"

#include <string_view>
#include <unordered_map>

namespace qvo {

namespace {

// The Windows keys are recognised only so they are not treated as ordinary keys; no branch ever
// writes them into a combination.
enum class Modifier { none, ctrl, alt, shift, windows };

Modifier modifier_of(int qt_key) {
    switch (qt_key) {
        case Qt::Key_Control: return Modifier::ctrl;
        case Qt::Key_Alt: return Modifier::alt;
        case Qt::Key_Shift: return Modifier::shift;
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R: return Modifier::windows;
        default: return Modifier::none;
    }
}

// Keys whose text is missing, invisible or not the name the hook expects.
const std::unordered_map<int, std::string_view>& named_keys() {
    // This is a function-local static, built on the first call. Return and Enter both give
    // "enter"; Backtab, which Qt reports for Shift+Tab, gives "tab", so that press records as
    // "shift+tab".
    static const std::unordered_map<int, std::string_view> table = {
        {Qt::Key_ScrollLock, "scroll lock"}, {Qt::Key_CapsLock, "caps lock"}, {Qt::Key_NumLock, "num lock"},
        {Qt::Key_Space, "space"},           {Qt::Key_Backspace, "backspace"}, {Qt::Key_Return, "enter"},
        {Qt::Key_Enter, "enter"},           {Qt::Key_Escape, "esc"},          {Qt::Key_Tab, "tab"},
        {Qt::Key_Backtab, "tab"},           {Qt::Key_PageUp, "page up"},      {Qt::Key_PageDown, "page down"},
        {Qt::Key_End, "end"},               {Qt::Key_Home, "home"},           {Qt::Key_Left, "left"},
        {Qt::Key_Up, "up"},                 {Qt::Key_Right, "right"},         {Qt::Key_Down, "down"},
        {Qt::Key_Insert, "insert"},         {Qt::Key_Delete, "delete"},       {Qt::Key_Print, "print screen"},
        {Qt::Key_Pause, "pause"},           {Qt::Key_Minus, "-"},             {Qt::Key_Equal, "="},
        {Qt::Key_BracketLeft, "["},         {Qt::Key_BracketRight, "]"},      {Qt::Key_Semicolon, ";"},
        {Qt::Key_Apostrophe, "'"},          {Qt::Key_Comma, ","},             {Qt::Key_Period, "."},
        {Qt::Key_Slash, "/"},               {Qt::Key_Backslash, "\\"},        {Qt::Key_QuoteLeft, "`"},
        {Qt::Key_Exclam, "!"},              {Qt::Key_At, "@"},                {Qt::Key_NumberSign, "#"},
        {Qt::Key_Dollar, "$"},              {Qt::Key_Percent, "%"},           {Qt::Key_AsciiCircum, "^"},
        {Qt::Key_Ampersand, "&"},           {Qt::Key_Asterisk, "*"},          {Qt::Key_ParenLeft, "("},
        {Qt::Key_ParenRight, ")"},          {Qt::Key_Plus, "+"},              {Qt::Key_Colon, ":"},
        {Qt::Key_QuoteDbl, "\""},           {Qt::Key_Question, "?"},          {Qt::Key_AsciiTilde, "~"},
    };
    return table;
}

void append(std::string& combination, std::string_view part) {
    // The parts are joined by '+' with no leading separator: "" plus "ctrl" gives "ctrl", then
    // "ctrl+alt".
    if (!combination.empty()) combination += '+';
    combination += part;
}

}  // namespace

std::string hotkey_key_name(int qt_key, const QString& text) {
    if (auto it = named_keys().find(qt_key); it != named_keys().end()) return std::string(it->second);
    // This relies on Qt's F-key codes being consecutive: Key_F5 - Key_F1 + 1 = 5, giving "f5".
    if (qt_key >= Qt::Key_F1 && qt_key <= Qt::Key_F35) return "f" + std::to_string(qt_key - Qt::Key_F1 + 1);
    // Letters, digits and whatever else the layout types: the key's own character. With
    // Ctrl held the text is a control character, so the key code names letters and digits.
    if ((qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z) || (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9))
        return QString(QChar(qt_key)).toLower().toStdString();
    // Only a single printable, non-space character counts; empty text, several characters or a
    // control character give "".
    if (text.size() == 1 && text.at(0).isPrint() && !text.at(0).isSpace()) return text.toLower().toStdString();
    return {};
}

std::string parse_key_event(int qt_key, const QString& text, HeldModifiers held) {
    const Modifier own = modifier_of(qt_key);
    // Pressing a modifier sets its own flag even when the event's modifiers did not include it
    // yet: Ctrl pressed while Shift is held gives "ctrl+shift".
    held.ctrl |= own == Modifier::ctrl;
    held.alt |= own == Modifier::alt;
    held.shift |= own == Modifier::shift;
    std::string combination;
    if (held.ctrl) append(combination, "ctrl");
    if (held.alt) append(combination, "alt");
    if (held.shift) append(combination, "shift");
    // A modifier key yields only the modifier list; a Windows key pressed alone has none of the
    // three flags set and gives "".
    if (own != Modifier::none) return combination;
    const std::string key = hotkey_key_name(qt_key, text);
    // An unnamed key drops the modifiers too, so the recorder keeps its previous combination.
    if (key.empty()) return {};
    append(combination, key);
    return combination;
}

}  // namespace qvo
