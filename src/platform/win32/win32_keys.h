#pragma once
#include <string>
#include <vector>

namespace qvo::platform::win32 {

// The virtual-key codes a key name stands for ("shift" is either Shift key, and the
// generic code that GetAsyncKeyState answers for both); empty when the name is unknown.
// A character names the key that types it on the current layout.
std::vector<unsigned> virtual_keys_for_key(const std::string& name);

}  // namespace qvo::platform::win32
