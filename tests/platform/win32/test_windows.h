#pragma once
// Windows with known pixels for the backend's tests: a target in a second process (our own
// windows are never found nor captured), and plain windows of the test process itself.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/window_system.h"

namespace qvo::test {

// The pixel the target window paints at (x, y) of a client area of `width` x `height`:
// four quadrants of distinct colours, as B, G, R.
struct Bgr {
    unsigned char b, g, r;
    bool operator==(const Bgr&) const = default;
};
Bgr target_pixel(int x, int y, int width, int height);

// Runs this test program again as a window with `title` whose client area covers `area`,
// painted with target_pixel. Closed when the object goes.
class TargetWindow {
public:
    TargetWindow(const std::string& title, const platform::ScreenRect& area);
    ~TargetWindow();
    TargetWindow(const TargetWindow&) = delete;
    TargetWindow& operator=(const TargetWindow&) = delete;
    HWND handle() const { return window_; }

private:
    PROCESS_INFORMATION process_{};
    HWND window_ = nullptr;
};

// The body of the second process; returns its exit code.
int run_target_window(int argc, wchar_t** argv);

// A plain shown window of this process; destroyed with the object.
class OwnWindow {
public:
    OwnWindow(const std::string& title, const platform::ScreenRect& area, DWORD style = WS_POPUP);
    ~OwnWindow();
    OwnWindow(const OwnWindow&) = delete;
    OwnWindow& operator=(const OwnWindow&) = delete;
    HWND handle() const { return window_; }

private:
    HWND window_ = nullptr;
};

class WindowSystemTest : public ::testing::Test {
protected:
    std::unique_ptr<platform::WindowSystem> windows_ = platform::create_window_system();
};

// Handles this thread's messages while waiting; true as soon as `done` holds.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace qvo::test
