/*
 * Finds and describes top-level windows through Xlib tree queries and property reads.
 * list_top_levels prefers the window manager's stacking list and falls back to walking the root's
 * children when no live manager or no listed client exists. Both paths yield client windows, with
 * frames mapped down through client_of. window_geometry and window_title read one window's place
 * and name, and is_own_window filters out windows of this process. Every function treats a failed
 * request as an absent window, since a window can vanish between any two calls.
 */
#include "platform/x11/x11_windows.h"

#include <unistd.h>

#include <X11/Xutil.h>

#include "platform/own_windows.h"

namespace qvo::platform::x11 {
namespace {

// Values of the first WM_STATE item: a withdrawn client is skipped, and an iconic one counts as
// minimised.
constexpr long kWithdrawnState = 0, kIconicState = 3;

// WM_STATE of a client: absent without a window manager.
std::optional<long> wm_state(Display* display, Window window) {
    // The property type of WM_STATE is the WM_STATE atom itself, hence the same atom twice.
    const Atom wm_state_atom = atom(display, "WM_STATE");
    const auto items = read_cardinals(display, window, wm_state_atom, wm_state_atom);
    if (items.empty()) return std::nullopt;
    return static_cast<long>(items[0]);
}

// Empty when the window is gone; the Xlib array is copied into the vector and freed either way.
std::vector<Window> query_children(Display* display, Window window) {
    Window root_return = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<Window> out;
    if (XQueryTree(display, window, &root_return, &parent, &children, &count) && children)
        out.assign(children, children + count);
    if (children) XFree(children);
    return out;
}

// A running window manager names a live check window on the root.
bool window_manager_running(Display* display, Window root) {
    // The property names a window, and a stale id left by a manager that has exited fails
    // XGetWindowAttributes, so only a live check window counts.
    const auto check = read_cardinals(display, root, atom(display, "_NET_SUPPORTING_WM_CHECK"), XA_WINDOW);
    XWindowAttributes attributes;
    return !check.empty() && XGetWindowAttributes(display, check[0], &attributes);
}

std::vector<TopLevel> managed_top_levels(Display* display, Window root) {
    // _NET_CLIENT_LIST_STACKING runs bottom to top, so walking it in reverse yields the topmost
    // client first.
    const auto stacking = read_cardinals(display, root, atom(display, "_NET_CLIENT_LIST_STACKING"), XA_WINDOW);
    std::vector<TopLevel> out;
    for (auto it = stacking.rbegin(); it != stacking.rend(); ++it) {
        const Window client = *it;
        const auto state = wm_state(display, client);
        // A client without WM_STATE is kept; only an explicit withdrawn state drops it.
        if (state && *state == kWithdrawnState) continue;
        out.push_back({client});
    }
    return out;
}

std::vector<TopLevel> unmanaged_top_levels(Display* display, Window root) {
    const auto children = query_children(display, root);
    std::vector<TopLevel> out;
    // XQueryTree lists children bottom to top in stacking order, so the reverse walk again gives
    // topmost first.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, *it, &attributes)) continue;
        // Override-redirect windows are never managed clients, and input-only windows have no
        // pixels to capture.
        if (attributes.override_redirect || attributes.c_class == InputOnly) continue;
        if (attributes.map_state != IsViewable) continue;
        // A root child may be a frame; client_of descends to the window carrying WM_STATE, or
        // keeps the child when none does.
        out.push_back({client_of(display, *it)});
    }
    return out;
}

}  // namespace

std::vector<TopLevel> list_top_levels(Display* display) {
    const Window root = DefaultRootWindow(display);
    // A manager whose stacking list is missing or empty also falls back to the root walk.
    if (window_manager_running(display, root)) {
        auto managed = managed_top_levels(display, root);
        if (!managed.empty()) return managed;
    }
    return unmanaged_top_levels(display, root);
}

std::string window_title(Display* display, Window window) {
    // The UTF-8 _NET_WM_NAME wins; otherwise the legacy WM_NAME is converted from its encoding,
    // and an absent or unconvertible name gives an empty title.
    if (auto name = read_utf8_property(display, window, atom(display, "_NET_WM_NAME"))) return *name;
    XTextProperty property{};
    std::string title;
    if (XGetWMName(display, window, &property) && property.value) {
        char** list = nullptr;
        int count = 0;
        // A negative result is a failure, while a positive one counts unconvertible characters, so
        // >= Success also accepts a partly converted name.
        if (Xutf8TextPropertyToTextList(display, &property, &list, &count) >= Success && list && count > 0)
            title = list[0];
        if (list) XFreeStringList(list);
        XFree(property.value);
    }
    return title;
}

std::optional<WindowGeometry> window_geometry(Display* display, Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return std::nullopt;
    if (attributes.c_class == InputOnly) return std::nullopt;
    const auto state = wm_state(display, window);
    const bool minimized = state && *state == kIconicState;
    // An iconic window is still reported, flagged minimised; any other window that is not viewable
    // is absent.
    if (attributes.map_state != IsViewable && !minimized) return std::nullopt;
    int x = 0, y = 0;
    Window child = 0;
    // Translating the origin to the root gives the absolute position even inside a frame, where
    // the attributes' x and y are relative to the parent. A client at (10, 30) in a frame at (100,
    // 50) yields x 110 and y 80, and the right edge is 110 plus the width.
    if (!XTranslateCoordinates(display, window, attributes.root, 0, 0, &x, &y, &child)) return std::nullopt;
    return WindowGeometry{{x, y, x + attributes.width, y + attributes.height}, minimized};
}

Window parent_of(Display* display, Window window) {
    Window root_return = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // 0 when the query fails, as for a window that is gone.
    if (!XQueryTree(display, window, &root_return, &parent, &children, &count)) return 0;
    if (children) XFree(children);
    return parent;
}

Window frame_of(Display* display, Window window) {
    const Window root = DefaultRootWindow(display);
    Window current = window;
    // Climbs until the parent is the root. After 16 levels, or on a failed query, the window
    // itself is returned.
    for (int depth = 0; depth < 16; ++depth) {
        Window root_return = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, current, &root_return, &parent, &children, &count)) return window;
        if (children) XFree(children);
        // A parent of 0 means current is itself a root, so it is returned as is.
        if (parent == root || parent == 0) return current;
        current = parent;
    }
    return window;
}

Window client_of(Display* display, Window frame) {
    // A window that already carries WM_STATE is itself the client, as without a reparenting
    // manager.
    if (wm_state(display, frame)) return frame;
    std::vector<Window> level = query_children(display, frame);
    // Breadth-first over at most four levels below the frame, so the shallowest holder of WM_STATE
    // wins; when none is found the frame is returned.
    for (int depth = 0; depth < 4 && !level.empty(); ++depth) {
        std::vector<Window> next;
        for (Window child : level) {
            if (wm_state(display, child)) return child;
            const auto grandchildren = query_children(display, child);
            next.insert(next.end(), grandchildren.begin(), grandchildren.end());
        }
        level = std::move(next);
    }
    return frame;
}

bool is_own_window(Display* display, Window client) {
    // A marked window counts whatever its process. Otherwise the client's _NET_WM_PID must equal
    // this process's id, so a window without that property is not ours.
    if (is_marked_own_window(client)) return true;
    const auto pid = read_cardinals(display, client, atom(display, "_NET_WM_PID"), XA_CARDINAL);
    return !pid.empty() && static_cast<long>(pid[0]) == static_cast<long>(::getpid());
}

}  // namespace qvo::platform::x11
