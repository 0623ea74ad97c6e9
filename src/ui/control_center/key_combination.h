#pragma once
// Pressed keys in the keyboard hook's notation, for the hotkey recorder. Pure: it sees a key
// code, the text the key typed and which modifiers are held, never a widget or the display.

#include <string>

#include <QString>

#include "platform/hotkey_names.h"

namespace qvo {

using platform::HeldModifiers;

// The hook's name of a key that is not a modifier: a fixed name for the named keys and the
// punctuation ("scroll lock", "page up", "!"), otherwise the lower-cased text the key typed
// ("a", "1"). Empty when the key has no name the hook could register.
std::string hotkey_key_name(int qt_key, const QString& text);

// The combination for one key going down with `held` modifiers: modifiers in the order ctrl,
// alt, shift, then the key ("ctrl+shift+f5", "shift+!"). A modifier key adds itself to the
// held ones and yields only modifiers ("ctrl+alt"); the Windows keys are never part of a
// combination, so one pressed alone gives "". An unnamed key gives "".
std::string parse_key_event(int qt_key, const QString& text, HeldModifiers held);

}  // namespace qvo
