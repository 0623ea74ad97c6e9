#pragma once
// The overlay's own window properties on Windows, where the window system rather than the
// toolkit provides them.

#include <cstdint>

#include "platform/native_window.h"

namespace qvo::platform {

// Layered with `colour_key` (0xRRGGBB; every pixel of exactly this colour is fully
// transparent), top-most, a tool window (no taskbar button) and never activated by clicks
// or by showing. Throws PlatformError.
void apply_overlay_style(NativeWindowId window, std::uint32_t colour_key);

}  // namespace qvo::platform
