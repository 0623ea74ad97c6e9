#include "platform/x11/drawn_areas.h"

#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>

namespace qvo::platform::x11 {
namespace {

// Put in the region before each read: a read that fails (the window and its damage went,
// maybe its id came back for another window) leaves it there, and it means "not known".
constexpr XRectangle kNotKnown{-32768, -32768, 65535, 65535};

bool is_not_known(const XRectangle& r) {
    return r.x == kNotKnown.x && r.y == kNotKnown.y && r.width == kNotKnown.width && r.height == kNotKnown.height;
}

}  // namespace

DrawnAreas::DrawnAreas(Display* display) : display_(display) {
    int error_base = 0, fixes_events = 0, fixes_errors = 0, major = 1, minor = 1, fixes_major = 2, fixes_minor = 0;
    available_ = XDamageQueryExtension(display_, &event_base_, &error_base) &&
                 XDamageQueryVersion(display_, &major, &minor) &&
                 XFixesQueryExtension(display_, &fixes_events, &fixes_errors) &&
                 XFixesQueryVersion(display_, &fixes_major, &fixes_minor) && fixes_major >= 2;
    if (available_) region_ = XFixesCreateRegion(display_, nullptr, 0);
}

DrawnAreas::~DrawnAreas() {
    forget();
    if (region_) XFixesDestroyRegion(display_, region_);
}

void DrawnAreas::forget() {
    if (damage_) XDamageDestroy(display_, damage_);  // an error when its window went: ignored
    damage_ = 0;
    window_ = 0;
}

void DrawnAreas::watch(Window window) {
    forget();
    // One event when the damage turns non-empty; the areas themselves are read on asking.
    damage_ = XDamageCreate(display_, window, XDamageReportNonEmpty);
    window_ = window;
}

std::optional<std::vector<ScreenRect>> DrawnAreas::since_last_ask(Window window) {
    if (!available_ || !window) return std::nullopt;
    if (window != window_) {
        watch(window);
        return std::nullopt;
    }
    XRectangle not_known = kNotKnown;
    XFixesSetRegion(display_, region_, &not_known, 1);
    XDamageSubtract(display_, damage_, None, region_);  // the damage into the region, emptied
    int count = 0;
    XRectangle* rects = XFixesFetchRegion(display_, region_, &count);
    XEvent event;
    while (XCheckTypedEvent(display_, event_base_ + XDamageNotify, &event)) {
    }
    std::optional<std::vector<ScreenRect>> drawn;
    if (rects && !(count == 1 && is_not_known(rects[0]))) {
        drawn.emplace();
        for (int i = 0; i < count; ++i) {
            const XRectangle& r = rects[i];
            drawn->push_back({r.x, r.y, r.x + r.width, r.y + r.height});
        }
    }
    if (rects) XFree(rects);
    if (!drawn) forget();  // watched anew at the next ask
    return drawn;
}

}  // namespace qvo::platform::x11
