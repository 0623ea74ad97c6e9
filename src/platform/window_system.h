#pragma once
// Window lookup and screen capture. One object serves the whole run; every method may be
// called from any thread (calls are serialised inside).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/image.h"
#include "platform/native_window.h"

namespace qvo::platform {

// Left, top, right, bottom in screen pixels (right and bottom exclusive).
struct ScreenRect {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int width() const { return x2 - x1; }
    int height() const { return y2 - y1; }
    bool operator==(const ScreenRect&) const = default;
};

struct WindowGeometry {
    ScreenRect rect;  // the client area: what the overlay covers and the capture grabs
    // Minimised windows stay "visible" to the lookup so tracking can hide the overlay.
    bool minimized = false;
    bool operator==(const WindowGeometry&) const = default;
};

class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // The first visible top-level window from the top of the stacking order whose title
    // contains `title_substring` (case-insensitive). The found window is kept and returned
    // again while it stays visible and matching. Our own windows are never returned.
    virtual std::optional<WindowGeometry> get_window_rect_by_title(const std::string& title_substring) = 0;

    // Titles of all visible top-level windows (ours excluded): trimmed, non-empty, unique,
    // sorted case-insensitively.
    virtual std::vector<std::string> get_all_visible_windows() = 0;

    // True when windows the user sees may be missing from the listing and the lookup: under
    // Xwayland, native Wayland windows are invisible to X11.
    virtual bool misses_native_windows() { return false; }

    // Exactly bbox's size (or the primary monitor's) as 8-bit BGR, never showing our own
    // windows; parts outside the screen are black. Throws PlatformError.
    virtual Image capture_screen(const std::optional<ScreenRect>& bbox) = 0;

    // The pixels of `parts` (rectangles in bbox's own coordinates, inside it) as
    // capture_screen(bbox) shows them, one picture per part: much less to read where the parts
    // are small. This one reads the whole and cuts it. Throws PlatformError.
    virtual std::vector<Image> capture_parts(const ScreenRect& bbox, const std::vector<ScreenRect>& parts) {
        const Image whole = capture_screen(bbox);
        std::vector<Image> out;
        for (const ScreenRect& part : parts) out.push_back(cut(whole, part));
        return out;
    }

    // The areas of bbox (in its own coordinates) its window drew since the last call; nullopt
    // when that is not known (the first call, another window at bbox, no support): then
    // anything may have changed.
    virtual std::optional<std::vector<ScreenRect>> drawn_since_last_ask(const ScreenRect& bbox) {
        (void)bbox;
        return std::nullopt;
    }

    virtual ScreenRect primary_monitor() = 0;

    // True while another program owns the compositing-manager selection.
    virtual bool is_compositing_manager_running() = 0;
};

// The backend of this platform, on the default display. Throws PlatformError when there is
// no display to talk to.
std::unique_ptr<WindowSystem> create_window_system();

// Call first thing in main, before the toolkit opens its own display connection.
void init_platform();

}  // namespace qvo::platform
