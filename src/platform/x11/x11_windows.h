#pragma once
// Reading the top-level windows of the screen, with or without a window manager.

#include <optional>
#include <string>
#include <vector>

#include "platform/window_system.h"
#include "platform/x11/xlib.h"

namespace qvo::platform::x11 {

// A program's top-level window: the one that carries the title (inside the window
// manager's frame, when there is one).
struct TopLevel {
    Window client = 0;
};

// Mapped or minimised top-level windows, topmost first.
std::vector<TopLevel> list_top_levels(Display* display);

std::string window_title(Display* display, Window window);

// Position on the root and size of the window's area; absent when it is gone, hidden or
// not a normal window.
std::optional<WindowGeometry> window_geometry(Display* display, Window window);

// The window `window` is a child of; 0 when it is gone.
Window parent_of(Display* display, Window window);

// The root's child that holds `window`.
Window frame_of(Display* display, Window window);

// The descendant of `frame` that carries WM_STATE, or `frame` itself.
Window client_of(Display* display, Window frame);

// Windows of this process or marked as ours.
bool is_own_window(Display* display, Window client);

}  // namespace qvo::platform::x11
