#pragma once
// Native properties of our own top-level windows. Call on the GUI thread, after the window
// has a native id. Failures throw PlatformError.

#include <vector>

#include "platform/native_window.h"
#include "platform/window_system.h"

namespace qvo::platform {

// Pointer input falls through to whatever lies beneath the window.
void set_click_through(NativeWindowId window);
// The window takes pointer input again.
void set_interactive(NativeWindowId window);
// The window (and any window of this process) never appears in our captures or lookups.
void set_exclude_from_capture(NativeWindowId window);
// Restacks the window above every window of another program that overlaps it and below
// every window of this process that overlaps it (those stay usable and readable); true when
// it restacked. The Windows backend only raises it above the other programs' windows.
bool keep_above(NativeWindowId window);
// Only these parts of the window (window coordinates) are shown at all; an empty list shows
// nothing. Without a compositing manager transparent pixels come out opaque, so the
// overlay cuts itself down to what it draws.
void set_visible_region(NativeWindowId window, const std::vector<ScreenRect>& rects);
// The window that holds the keyboard focus now; 0 when none does.
NativeWindowId focused_window();
// Gives `window` the keyboard focus. An unmanaged window (the overlay) gets it only when it
// asks, as no window manager hands it over.
void focus_window(NativeWindowId window);
// True while another program owns the compositing-manager selection: translucency works
// then; without one, transparent areas must be cut away with a shape mask.
bool is_compositing_manager_running();

}  // namespace qvo::platform
