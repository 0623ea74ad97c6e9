#pragma once
// Real X servers for window tests: a private Xvfb per test, with or without a window
// manager, a compositing manager or the Composite extension. Private, because tests run in
// parallel and windows, focus and typed keys of one must never reach another. Child programs
// are stopped at the end, X clients of the test first, so no connection outlives its server.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "support/wait.h"

namespace qvo::test {

// `wayland_session`: a headless Wayland compositor (weston, software rendering) with
// Xwayland; the display is Xwayland's, X11 clients are managed by the compositor, and the
// root window cannot be read (grab the compositor's output instead).
enum class Desktop { window_manager, no_window_manager, compositing_manager, no_composite_extension, wayland_session };
std::string desktop_name(Desktop desktop);
inline void PrintTo(Desktop desktop, std::ostream* out) { *out << desktop_name(desktop); }
// Names parameterised tests after their desktop.
inline std::string desktop_label(const ::testing::TestParamInfo<Desktop>& info) { return desktop_name(info.param); }

class ChildProcess {
public:
    ChildProcess() = default;
    // `quiet` sends the program's output to /dev/null instead of the test's log.
    explicit ChildProcess(const std::vector<std::string>& argv, bool quiet = true);
    static ChildProcess adopt(pid_t pid);
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ~ChildProcess();
    void stop();
    // Waits for the program to end by itself; stops it when it takes longer.
    void finish(std::chrono::milliseconds timeout);
    void signal(int number) const;
    pid_t pid() const { return pid_; }
    bool running();

private:
    pid_t pid_ = -1;
};

class XSession {
public:
    // Starts the server and its helpers and points $DISPLAY at it; throws when it cannot.
    explicit XSession(Desktop desktop);
    ~XSession();
    void stop();

private:
    void start_private_server(bool composite);
    void start_wayland_session();
    void wait_for_root_property(const char* what, bool selection);
    void wait_until_managing();

    std::vector<ChildProcess> helpers_;  // window manager, compositor (stopped first)
    ChildProcess server_;
};

// A monitor of the screen as RandR names it (what the platform layer reads as the primary one).
struct MonitorArea {
    std::string name;
    cv::Rect area;
    bool primary = false;
};
// Sets the X resources (as `xrdb` does): "Xft.dpi:\t144\n" makes the toolkit scale by 1.5.
// Call before the toolkit starts.
void set_x_resources(const std::string& resources);

// Defines the screen's monitors; the primary one takes the screen's output, so the server's
// own monitor for that output goes. Call before the toolkit starts.
void define_monitors(const std::vector<MonitorArea>& monitors);

// Stands in for a window manager that keeps the windows of other desktops unmapped in normal
// state and still lists them. Without a real window manager only.
class ListingWindowManager {
public:
    ListingWindowManager();
    ~ListingWindowManager();
    // A client of ours with this title that is never shown.
    unsigned long add_hidden_client(const std::string& title);
    // Publishes the client list, bottom to top.
    void list(const std::vector<unsigned long>& stacking);

private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
};

// The project's test target ("game") with a title, geometry and background colour.
struct TargetOptions {
    TargetOptions(std::string title_, std::string geometry_ = "800x600+300+200", std::string background_ = "#00c000",
               std::filesystem::path events_ = {})
        : title(std::move(title_)), geometry(std::move(geometry_)), background(std::move(background_)),
          events(std::move(events_)) {}
    std::string title;
    std::string geometry;
    std::string background;
    std::filesystem::path events;
    std::vector<std::string> lines;  // "x,y,point size,#rrggbb,font family,text"
};
ChildProcess start_target(const TargetOptions& options);

// Plain XGetImage of the root window (or of `area` of it), as any screenshot tool sees the
// screen. Any thread may call it.
cv::Mat grab_root(const std::optional<cv::Rect>& area = std::nullopt);
// The Wayland compositor's whole output, as its screenshot tool writes it; empty when it
// cannot be taken. Only in a `wayland_session`.
cv::Mat grab_compositor_output();

// Pixels close to pure red / the targets' green.
int count_red(const cv::Mat& bgr);
int count_green(const cv::Mat& bgr);
// Pixels of the overlay's default box colour (#191919).
int count_box_colour(const cv::Mat& bgr);
// The smallest rectangle around every pixel of that colour: where the translation boxes are.
cv::Rect box_colour_bounds(const cv::Mat& bgr);

// Saves a test picture under the build folder's artifacts/platform.
void save_artifact(const std::string& name, const cv::Mat& bgr);

bool window_manager_running();

// How many top-level windows have exactly this title.
int count_windows(const std::string& title);

// The client window of the first top-level whose title contains `part`, or 0.
unsigned long find_window(const std::string& part);

// Where a window's inside is on the screen, in screen pixels.
cv::Rect window_area(unsigned long window);

// Input through the XTEST extension, as if typed or clicked on the real devices.
void fake_key(const std::string& keysym_name, bool down);
// Holds the keys down in order and lets go in reverse, as a combination is typed.
void press_keys(const std::vector<std::string>& keysym_names);
// Button 4 and 5 turn the wheel up and down.
void fake_click(int x, int y, unsigned button = 1);
// Presses the left button at `from`, moves to `to` in steps and lets go there.
void fake_drag(cv::Point from, cv::Point to);
void focus_window(unsigned long window);
void minimise_window(unsigned long window);

}  // namespace qvo::test
