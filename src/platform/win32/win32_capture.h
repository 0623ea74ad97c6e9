#pragma once
#include <windows.h>

#include <vector>

#include "platform/image.h"
#include "platform/window_system.h"

namespace qvo::platform::win32 {

// The screen within `rect` as the system composes it; windows that asked to be kept out of
// captures are left out by the system, or hidden for the moment of the grab where it cannot
// (see hide_during_captures). Parts beyond the desktop are black. Throws PlatformError.
Image grab_screen(const ScreenRect& rect);

// The primary monitor in screen coordinates.
ScreenRect primary_monitor_rect();

// Remembers a window of ours that the system cannot leave out of captures (systems older
// than Windows 10 2004): every grab it overlaps hides it first. True when it was new.
// Thread-safe.
bool hide_during_captures(HWND window);
bool is_hidden_during_captures(HWND window);

// While it lives, the visible windows given to hide_during_captures that overlap `rect` are
// hidden, without activating another window; they come back in their place in the stacking
// order when it goes, whatever ends the grab. Grabs on several threads at once share the
// hiding. A window the program itself hides in those few milliseconds is shown again: the
// hiding cannot tell its own hiding from the program's.
class HiddenDuringGrab {
public:
    explicit HiddenDuringGrab(const ScreenRect& rect);
    ~HiddenDuringGrab();
    HiddenDuringGrab(const HiddenDuringGrab&) = delete;
    HiddenDuringGrab& operator=(const HiddenDuringGrab&) = delete;

private:
    std::vector<HWND> windows_;
};

}  // namespace qvo::platform::win32
