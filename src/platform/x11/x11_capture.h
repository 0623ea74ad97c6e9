#pragma once
// Reading pixels without our own windows: every window is read from its composite pixmap
// (its own contents, whatever lies above it on screen), through a shared-memory segment.

#include <chrono>
#include <optional>
#include <unordered_map>

#include <opencv2/core.hpp>

#include "platform/image.h"
#include "platform/window_system.h"
#include "platform/x11/shm_reader.h"
#include "platform/x11/xlib.h"

namespace qvo::platform::x11 {

class Capturer {
public:
    explicit Capturer(Display* display);

    bool has_composite() const { return has_composite_; }

    // Starts reading `window` offscreen ahead of its first capture, which then need not wait
    // for the program to repaint it. Call when a target is found.
    void prepare(Window window);

    // The window's own pixels for `parts` (in its own coordinates) of `rect`, its screen
    // rectangle, also where it is covered or off screen. Throws PlatformError when the window
    // has no pixels (gone or unmapped).
    std::vector<Image> capture_window(Window window, const ScreenRect& rect, const std::vector<ScreenRect>& parts);
    // The screen within `rect` as the top-level windows other than ours paint it.
    Image compose(const ScreenRect& rect);
    // A plain grab of the screen, for servers without the Composite extension.
    Image root_grab(const ScreenRect& rect);

private:
    struct Layer {
        Window window;
        XWindowAttributes attributes;
        cv::Rect area;  // on screen, border included
    };
    std::vector<Layer> visible_layers(const cv::Rect& clip);
    bool is_own_top_level(Window top_level);
    struct Redirection {
        std::chrono::steady_clock::time_point at;
        Window parent;  // when it was redirected
    };
    // Redirects `window` unless it already is (and, with `parent` given, still has that
    // parent); when it was redirected. Does not wait.
    std::chrono::steady_clock::time_point redirect_now(Window window, std::optional<Window> parent);
    // Returns once a window redirected at `redirected` has had its time to repaint.
    void wait_for_repaint(std::chrono::steady_clock::time_point redirected);
    // Reads each of `sources` into the target of the same index (of the same size).
    void read_pixmap(Window window, const XWindowAttributes& attributes, const std::vector<cv::Rect>& sources,
                     const std::vector<cv::Mat>& targets);
    cv::Rect screen_area() const;

    Display* display_;
    bool has_composite_ = false;
    ShmReader reader_;
    std::unordered_map<Window, Redirection> redirected_;
    std::unordered_map<Window, bool> own_top_levels_;
};

}  // namespace qvo::platform::x11
