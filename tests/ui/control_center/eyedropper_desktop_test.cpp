// The eyedropper on a real X server: the control center steps aside, the picture of the
// screen comes up, a click hands back the colour of the window beneath, Escape hands back
// nothing, and the control center is visible again either way.

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

#include "platform/image_mat.h"
#include "platform/window_system.h"
#include "ui/control_center/dialogs.h"
#include "ui/control_center/eyedropper_window.h"
#include "desktop_fixture.h"

namespace {

using namespace qvo;
using namespace qvo::test;

// Collects every dialog text into a vector shared with the fixture, which keeps its handle after
// the log is moved into CatalogueDialogs; ask_yes_no always declines.
struct ErrorLog final : DialogPresenter {
    std::shared_ptr<std::vector<std::string>> texts = std::make_shared<std::vector<std::string>>();
    void info(const std::string&, const std::string& x) override { texts->push_back(x); }
    void warning(const std::string&, const std::string& x) override { texts->push_back(x); }
    void error(const std::string&, const std::string& x) override { texts->push_back(x); }
    bool ask_yes_no(const std::string&, const std::string&) override { return false; }
};

// Counts pixels whose three channels each lie within 0x16..0x1E; the test uses this to tell
// whether the read-out box is drawn inside an area.
int count_read_out_fill(const cv::Mat& bgr) {
    cv::Mat hits;
    cv::inRange(bgr, cv::Scalar(0x16, 0x16, 0x16), cv::Scalar(0x1E, 0x1E, 0x1E), hits);
    return cv::countNonZero(hits);
}

class EyedropperDesktopTest : public DesktopTest {
protected:
    EyedropperDesktopTest() {
        auto log = std::make_unique<ErrorLog>();
        // The shared vector is taken before the log is moved away, so errors_ can still read it
        // after the move.
        errors_ = log->texts;
        // Dialog texts come out in English through the language callback.
        dialogs_ = std::make_unique<CatalogueDialogs>(std::move(log), [] { return std::string("en"); });
    }

    // A stand-in for the control center, away from the target.
    void show_control_center() {
        // The target window spans x 200..600 and y 150..450, so this window at x 900 is clear of
        // it and cannot be what the eyedropper samples.
        center_ = std::make_unique<QWidget>();
        center_->setWindowTitle("Control Center Stand-in");
        center_->setGeometry(900, 100, 300, 200);
        center_->show();
        ASSERT_TRUE(wait_until([&] { return find_window("Control Center Stand-in") != 0; }));
    }

    void open_eyedropper() {
        picked_.clear();
        start_eyedropper(
            center_.get(),
            [this] {
                // The capture hands back BGR rows with their own stride; .copy() detaches the
                // QImage from the frame's buffer, which dies when the lambda returns.
                const platform::Image frame = windows_->capture_screen(std::nullopt);
                return QImage(frame.bgr.data(), frame.width, frame.height, static_cast<qsizetype>(frame.stride()),
                              QImage::Format_BGR888)
                    .copy();
            },
            *dialogs_, [this](const std::string& colour) { picked_.push_back(colour); });
        // start_eyedropper has to hide the control center before returning, not later.
        EXPECT_FALSE(center_->isVisible());
        // Waits both for the Qt widget and for the window system to know its title, so clicks go
        // to a mapped window.
        ASSERT_TRUE(wait_until([] { return eyedropper() != nullptr && find_window("QVO_Eyedropper") != 0; }));
    }

    static QWidget* eyedropper() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowTitle() == "QVO_Eyedropper" && w->isVisible()) return w;
        return nullptr;
    }

    // Succeeds only when the eyedropper is gone and the control center shows again, whether a
    // colour was picked or not.
    bool closed_and_back() {
        return wait_until([&] { return eyedropper() == nullptr && center_->isVisible(); });
    }

    std::unique_ptr<QWidget> center_;
    std::unique_ptr<CatalogueDialogs> dialogs_;
    std::shared_ptr<std::vector<std::string>> errors_;
    std::vector<std::string> picked_;
};

TEST_P(EyedropperDesktopTest, ClickHandsBackTheColourBeneathAndEscapeNothing) {
    const platform::ScreenRect target = start({"Eyedropper Target", "400x300+200+150", "#3366cc"});
    show_control_center();

    open_eyedropper();
    // A point 100 right of and 120 below the target's corner lies inside its 400x300 fill; the
    // picked colour comes back as the upper-case form of the fill given at start.
    const int x = target.x1 + 100;
    const int y = target.y1 + 120;
    fake_click(x, y);
    ASSERT_TRUE(closed_and_back());
    EXPECT_EQ(picked_, std::vector<std::string>{"#3366CC"});

    open_eyedropper();
    // The read-out follows the pointer; keep a picture of it for people to look at.
    QWidget* window = eyedropper();
    const QPointF at(x, y);
    // A synthetic move sent straight to the widget makes the read-out follow without moving the
    // real pointer; the wait lets it repaint before the root grab.
    QMouseEvent move(QEvent::MouseMove, window->mapFromGlobal(at), at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(window, &move);
    wait_until([] { return false; }, std::chrono::milliseconds(300));
    const cv::Mat screen = grab_root();
    save_artifact("eyedropper_" + desktop_name(GetParam()), screen);
    // On screen the read-out's box shows; our own captures must not see the eyedropper.
    const cv::Rect box(x + 15, y - 25, 90, 20);
    EXPECT_GT(count_read_out_fill(screen(box)), 500);
    EXPECT_EQ(count_read_out_fill(platform::to_mat(windows_->capture_screen(std::nullopt))(box)), 0);
    // Press then release, as a real key stroke, to cancel without picking.
    fake_key("Escape", true);
    fake_key("Escape", false);
    ASSERT_TRUE(closed_and_back());
    EXPECT_TRUE(picked_.empty());
    EXPECT_TRUE(errors_->empty());
}

// Runs once with a window manager and once without one.
INSTANTIATE_TEST_SUITE_P(Desktops, EyedropperDesktopTest,
                         ::testing::Values(Desktop::window_manager, Desktop::no_window_manager), desktop_label);

}  // namespace
