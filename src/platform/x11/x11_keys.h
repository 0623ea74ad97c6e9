#pragma once
#include <string>
#include <vector>

#include "platform/x11/xlib.h"

namespace qvo::platform::x11 {

// The key symbols a key name stands for ("shift" is either Shift key); empty when the
// name is unknown.
std::vector<KeySym> keysyms_for_key(const std::string& name);

}  // namespace qvo::platform::x11
