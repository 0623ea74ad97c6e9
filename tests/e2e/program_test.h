#pragma once
// The real program on a private X server with a window manager, its data folder in a
// temporary directory. On failure its logs go to the test's output.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/window_system.h"
#include "support/temp_dir.h"
#include "x_session.h"

namespace qvo::test {

class ProgramTest : public ::testing::Test {
protected:
    // The control center's title in English is the product name alone.
    static constexpr const char* CONTROL_CENTER_TITLE = "Quelvo";

    void SetUp() override {
        session_ = std::make_unique<XSession>(Desktop::window_manager);
        windows_ = qvo::platform::create_window_system();
        data_ = temp_ / "appdata";
        std::filesystem::create_directories(data_ / "QVO");
    }
    void TearDown() override {
        if (HasFailure()) {
            for (const char* name : {"app.log", "ocr.log", "translator.log", "performance.log", "verbose_blocks.log"})
                std::cout << "----- " << name << "\n" << read_file(log_file(name)) << std::endl;
        }
        program_.stop();
        target_.stop();
        windows_.reset();
        session_.reset();
    }

    std::filesystem::path config_file() const { return data_ / "QVO" / "config.json"; }
    std::filesystem::path log_file(const std::string& name) const { return data_ / "QVO" / "logs" / name; }

    void start_program() {
        ::setenv("APPDATA", data_.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        program_ = ChildProcess({QVO_PROGRAM}, false);
        ASSERT_TRUE(wait_until([] { return count_windows(CONTROL_CENTER_TITLE) == 1; }, std::chrono::seconds(30)));
    }
    // The client area of a shown window, waiting for it to appear.
    qvo::platform::ScreenRect window_rect(const std::string& title) {
        std::optional<qvo::platform::WindowGeometry> found;
        EXPECT_TRUE(wait_until([&] { return (found = windows_->get_window_rect_by_title(title)).has_value(); },
                               std::chrono::seconds(30)))
            << title;
        return found ? found->rect : qvo::platform::ScreenRect{};
    }

    std::unique_ptr<XSession> session_;
    std::unique_ptr<qvo::platform::WindowSystem> windows_;
    TempDir temp_;
    std::filesystem::path data_;
    ChildProcess target_;
    ChildProcess program_;
};

}  // namespace qvo::test
