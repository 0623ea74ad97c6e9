#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include "platform/native_overlay.h"
#include "platform/own_windows.h"
#include "platform/platform_error.h"
#include "platform/x11/x11_windows.h"
#include "platform/x11/xlib.h"

#include <X11/extensions/shape.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace qvo::platform {
namespace {

using namespace x11;

// Our windows belong to the toolkit's connection; requests on it are ordered after the
// toolkit's own (window creation, mapping), which a second connection could overtake.
Display* gui_display() {
    auto* x11_app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11_app ? x11_app->display() : nullptr;
    if (!display) throw PlatformError("the toolkit has no X11 display");
    return display;
}

bool overlaps(const XWindowAttributes& a, const XWindowAttributes& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Where the overlay belongs among the top-level windows (bottom to top) that overlap it:
// just above the highest one of another program, and under the lowest of ours above that
// (the control center, the preview, dialogs), so those stay readable and usable.
struct StackSlot {
    std::ptrdiff_t top_foreign = -1;   // index of that foreign window; -1 when none overlaps
    std::optional<std::size_t> lid;    // index of that window of ours; none when none is above
};

StackSlot stack_slot(Display* display, const std::vector<Window>& stack, Window self, const XWindowAttributes& area) {
    StackSlot slot;
    // From the top down: only the windows above the highest foreign one matter, and on a busy
    // desktop they are few.
    for (std::size_t i = stack.size(); i-- > 0;) {
        XWindowAttributes other;
        if (stack[i] == self || !XGetWindowAttributes(display, stack[i], &other) || other.map_state != IsViewable ||
            other.c_class == InputOnly || !overlaps(area, other))
            continue;
        if (!is_own_window(display, stack[i]) && !is_own_window(display, client_of(display, stack[i]))) {
            slot.top_foreign = static_cast<std::ptrdiff_t>(i);
            break;
        }
        slot.lid = i;
    }
    return slot;
}

}  // namespace

void set_click_through(NativeWindowId window) {
    Display* display = gui_display();
    // An empty input region: the server delivers pointer events to the window beneath.
    XShapeCombineRectangles(display, window, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    XFlush(display);
}

void set_interactive(NativeWindowId window) {
    Display* display = gui_display();
    XShapeCombineMask(display, window, ShapeInput, 0, 0, 0, ShapeSet);
    XFlush(display);
}

void set_visible_region(NativeWindowId window, const std::vector<ScreenRect>& rects) {
    Display* display = gui_display();
    std::vector<XRectangle> shape;
    shape.reserve(rects.size());
    for (const ScreenRect& r : rects) {
        if (r.width() <= 0 || r.height() <= 0) continue;
        shape.push_back({static_cast<short>(r.x1), static_cast<short>(r.y1), static_cast<unsigned short>(r.width()),
                         static_cast<unsigned short>(r.height())});
    }
    XShapeCombineRectangles(display, window, ShapeBounding, 0, 0, shape.data(), static_cast<int>(shape.size()),
                            ShapeSet, Unsorted);
    XFlush(display);
}

void set_exclude_from_capture(NativeWindowId window) { mark_own_window(window); }

NativeWindowId focused_window() {
    Display* display = gui_display();
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    // PointerRoot (1) and None (0) name no window.
    return focus > PointerRoot ? static_cast<NativeWindowId>(focus) : 0;
}

void focus_window(NativeWindowId window) {
    Display* display = gui_display();
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
        throw PlatformError("the window to focus is not on screen");
    XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
    XFlush(display);
}

bool keep_above(NativeWindowId window) {
    Display* display = gui_display();
    const Window frame = frame_of(display, window);
    XWindowAttributes ours;
    if (!XGetWindowAttributes(display, frame, &ours) || ours.map_state != IsViewable) return false;
    Window root_return = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count)) return false;
    const std::vector<Window> stack(children, children + count);  // bottom to top
    if (children) XFree(children);
    const auto self = std::find(stack.begin(), stack.end(), frame);
    if (self == stack.end()) return false;
    const StackSlot slot = stack_slot(display, stack, frame, ours);
    const std::ptrdiff_t at = self - stack.begin();
    if (at > slot.top_foreign && (!slot.lid || at < static_cast<std::ptrdiff_t>(*slot.lid))) return false;
    if (!slot.lid) {
        XRaiseWindow(display, frame);
    } else {
        XWindowChanges changes{};
        changes.sibling = stack[*slot.lid];
        changes.stack_mode = Below;
        XConfigureWindow(display, frame, CWSibling | CWStackMode, &changes);
    }
    XFlush(display);
    return true;
}

bool is_compositing_manager_running() {
    const DisplayPtr display = open_display();
    const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display.get()));
    return XGetSelectionOwner(display.get(), atom(display.get(), name.c_str())) != 0;
}

}  // namespace qvo::platform
