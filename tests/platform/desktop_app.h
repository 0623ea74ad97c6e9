#pragma once
// A private X server of the chosen kind with a toolkit application and the platform backend
// on it. Declare it first in a fixture: members declared later (windows, child programs)
// then go before it, so no X client outlives its server.

#include <QApplication>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/window_system.h"
#include "x_session.h"

namespace qvo::test {

class DesktopApp {
public:
    // `x_resources` as `xrdb` would set them (say "Xft.dpi:\t144\n"); none when empty.
    explicit DesktopApp(Desktop desktop, const std::vector<MonitorArea>& monitors = {},
                        const std::string& x_resources = {})
        : session_(std::make_unique<XSession>(desktop)) {
        if (!monitors.empty()) define_monitors(monitors);
        if (!x_resources.empty()) set_x_resources(x_resources);
        // The shared test setup runs the toolkit offscreen; these tests need real windows.
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        app_ = std::make_unique<QApplication>(argc_, argv_);
        windows_ = platform::create_window_system();
    }
    ~DesktopApp() {
        windows_.reset();
        app_.reset();
        session_.reset();
    }
    platform::WindowSystem* windows() const { return windows_.get(); }

private:
    std::unique_ptr<XSession> session_;
    std::unique_ptr<QApplication> app_;
    std::unique_ptr<platform::WindowSystem> windows_;
    static inline int argc_ = 1;
    static inline char arg0_[] = "desktop_tests";
    static inline char* argv_[] = {arg0_, nullptr};
};

}  // namespace qvo::test
