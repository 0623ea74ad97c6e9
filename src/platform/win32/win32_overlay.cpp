/*
 * Gives overlay windows their native behaviour: click-through, top-most non-activating tool
 * windows, a colour key for transparency, a clip region, and exclusion from screen captures,
 * falling back to hiding during grabs. keep_above walks the stacking order and moves an overlay
 * back to the top only when a foreign window covers it. The style functions share
 * change_extended_style, which reads and writes GWL_EXSTYLE and checks the last error because a
 * zero return is ambiguous.
 */
#include <windows.h>

#include <dwmapi.h>

#include <string>
#include <vector>

#include "platform/native_overlay.h"
#include "platform/own_windows.h"
#include "platform/platform_error.h"
#include "platform/platform_log.h"
#include "platform/win32/overlay_style.h"
#include "platform/win32/win32_capture.h"
#include "platform/win32/win32_windows.h"

namespace qvo::platform {
namespace {

HWND handle(NativeWindowId window) { return reinterpret_cast<HWND>(window); }

std::string error_text(const char* what, DWORD error) {
    return std::string(what) + " (error " + std::to_string(error) + ")";
}

// SetWindowLongPtr returns the previous value, which may be 0: only the last error tells
// a failure apart.
void change_extended_style(HWND window, LONG_PTR add, LONG_PTR remove) {
    // Cleared before each call so that a stale error from an earlier call is not taken for a
    // failure of this one.
    SetLastError(0);
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_EXSTYLE);
    if (!style && GetLastError()) throw PlatformError(error_text("reading the window style failed", GetLastError()));
    SetLastError(0);
    if (!SetWindowLongPtrW(window, GWL_EXSTYLE, (style | add) & ~remove) && GetLastError())
        throw PlatformError(error_text("changing the window style failed", GetLastError()));
}

bool overlaps(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

void set_click_through(NativeWindowId window) {
    change_extended_style(handle(window), WS_EX_TRANSPARENT | WS_EX_LAYERED, 0);
}

// The window stays layered: dropping that would repaint it without its transparency.
void set_interactive(NativeWindowId window) { change_extended_style(handle(window), 0, WS_EX_TRANSPARENT); }

void apply_overlay_style(NativeWindowId window, std::uint32_t colour_key) {
    const HWND hwnd = handle(window);
    // WS_EX_APPWINDOW is removed so the tool window stays off the taskbar.
    change_extended_style(hwnd, WS_EX_LAYERED | WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, WS_EX_APPWINDOW);
    // colour_key is packed as 0xRRGGBB. RGB builds the COLORREF the system expects, which stores
    // red in the lowest byte.
    const COLORREF key = RGB((colour_key >> 16) & 0xff, (colour_key >> 8) & 0xff, colour_key & 0xff);
    if (!SetLayeredWindowAttributes(hwnd, key, 255, LWA_COLORKEY))
        throw PlatformError(error_text("setting the colour key failed", GetLastError()));
    // The top-most flag only takes effect through the stacking call.
    if (!SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_FRAMECHANGED))
        throw PlatformError(error_text("making the window top-most failed", GetLastError()));
}

// Older systems refuse to leave a window out of captures. Blacking it out in them instead
// (WDA_MONITOR) would cost the text beneath our boxes, so the capture hides it for the
// moment of each grab.
void set_exclude_from_capture(NativeWindowId window) {
    mark_own_window(window);
    // On success the system itself leaves the window out, and nothing more is needed.
    if (SetWindowDisplayAffinity(handle(window), WDA_EXCLUDEFROMCAPTURE)) return;
    const DWORD error = GetLastError();
    // The warning is logged only when the window is newly registered, so repeated calls for one
    // window log once.
    if (win32::hide_during_captures(handle(window)))
        log_warning(error_text(
            "Leaving a window out of captures is not supported; it is hidden during captures instead", error));
}

bool keep_above(NativeWindowId window) {
    const HWND ours = handle(window);
    RECT our_rect{};
    if (!IsWindowVisible(ours) || !GetWindowRect(ours, &our_rect)) return false;
    bool covered = false;
    // GW_HWNDPREV steps to the window above, so this walks upward from our window. It stops at the
    // first visible, overlapping window that is not ours.
    for (HWND above = GetWindow(ours, GW_HWNDPREV); above && !covered; above = GetWindow(above, GW_HWNDPREV)) {
        RECT rect{};
        covered = IsWindowVisible(above) && GetWindowRect(above, &rect) && overlaps(our_rect, rect) &&
                  !win32::is_own_window(above);
    }
    // The window is restacked only when covered, so a call while nothing covers it changes
    // nothing.
    if (covered) SetWindowPos(ours, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return covered;
}

void set_visible_region(NativeWindowId window, const std::vector<ScreenRect>& rects) {
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    if (!region) throw PlatformError("cannot create a window region");
    for (const ScreenRect& r : rects) {
        // Empty or inverted rectangles are skipped. An empty list leaves an empty region, and then
        // nothing of the window shows.
        if (r.width() <= 0 || r.height() <= 0) continue;
        HRGN part = CreateRectRgn(r.x1, r.y1, r.x2, r.y2);
        // A part whose region cannot be created is left out rather than failing the whole call.
        if (part) CombineRgn(region, region, part, RGN_OR);
        if (part) DeleteObject(part);
    }
    // On success the window owns the region.
    if (!SetWindowRgn(handle(window), region, TRUE)) {
        // When SetWindowRgn fails the region is still ours and must be freed here.
        DeleteObject(region);
        throw PlatformError("setting the window region failed");
    }
}

NativeWindowId focused_window() { return reinterpret_cast<NativeWindowId>(GetForegroundWindow()); }

void focus_window(NativeWindowId window) {
    const HWND hwnd = handle(window);
    // Only a hidden window is reported as an error; the result of the focus calls is not checked.
    if (!IsWindowVisible(hwnd)) throw PlatformError("the window to focus is not on screen");
    SetForegroundWindow(hwnd);
    SetFocus(hwnd);
}

bool is_compositing_manager_running() {
    BOOL enabled = FALSE;
    // A failed query counts as no compositing.
    return SUCCEEDED(DwmIsCompositionEnabled(&enabled)) && enabled;
}

}  // namespace qvo::platform
