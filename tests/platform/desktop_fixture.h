#pragma once
// A real desktop per test: the X server of the chosen kind, a toolkit application on it,
// the platform backend, and an overlay-like window of ours with a red box.

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>

#include "platform/keyboard_hook.h"
#include "ui/common/overlay_widget.h"
#include "platform/native_overlay.h"
#include "platform/window_system.h"
#include "support/temp_dir.h"
#include "desktop_app.h"
#include "x_session.h"

namespace qvo::test {

// Transparent except for one red box; counts the presses that reach it.
class RedBoxOverlay : public QWidget {
public:
    explicit RedBoxOverlay(QRect box) : box_(box) {}
    int presses = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), Qt::transparent);
        painter.fillRect(box_, QColor(255, 0, 0));
    }
    void mousePressEvent(QMouseEvent*) override { ++presses; }

private:
    QRect box_;
};

class DesktopTest : public ::testing::TestWithParam<Desktop> {
protected:
    DesktopTest() = default;
    explicit DesktopTest(const std::vector<MonitorArea>& monitors) : desktop_(GetParam(), monitors) {}

    // Starts a target and waits until the lookup finds it.
    platform::ScreenRect start(const TargetOptions& options) {
        targets_.push_back(start_target(options));
        std::optional<platform::WindowGeometry> found;
        const bool ok = wait_until(
            [&] {
                found = windows_->get_window_rect_by_title(options.title);
                return found.has_value();
            },
            std::chrono::seconds(30));
        if (!ok) {
            std::string shown;
            for (const auto& title : windows_->get_all_visible_windows()) shown += " [" + title + "]";
            const std::string state = targets_.back().running() ? "running" : "exited";
            throw std::runtime_error("target did not appear: " + options.title + " (" + state + "); windows:" + shown);
        }
        return found->rect;
    }

    // Our overlay over `area` (screen coordinates) with a red box at `box` inside it.
    void show_overlay(const QRect& area, const QRect& box) {
        overlay_ = std::make_unique<RedBoxOverlay>(box);
        prepare_overlay_widget(*overlay_);
        overlay_->setGeometry(area);
        // Without a compositing manager transparent pixels would be black: cut them away.
        overlay_->setMask(QRegion(box));
        const auto id = overlay_->winId();
        platform::set_exclude_from_capture(id);
        platform::set_click_through(id);
        overlay_->show();
        keeper_ = std::make_unique<AboveKeeper>(overlay_.get(), 50);
    }

    DesktopApp desktop_{GetParam()};
    platform::WindowSystem* windows_ = desktop_.windows();
    std::vector<ChildProcess> targets_;
    std::unique_ptr<platform::KeyboardHook> hook_;
    std::unique_ptr<RedBoxOverlay> overlay_;
    std::unique_ptr<AboveKeeper> keeper_;
    TempDir temp_;
};

}  // namespace qvo::test
