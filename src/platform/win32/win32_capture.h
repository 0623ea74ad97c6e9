#pragma once
#include "platform/image.h"
#include "platform/window_system.h"

namespace qvo::platform::win32 {

// The screen within `rect` as the system composes it; windows that asked to be kept out of
// captures are left out by the system. Parts beyond the desktop are black. Throws
// PlatformError.
Image grab_screen(const ScreenRect& rect);

// The primary monitor in screen coordinates.
ScreenRect primary_monitor_rect();

}  // namespace qvo::platform::win32
