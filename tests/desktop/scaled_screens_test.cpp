// Scaled screens: captures, boxes and zones are in the screen's own pixels, Qt's windows in
// device-independent ones. At every scale the overlay's boxes must lie on their lines, as a
// screenshot of the whole screen shows them, with their text inside, and the eyedropper
// must pick the pixel under the pointer.

#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>

#include <gtest/gtest.h>

#include "core/config.h"
#include "core/defaults.h"
#include "editor/preview_fixture.h"
#include "editor/widgets/preview_window.h"
#include "records/zones.h"
#include "box_checks.h"
#include "platform/desktop_app.h"
#include "ui/control_center/eyedropper_window.h"
#include "ui/overlay/overlay_blocks.h"
#include "ui/overlay/overlay_window.h"

namespace {

using namespace qvo;
using namespace qvo::test;

// Set before the toolkit starts, which reads it once.
struct ScopedEnv {
    ScopedEnv(const char* name, const std::string& value) : name_(name) { setenv(name, value.c_str(), 1); }
    ~ScopedEnv() { unsetenv(name_); }
    const char* name_;
};

// Regroups nothing and redraws at once.
struct PreviewHost final : PreviewWindowHost {
    PreviewWindow* window = nullptr;
    MergeGroups none;
    SeparateGroups no_separates;
    void draw_preview_layout() override { qvo::draw_preview_layout(window, {none, no_separates}, {}); }
    void action_undo() override {}
    void action_redo() override {}
    void show_ocr_context_menu(QPoint) override {}
    void zone_added() override {}
};

cv::Mat to_mat(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_BGR888);
    return cv::Mat(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar*>(rgb.bits()), rgb.bytesPerLine()).clone();
}

// One way a user sets the scale: Qt's own factor, or the font resolution of the X resources
// with Qt's automatic scaling.
struct ScaleSetting {
    std::string name;
    std::string qt_scale_factor;  // unset when empty
    int xft_dpi = 0;              // unset when 0
    double ratio = 1.0;           // what Qt then reports
};
void PrintTo(const ScaleSetting& s, std::ostream* out) { *out << s.name; }
std::string setting_label(const ::testing::TestParamInfo<ScaleSetting>& info) { return info.param.name; }

std::string x_resources(const ScaleSetting& s) {
    return s.xft_dpi ? "Xft.dpi:\t" + std::to_string(s.xft_dpi) + "\n" : std::string();
}

class OverlayScaleTest : public ::testing::TestWithParam<ScaleSetting> {
protected:
    std::optional<ScopedEnv> factor_ = GetParam().qt_scale_factor.empty()
                                           ? std::nullopt
                                           : std::optional<ScopedEnv>(std::in_place, "QT_SCALE_FACTOR",
                                                                      GetParam().qt_scale_factor);
    DesktopApp desktop_{Desktop::no_window_manager, {}, x_resources(GetParam())};
    Config config_{DEFAULTS()};
    OverlayModel model_{config_};
    std::unique_ptr<OverlayWindow> window_;
};

TEST_P(OverlayScaleTest, BoxesLieOnTheirLinesInScreenPixels) {
    // The target's client area and two of its lines, in the screen's own pixels.
    const CaptureRect target{300, 200, 1100, 800};
    const std::vector<ShownText> lines = {{"Open the gate", "Gate opened", {100, 80, 400, 120}},
                                          {"Talk to the guard", "The guard speaks", {150, 400, 600, 440}}};
    window_ = std::make_unique<OverlayWindow>(config_, model_);
    window_->show_window(target);
    render_texts(model_, *window_, lines);
    ASSERT_EQ(window_->visual_items().size(), 2u);
    EXPECT_EQ(window_->picture_geometry(), target);
    EXPECT_DOUBLE_EQ(window_->devicePixelRatioF(), GetParam().ratio);

    cv::Mat root;
    std::vector<cv::Rect> boxes;
    const bool placed = wait_until([&] { return boxes_on_lines((root = grab_root()), target, lines, boxes); });
    save_artifact("overlay_scale_" + GetParam().name, root);
    ASSERT_TRUE(placed) << "first box at " << boxes[0].x << "," << boxes[0].y << " " << boxes[0].width << "x"
                        << boxes[0].height;
    // The text is drawn inside each box: the box is not a bare rectangle, and it is not cut.
    for (const cv::Rect& box : boxes) {
        const cv::Rect inner(box.x + 2, box.y + 2, box.width - 4, box.height - 4);
        EXPECT_LT(count_box_colour(root(inner)), inner.area() * 95 / 100);
    }
}

TEST_P(OverlayScaleTest, TheEyedropperPicksThePixelUnderThePointer) {
    // A picture of the primary monitor in its own pixels, one small square in another colour.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize pixels = screen->geometry().size() * screen->devicePixelRatio();
    QImage picture(pixels, QImage::Format_BGR888);
    picture.fill(QColor("#202020"));
    QPainter(&picture).fillRect(QRect(600, 400, 30, 30), QColor("#3366CC"));

    std::optional<std::string> picked;
    auto* window = new EyedropperWindow(picture, [&](const std::optional<std::string>& colour) { picked = colour; });
    window->move(screen->geometry().topLeft());
    window->show();
    ASSERT_TRUE(wait_until([] { return find_window("QVO_Eyedropper") != 0; }));
    fake_click(615, 415);  // in the square, in the screen's pixels
    ASSERT_TRUE(wait_until([&] { return picked.has_value(); }));
    EXPECT_EQ(*picked, "#3366CC");
}

// Zones are stored as fractions of the target's picture. One stored at another scale is
// drawn over the same screen pixels at this one, and a zone dragged on screen is stored as
// the pixels it spans.
TEST_P(OverlayScaleTest, ZonesAreStoredAndDrawnInScreenPixels) {
    const CaptureRect target{300, 200, 1100, 800};
    append_zone(config_, INCLUDE_ZONES, Zone{0.125, 0.25, 0.5, 0.5});  // 100,150 to 400,300 in the target
    config_.set("zone_mode", "inclusion");
    window_ = std::make_unique<OverlayWindow>(config_, model_);
    window_->show_window(target);
    window_->update_zone_mode();

    // The outline and, on its top left, the 15 px high label in the same green.
    const cv::Rect stored_zone(target.x1 + 100, target.y1 + 150 - 15, 300, 150 + 15);
    cv::Mat root;
    cv::Rect drawn;
    const bool in_place = wait_until([&] {
        drawn = zone_colour_bounds((root = grab_root())(cv::Rect(target.x1, target.y1, 800, 600))) +
                cv::Point(target.x1, target.y1);
        return near(drawn, stored_zone, 3);
    });
    save_artifact("zones_" + GetParam().name, root);
    EXPECT_TRUE(in_place) << "drawn at " << drawn.x << "," << drawn.y << " " << drawn.width << "x" << drawn.height;

    fake_drag({target.x1 + 400, target.y1 + 360}, {target.x1 + 720, target.y1 + 540});
    ASSERT_TRUE(wait_until([&] { return read_zones(config_, INCLUDE_ZONES).size() == 2; }));
    const Zone dragged = read_zones(config_, INCLUDE_ZONES)[1];
    const double px = 1.0 / 800, py = 1.0 / 600;  // one screen pixel of the target
    EXPECT_NEAR(dragged.rx1, 400 * px, 1.5 * px);
    EXPECT_NEAR(dragged.ry1, 360 * py, 1.5 * py);
    EXPECT_NEAR(dragged.rx2, 720 * px, 1.5 * px);
    EXPECT_NEAR(dragged.ry2, 540 * py, 1.5 * py);
}

// The grouping preview paints the captured picture with its outlines at the window's own
// size; on screen they must land where that painting puts them, at every scale.
TEST_P(OverlayScaleTest, ThePreviewsOutlinesLandWhereItPaintsThem) {
    PreviewState state = three_block_state();
    append_zone(config_, INCLUDE_ZONES, Zone{0.25, 0.5, 0.75, 0.75});  // green, unlike anything else there
    PreviewHost host;
    PreviewWindow preview(state, config_, host);
    preview.setAttribute(Qt::WA_DeleteOnClose, false);
    host.window = &preview;
    preview.resize(600, 300);
    preview.move(100, 100);
    preview.show();
    ASSERT_TRUE(wait_until([] { return find_window("QVO_Preview") != 0; }));
    host.draw_preview_layout();

    const double ratio = GetParam().ratio;
    const cv::Rect painted = zone_colour_bounds(to_mat(preview.canvas_image()));
    ASSERT_FALSE(painted.empty());
    cv::Mat root;
    cv::Rect expected, shown;
    const bool in_place = wait_until([&] {
        const cv::Rect area = window_area(find_window("QVO_Preview"));
        expected = cv::Rect(area.x + cvRound(painted.x * ratio), area.y + cvRound(painted.y * ratio),
                            cvRound(painted.width * ratio), cvRound(painted.height * ratio));
        root = grab_root();
        shown = zone_colour_bounds(root(area & cv::Rect(0, 0, root.cols, root.rows))) + area.tl();
        return near(shown, expected, 3);
    });
    save_artifact("preview_scale_" + GetParam().name, root);
    EXPECT_TRUE(in_place) << "expected at " << expected.x << "," << expected.y << " " << expected.width << "x"
                          << expected.height << ", shown at " << shown.x << "," << shown.y << " " << shown.width
                          << "x" << shown.height;
}

INSTANTIATE_TEST_SUITE_P(Scales, OverlayScaleTest,
                         ::testing::Values(ScaleSetting{"Factor1", "1", 0, 1.0}, ScaleSetting{"Factor1_25", "1.25", 0, 1.25},
                                           ScaleSetting{"Factor1_5", "1.5", 0, 1.5}, ScaleSetting{"Factor2", "2", 0, 2.0},
                                           ScaleSetting{"XftDpi120", "", 120, 1.25},
                                           ScaleSetting{"XftDpi144", "", 144, 1.5},
                                           ScaleSetting{"XftDpi192", "", 192, 2.0}),
                         setting_label);

// Two monitors side by side, the second one at twice the scale: the overlay follows a target
// from one to the other and its boxes stay on their lines on both.
class TwoMonitorsTest : public ::testing::Test {
protected:
    ScopedEnv factors_{"QT_SCREEN_SCALE_FACTORS", "QVO-LEFT=1;QVO-RIGHT=2"};
    DesktopApp desktop_{Desktop::no_window_manager,
                        {{"QVO-LEFT", {0, 0, 960, 1080}, true}, {"QVO-RIGHT", {960, 0, 960, 1080}, false}}};
    Config config_{DEFAULTS()};
    OverlayModel model_{config_};
    std::unique_ptr<OverlayWindow> window_;
};

TEST_F(TwoMonitorsTest, ATargetMovedToAMonitorOfAnotherScaleKeepsItsBoxesOnItsLines) {
    const std::vector<ShownText> lines = {{"Open the gate", "Gate opened", {100, 80, 400, 120}}};
    window_ = std::make_unique<OverlayWindow>(config_, model_);
    cv::Mat root;
    std::vector<cv::Rect> boxes;
    const CaptureRect left{100, 200, 900, 800}, right{1060, 100, 1860, 700};
    for (const CaptureRect& target : {left, right, left}) {
        window_->show_window(target);
        render_texts(model_, *window_, lines);
        const bool placed = wait_until([&] { return boxes_on_lines((root = grab_root()), target, lines, boxes); });
        save_artifact("overlay_two_monitors_" + std::to_string(target.x1), root);
        EXPECT_TRUE(placed) << "target at " << target.x1 << "," << target.y1 << ": box at " << boxes[0].x << ","
                            << boxes[0].y << " " << boxes[0].width << "x" << boxes[0].height;
        EXPECT_DOUBLE_EQ(window_->devicePixelRatioF(), target.x1 >= 960 ? 2.0 : 1.0);
    }
}



}  // namespace
