#pragma once
// What the control center asks of run control: starting and stopping, the automatic mode,
// the target window and closing. Every call comes on the GUI thread.

#include <string>
#include <vector>

namespace qvo {

// The window picker's entries.
struct WindowListing {
    std::vector<std::string> titles;
    // Some windows the user sees cannot be listed (native windows of a Wayland session).
    bool some_unlisted = false;
    bool operator==(const WindowListing&) const = default;
};

class RunActions {
public:
    virtual ~RunActions() = default;
    // The start/stop button.
    virtual void toggle_run() = 0;
    // The automatic-mode switch was flipped by the user to `on`.
    virtual void set_auto_mode(bool on) = 0;
    // Titles of the visible windows for the window picker; may throw.
    virtual WindowListing refresh_window_list() = 0;
    // A window title was picked (already put into the target-window field).
    virtual void select_target_window(const std::string& title) = 0;
    // The window manager asked to close the control center.
    virtual void close_requested() = 0;
};

}  // namespace qvo
