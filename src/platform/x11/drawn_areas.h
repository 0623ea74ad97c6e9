#pragma once
// What a window drew since we last asked, from the X server's Damage extension: a window that
// drew nothing around the drawn boxes need not be read at all.

#include <optional>
#include <vector>

#include "platform/window_system.h"
#include "platform/x11/xlib.h"

namespace qvo::platform::x11 {

class DrawnAreas {
public:
    explicit DrawnAreas(Display* display);
    ~DrawnAreas();
    DrawnAreas(const DrawnAreas&) = delete;
    DrawnAreas& operator=(const DrawnAreas&) = delete;

    // The areas (in the window's own coordinates) `window` drew since the last call for it;
    // nullopt when that is not known: the first call for a window, after the window went, or
    // on a server without the extension.
    std::optional<std::vector<ScreenRect>> since_last_ask(Window window);

private:
    void watch(Window window);
    void forget();

    Display* display_;
    bool available_ = false;
    int event_base_ = 0;
    Window window_ = 0;
    unsigned long damage_ = 0;
    unsigned long region_ = 0;
};

}  // namespace qvo::platform::x11
