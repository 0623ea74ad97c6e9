// The control center on a real X server with a window manager: it steps aside for a capture
// or the preview and comes back exactly where the user had put it, not where the manager
// would place a new window.

#include <gtest/gtest.h>

#include <QApplication>

#include "core/config.h"
#include "core/defaults.h"
#include "desktop_app.h"
#include "support/temp_dir.h"
#include "ui/control_center/control_center.h"
#include "ui/control_center/fixture.h"

namespace {

using namespace qvo;
using namespace qvo::test;

class ControlCenterPlacementTest : public ::testing::TestWithParam<Desktop> {
protected:
    unsigned long shown_window() {
        unsigned long id = 0;
        EXPECT_TRUE(wait_until([&] { return (id = find_window(title_)) != 0; }));
        return id;
    }
    // Where the inside of the window is once it stopped moving.
    static cv::Rect settled_area(unsigned long id) {
        cv::Rect area;
        wait_until(
            [&] {
                const cv::Rect before = window_area(id);
                wait_until([] { return false; }, std::chrono::milliseconds(150));
                area = window_area(id);
                return area == before;
            },
            std::chrono::seconds(5));
        return area;
    }

    DesktopApp desktop_{GetParam()};
    Config config_{DEFAULTS()};
    FakeActions actions_;
    TempDir program_;
    std::string title_;
};

TEST_P(ControlCenterPlacementTest, ComesBackWhereItWasAfterSteppingAside) {
    ControlCenter center(config_, actions_, actions_, program_.path());
    title_ = center.windowTitle().toStdString();
    center.show();
    const unsigned long id = shown_window();
    const cv::Rect first = settled_area(id);

    // The user drags it by its title bar somewhere else.
    fake_drag({first.x + 300, first.y - 8}, {first.x + 300 + 173, first.y - 8 + 91});
    const cv::Rect moved = settled_area(id);
    ASSERT_NE(moved.tl(), first.tl()) << "the drag did not move the window";

    // Twice, as a capture and then the preview would: no drift either.
    for (int round = 0; round < 2; ++round) {
        center.hide();
        ASSERT_TRUE(wait_until([&] { return find_window(title_) == 0; }));
        wait_until([] { return false; }, std::chrono::milliseconds(300));
        center.show();
        center.raise();
        const cv::Rect back = settled_area(shown_window());
        save_artifact("control_center_back_" + desktop_name(GetParam()) + "_" + std::to_string(round), grab_root());
        EXPECT_EQ(back, moved) << "round " << round << ": back at " << back.x << "," << back.y << " instead of "
                               << moved.x << "," << moved.y;
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, ControlCenterPlacementTest,
                         ::testing::Values(Desktop::window_manager, Desktop::compositing_manager), desktop_label);

}  // namespace
