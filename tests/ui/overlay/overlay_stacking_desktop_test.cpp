// The overlay among windows on a real X server: above the target and any other program's
// window, below our own windows (the control center, a dialog of it), which stay readable
// and usable where they overlap a box; and neither shows in our captures of the target.

#include <gtest/gtest.h>

#include <memory>

#include <QDialog>
#include <QPainter>
#include <QWidget>

#include <opencv2/imgproc.hpp>

#include "core/config.h"
#include "core/defaults.h"
#include "overlay_blocks.h"
#include "overlay_screen.h"
#include "platform/image_mat.h"
#include "platform/window_system.h"
#include "ui/overlay/overlay_window.h"
#include "desktop_app.h"

namespace {

using namespace qvo;
using namespace qvo::test;

// A plain window of ours in one colour, as the control center or a dialog would be.
class SolidWindow : public QDialog {
public:
    SolidWindow(const QString& title, QColor colour, QWidget* parent = nullptr) : QDialog(parent), colour_(colour) {
        setWindowTitle(title);
        setModal(false);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour_); }

private:
    QColor colour_;
};

int count_near(const cv::Mat& bgr, const cv::Scalar& colour) {
    cv::Mat hits;
    cv::inRange(bgr, colour - cv::Scalar(12, 12, 12), colour + cv::Scalar(12, 12, 12), hits);
    return cv::countNonZero(hits);
}

const cv::Scalar MAGENTA_BGR(0xC0, 0x00, 0xC0);
const cv::Scalar ORANGE_BGR(0x00, 0x80, 0xF0);

class OverlayStackingTest : public ::testing::TestWithParam<Desktop> {
protected:
    platform::ScreenRect start(const TargetOptions& options) {
        targets_.push_back(start_target(options));
        return test::rect_when_shown(*windows_, options.title);
    }
    // Shows `window` with its inside over `area` (screen pixels) and waits until it is there.
    static void show_over(QWidget& window, const cv::Rect& area) {
        window.setGeometry(area.x - 20, area.y - 20, area.width + 40, area.height + 40);
        window.show();
        ASSERT_TRUE(wait_until([&] { return find_window(window.windowTitle().toStdString()) != 0; }));
    }

    DesktopApp desktop_{GetParam()};
    platform::WindowSystem* windows_ = desktop_.windows();
    std::vector<ChildProcess> targets_;
    Config config_{DEFAULTS()};
    OverlayModel model_{config_};
    std::unique_ptr<OverlayWindow> overlay_;
    std::unique_ptr<SolidWindow> center_;
};

TEST_P(OverlayStackingTest, OurWindowsStayAboveTheOverlayAndOtherProgramsBelowIt) {
    const std::string name = desktop_name(GetParam());
    const platform::ScreenRect target = start({"Quelvo Stacking Target", "800x600+300+200", "#00c000"});
    overlay_ = std::make_unique<OverlayWindow>(config_, model_);
    overlay_->show_window(CaptureRect{target.x1, target.y1, target.x2, target.y2});
    render_texts(model_, *overlay_,
                 {{"Open the gate", "Gate opened", {100, 80, 400, 120}},
                  {"Talk to the guard", "The guard speaks", {150, 400, 600, 440}}});
    ASSERT_EQ(overlay_->visual_items().size(), 2u);
    const cv::Rect first = test::box_on_screen(*overlay_, 0, target);
    const cv::Rect second = test::box_on_screen(*overlay_, 1, target);
    ASSERT_TRUE(wait_until([&] { return count_box_colour(grab_root(first)) >= first.area() * 6 / 10; }));

    // The control center opened over the left half of the first box, then a dialog of it
    // over the whole second box. The first box's right half stays in sight: the overlay goes
    // under our windows, not under the target.
    const cv::Rect covered(first.x, first.y, first.width / 2 - 20, first.height);
    const cv::Rect uncovered(first.x + first.width / 2 + 1, first.y, first.width - first.width / 2 - 1, first.height);
    center_ = std::make_unique<SolidWindow>("Stacking Control Center", QColor(0xC0, 0x00, 0xC0));
    show_over(*center_, covered);
    auto* dialog = new SolidWindow("Stacking Dialog", QColor(0xF0, 0x80, 0x00), center_.get());
    show_over(*dialog, second);
    cv::Mat screen;
    const auto first_half_shown = [&] { return count_box_colour(screen(uncovered)) >= uncovered.area() / 2; };
    const auto ours_on_top = [&] {
        screen = grab_root();
        return count_near(screen(covered), MAGENTA_BGR) == covered.area() &&
               count_near(screen(second), ORANGE_BGR) == second.area() && first_half_shown();
    };
    EXPECT_TRUE(wait_until(ours_on_top, std::chrono::seconds(3)));
    save_artifact("overlay_stacking_" + name + "_ours_above", screen);

    // Showing the overlay again (every cycle does) must not put it over them either.
    overlay_->show_window(CaptureRect{target.x1, target.y1, target.x2, target.y2});
    overlay_->redraw_active_items();
    EXPECT_TRUE(wait_until(ours_on_top, std::chrono::seconds(3)));

    // Another program's window over a box: the overlay comes back above it. The control
    // center brought back to the front is above the overlay again, the other window not.
    dialog->hide();
    center_->hide();
    const platform::ScreenRect other = start({"Quelvo Stacking Other", "500x200+350+550", "#3366cc"});
    ASSERT_TRUE(second.x >= other.x1 && second.y >= other.y1 && second.br().x <= other.x2 &&
                second.br().y <= other.y2);
    const auto second_shown = [&] { return count_box_colour((screen = grab_root())(second)) >= second.area() * 6 / 10; };
    EXPECT_TRUE(wait_until(second_shown));
    save_artifact("overlay_stacking_" + name + "_other_below", screen);
    center_->show();
    center_->raise();
    EXPECT_TRUE(wait_until(
        [&] {
            return second_shown() && count_near(screen(covered), MAGENTA_BGR) == covered.area() && first_half_shown();
        },
        std::chrono::seconds(3)));
    save_artifact("overlay_stacking_" + name + "_center_back", screen);

    // Our capture of the target holds neither the boxes nor our windows.
    const cv::Mat frame = platform::to_mat(windows_->capture_screen(target));
    save_artifact("overlay_stacking_" + name + "_capture", frame);
    EXPECT_EQ(count_box_colour(frame), 0);
    EXPECT_EQ(count_near(frame, MAGENTA_BGR), 0);
}

INSTANTIATE_TEST_SUITE_P(Desktops, OverlayStackingTest,
                         ::testing::Values(Desktop::window_manager, Desktop::no_window_manager), desktop_label);

}  // namespace
