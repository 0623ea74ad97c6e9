#pragma once
// Xlib for the backend's own source files only: its macros (None, Bool, Status...) break
// Qt headers, so nothing outside src/platform/x11/*.cpp includes this, and those files
// include any Qt header before it.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qvo::platform::x11 {

// XInitThreads and a non-fatal error handler, once per process, before any connection.
void init_xlib();

struct DisplayCloser {
    void operator()(Display* display) const;
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// A new connection to $DISPLAY; throws PlatformError when there is none.
DisplayPtr open_display();

Atom atom(Display* display, const char* name);

// The 32-bit items of a property (windows, atoms, cardinals); empty when absent.
std::vector<unsigned long> read_cardinals(Display* display, Window window, Atom property, Atom type);
std::optional<std::string> read_utf8_property(Display* display, Window window, Atom property);

}  // namespace qvo::platform::x11
