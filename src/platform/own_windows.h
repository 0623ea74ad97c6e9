#pragma once
// Windows this process asked to keep out of captures and lookups. Shared by the GUI thread
// (which registers) and the capture and lookup callers (which read).

#include <cstdint>

namespace qvo::platform {

void mark_own_window(std::uintptr_t window);
bool is_marked_own_window(std::uintptr_t window);

}  // namespace qvo::platform
