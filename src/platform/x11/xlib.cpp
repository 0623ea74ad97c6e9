/*
 * Wraps the Xlib basics the backend needs: process-wide setup, owned display connections, atom
 * lookup and reads of 32-bit and UTF-8 window properties. init_xlib must run before any
 * connection, so open_display calls it itself. The property readers return empty results instead
 * of failing, in line with the non-fatal error handler.
 */
#include "platform/x11/xlib.h"

#include <mutex>

#include "log/log_utils.h"
#include "platform/platform_error.h"

namespace qvo::platform::x11 {
namespace {

// Xlib's default handler ends the process on any protocol error. A window can vanish
// between any two requests, so errors are expected and every caller checks the results.
int ignore_error(Display*, XErrorEvent*) { return 0; }

}  // namespace

// call_once runs the setup a single time however many threads call this, and XInitThreads has to
// come before any other Xlib call for threaded use.
void init_xlib() {
    static std::once_flag once;
    std::call_once(once, [] {
        XInitThreads();
        // The handler applies to the whole process, including connections opened elsewhere.
        XSetErrorHandler(ignore_error);
    });
}

void DisplayCloser::operator()(Display* display) const {
    if (display) XCloseDisplay(display);
}

DisplayPtr open_display() {
    init_xlib();
    // A null name makes Xlib use the DISPLAY environment variable.
    Display* display = XOpenDisplay(nullptr);
    if (!display) throw PlatformError("cannot open the X display");
    return DisplayPtr(display);
}

// With False the atom is created when it does not exist yet, rather than returned as None.
Atom atom(Display* display, const char* name) { return XInternAtom(display, name, False); }

std::vector<unsigned long> read_cardinals(Display* display, Window window, Atom property, Atom type) {
    Atom actual_type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> items;
    // Offset and length count 4-byte units, so up to 1<<20 items are read and a longer property is
    // cut there. Any format other than 32, or no data, leaves the vector empty.
    if (XGetWindowProperty(display, window, property, 0, 1 << 20, False, type, &actual_type, &format, &count,
                           &remaining, &data) == Success &&
        data && format == 32) {
        // Xlib hands 32-bit items over as longs.
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        items.assign(values, values + count);
    }
    if (data) XFree(data);
    return items;
}

std::optional<std::string> read_utf8_property(Display* display, Window window, Atom property) {
    Atom actual_type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::optional<std::string> text;
    // The length of 1<<16 four-byte units caps the text at 256 KiB; the string is built from count
    // bytes, not from a terminator.
    if (XGetWindowProperty(display, window, property, 0, 1 << 16, False, atom(display, "UTF8_STRING"), &actual_type,
                           &format, &count, &remaining, &data) == Success &&
        data && format == 8)
        text.emplace(reinterpret_cast<const char*>(data), count);
    if (data) XFree(data);
    return text;
}

}  // namespace qvo::platform::x11
