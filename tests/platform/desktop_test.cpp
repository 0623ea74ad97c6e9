// Window lookup, capture without our own windows, and pointer input through the overlay, on
// a desktop with a window manager, without one, and with a compositing manager.

#include <algorithm>
#include <csignal>
#include <fstream>

#include <QString>

#include <opencv2/imgproc.hpp>

#include "desktop_fixture.h"
#include "log/log_utils.h"
#include "platform/image_mat.h"

namespace qvo::test {
namespace {

using platform::ScreenRect;

const QRect kTargetArea(300, 200, 800, 600);
const QRect kBoxInOverlay(200, 150, 400, 300);
const std::string kTargetGeometry = "800x600+300+200";

int count_lines_with(const std::filesystem::path& file, const std::string& needle) {
    std::ifstream in(file);
    int count = 0;
    for (std::string line; std::getline(in, line);) count += line.find(needle) != std::string::npos;
    return count;
}

int count_blue(const cv::Mat& bgr) {
    cv::Mat mask;
    cv::inRange(bgr, cv::Scalar(160, 0, 0), cv::Scalar(255, 60, 60), mask);
    return cv::countNonZero(mask);
}

cv::Mat crop(const cv::Mat& screen, const ScreenRect& rect) {
    return screen(cv::Rect(rect.x1, rect.y1, rect.width(), rect.height())).clone();
}

TEST_P(DesktopTest, LooksUpWindowsByTitleButNeverOurs) {
    const ScreenRect target = start({"Quelvo Green Target", kTargetGeometry});
    start({"Cover Window", "600x400+500+300", "#0000c0"});
    start({"Duplicate Title", "300x200+50+50"});
    start({"Duplicate Title", "300x200+110+110"});
    start({"apple window", "300x200+80+80"});
    ASSERT_TRUE(wait_until([] { return count_windows("Duplicate Title") == 2; }));
    QWidget own;
    own.setWindowTitle("Own GREEN TARGET copy");
    own.setGeometry(0, 0, 200, 100);
    own.show();
    ASSERT_TRUE(wait_until([&] { return find_window("Own GREEN") != 0; }));

    // Covered by the cover window and below our own matching window: still found.
    const auto found = windows_->get_window_rect_by_title("GREEN target");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->rect, target);
    EXPECT_EQ(target.width(), 800);
    EXPECT_EQ(target.height(), 600);
    EXPECT_FALSE(found->minimized);
    if (GetParam() == Desktop::no_window_manager) {
        EXPECT_EQ(target, (ScreenRect{300, 200, 1100, 800}));
    }
    EXPECT_FALSE(windows_->get_window_rect_by_title("no such window"));

    const auto titles = windows_->get_all_visible_windows();
    EXPECT_EQ(std::count(titles.begin(), titles.end(), "Duplicate Title"), 1);
    EXPECT_EQ(titles.front(), "apple window");
    EXPECT_EQ(std::count(titles.begin(), titles.end(), "Quelvo Green Target"), 1);
    EXPECT_EQ(std::count(titles.begin(), titles.end(), "Own GREEN TARGET copy"), 0);
    EXPECT_TRUE(std::is_sorted(titles.begin(), titles.end(), [](const std::string& a, const std::string& b) {
        return QString::fromStdString(a).toLower() < QString::fromStdString(b).toLower();
    }));
    EXPECT_FALSE(windows_->misses_native_windows()) << "a plain X server shows every window to X11";
}

TEST_P(DesktopTest, CapturesTargetAndScreenWithoutOurOverlay) {
    // The overlay comes first, so every target maps above it and it must rise again.
    show_overlay(kTargetArea, kBoxInOverlay);
    const ScreenRect target = start({"Quelvo Green Target", kTargetGeometry});
    start({"Cover Window", "300x200+900+650", "#0000c0"});
    const QRect box_on_screen = kBoxInOverlay.translated(target.x1, target.y1);
    overlay_->setGeometry(target.x1, target.y1, target.width(), target.height());

    // A screenshot as any other program takes it shows the overlay's red box.
    const int box_pixels = box_on_screen.width() * box_on_screen.height();
    cv::Mat root;
    EXPECT_TRUE(wait_until([&] { return count_red(root = grab_root()) >= box_pixels * 95 / 100; }));
    save_artifact(desktop_name(GetParam()) + "_root", root);

    // Ours shows the green target, also where the overlay and the cover window lie on it.
    cv::Mat frame;
    EXPECT_TRUE(wait_until([&] {
        frame = platform::to_mat(windows_->capture_screen(target));
        return count_green(frame) == frame.rows * frame.cols;
    })) << "green pixels " << count_green(frame);
    save_artifact(desktop_name(GetParam()) + "_target", frame);
    EXPECT_EQ(frame.cols, 800);
    EXPECT_EQ(frame.rows, 600);
    EXPECT_EQ(frame.type(), CV_8UC3);
    EXPECT_EQ(count_red(frame), 0);

    // The whole screen: the cover window is there, the overlay is not.
    const cv::Mat screen = platform::to_mat(windows_->capture_screen(std::nullopt));
    save_artifact(desktop_name(GetParam()) + "_screen", screen);
    EXPECT_EQ(screen.cols, 1920);
    EXPECT_EQ(screen.rows, 1080);
    EXPECT_EQ(count_red(screen), 0);
    const cv::Mat target_part = crop(screen, target);
    EXPECT_GT(count_green(target_part), 800 * 600 - 300 * 200);
    EXPECT_GT(count_blue(screen), 300 * 200 * 9 / 10);

    // Beyond the screen's edge the size still holds; the missing part is black.
    const cv::Mat edge = platform::to_mat(windows_->capture_screen(ScreenRect{1800, 1000, 2000, 1100}));
    EXPECT_EQ(edge.size(), cv::Size(200, 100));

    const bool compositing = GetParam() == Desktop::compositing_manager;
    EXPECT_EQ(windows_->is_compositing_manager_running(), compositing);
    EXPECT_EQ(overlay_->testAttribute(Qt::WA_TranslucentBackground), compositing);
}

// Parts of a window read alone hold exactly what a whole capture shows there: the window's own
// pixels, also where another window lies on it. The window tracker reads only the surroundings
// of drawn boxes this way.
void expect_parts_as_in_whole(platform::WindowSystem& windows, const ScreenRect& target) {
    const cv::Mat whole = platform::to_mat(windows.capture_screen(target));
    const std::vector<ScreenRect> parts = {
        {40, 60, 500, 160}, {0, 380, 300, 440}, {0, 0, target.width(), target.height()},
        {target.width() - 1, target.height() - 1, target.width(), target.height()}};
    const std::vector<platform::Image> images = windows.capture_parts(target, parts);
    ASSERT_EQ(images.size(), parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const cv::Mat part = platform::to_mat(images[i]);
        ASSERT_EQ(part.size(), cv::Size(parts[i].width(), parts[i].height())) << "part " << i;
        EXPECT_EQ(cv::norm(part, crop(whole, parts[i]), cv::NORM_INF), 0) << "part " << i;
    }
}

TargetOptions text_target() {
    TargetOptions options("Quelvo Text Target", kTargetGeometry, "#000000");
    options.lines = {"50,100,28,#ffffff,DejaVu Sans,Hello, world", "50,400,20,#ffff00,DejaVu Sans,Second line"};
    return options;
}

bool shows_both_lines(const cv::Mat& frame) {
    cv::Mat white, yellow;
    cv::inRange(frame, cv::Scalar(230, 230, 230), cv::Scalar(255, 255, 255), white);
    cv::inRange(frame, cv::Scalar(0, 200, 200), cv::Scalar(60, 255, 255), yellow);
    return cv::countNonZero(white) > 0 && cv::countNonZero(yellow) > 0;
}

TEST_P(DesktopTest, PartsOfAWindowHoldWhatItsWholeCaptureShowsThere) {
    const ScreenRect target = start(text_target());
    start({"Cover Window", "300x200+350+280", "#0000c0"});
    ASSERT_TRUE(wait_until([&] { return shows_both_lines(platform::to_mat(windows_->capture_screen(target))); }));
    expect_parts_as_in_whole(*windows_, target);
}

// The server says what the found window drew since the last ask: nothing while it rests, what
// it scrolled when it scrolls. Window tracking reads nothing where a window drew nothing.
TEST_P(DesktopTest, SaysWhatTheFoundWindowDrewSinceTheLastAsk) {
    const ScreenRect target = start(text_target());
    ASSERT_TRUE(wait_until([&] {
        const auto found = windows_->get_window_rect_by_title("Quelvo Text Target");
        return found && found->rect == target;
    }));
    EXPECT_FALSE(windows_->drawn_since_last_ask(target)) << "not known at the first ask";
    std::optional<std::vector<ScreenRect>> drawn;
    ASSERT_TRUE(wait_until([&] {
        drawn = windows_->drawn_since_last_ask(target);
        return drawn && drawn->empty();
    })) << "a window at rest draws nothing";

    targets_.back().signal(SIGUSR1);
    cv::Rect bounds;
    ASSERT_TRUE(wait_until([&] {
        for (const ScreenRect& r : windows_->drawn_since_last_ask(target).value_or(std::vector<ScreenRect>{}))
            bounds |= cv::Rect(r.x1, r.y1, r.width(), r.height());
        return (bounds & cv::Rect(50, 90, 150, 30)) == cv::Rect(50, 90, 150, 30);
    })) << "the scrolled line lies in what was drawn";
    EXPECT_TRUE((bounds & cv::Rect(0, 0, target.width(), target.height())) == bounds);
    EXPECT_FALSE(windows_->drawn_since_last_ask(ScreenRect{0, 0, 10, 10})) << "not where the window is";
}

// The window found first is kept while it stays visible and matching, even when another
// matching window comes to the front; when it goes, the search starts again.
TEST_P(DesktopTest, KeepsTheFoundWindowUntilItGoes) {
    const ScreenRect first = start({"Match One", "400x300+100+100"});
    const ScreenRect second = start({"Match Two", "400x300+700+100"});
    // What a search without a remembered window finds: the topmost match.
    const auto topmost_is = [](const ScreenRect& rect) {
        const auto found = platform::create_window_system()->get_window_rect_by_title("match");
        return found && found->rect == rect;
    };
    // A window manager may keep a new window below the focused one, or still be placing it:
    // ask until the wanted window is on top.
    ASSERT_TRUE(wait_until([&] {
        focus_window(find_window("Match Two"));
        return topmost_is(second);
    }));
    ASSERT_EQ(windows_->get_window_rect_by_title("match")->rect, second);

    ASSERT_TRUE(wait_until([&] {
        focus_window(find_window("Match One"));
        return topmost_is(first);
    }));
    EXPECT_EQ(windows_->get_window_rect_by_title("match")->rect, second);

    targets_.back().stop();
    EXPECT_TRUE(wait_until([&] {
        const auto found = windows_->get_window_rect_by_title("match");
        return found && found->rect == first;
    }));
    targets_.front().stop();
    EXPECT_TRUE(wait_until([&] { return !windows_->get_window_rect_by_title("match"); }));
}

// Two windows of one rectangle, as maximised windows are: after the target changes, the
// capture reads the new target only, never the window it read before.
TEST_P(DesktopTest, CapturesOnlyTheNewTargetAfterTheTargetChanges) {
    const ScreenRect earlier = start({"Earlier Target", kTargetGeometry});
    const ScreenRect later = start({"Later Target", kTargetGeometry, "#0000c0"});
    ASSERT_EQ(earlier, later);
    const int area = earlier.width() * earlier.height();
    const auto capture_of = [&](const std::string& title) {
        const auto found = windows_->get_window_rect_by_title(title);
        return found ? platform::to_mat(windows_->capture_screen(found->rect)) : cv::Mat();
    };
    cv::Mat frame;
    EXPECT_TRUE(wait_until([&] { return count_green(frame = capture_of("Earlier Target")) == area; }));
    EXPECT_TRUE(wait_until([&] { return count_blue(frame = capture_of("Later Target")) == area; }))
        << "green pixels " << count_green(frame);
    save_artifact(desktop_name(GetParam()) + "_changed_target", frame);
    EXPECT_EQ(count_green(capture_of("Earlier Target")), area);
}

TEST_P(DesktopTest, ClicksPassThroughUnlessInteractive) {
    const auto events = temp_ / "events.txt";
    const ScreenRect target = start({"Quelvo Green Target", kTargetGeometry, "#00c000", events});
    show_overlay(QRect(target.x1, target.y1, target.width(), target.height()), kBoxInOverlay);
    const QPoint centre = kBoxInOverlay.center() + QPoint(target.x1, target.y1);
    ASSERT_TRUE(wait_until([&] { return count_red(grab_root()) > 0; }));

    fake_click(centre.x(), centre.y());
    EXPECT_TRUE(wait_until([&] { return count_lines_with(events, "click") == 1; }));
    EXPECT_EQ(overlay_->presses, 0);

    platform::set_interactive(overlay_->winId());
    fake_click(centre.x(), centre.y());
    EXPECT_TRUE(wait_until([&] { return overlay_->presses == 1; }));
    EXPECT_EQ(count_lines_with(events, "click"), 1);

    platform::set_click_through(overlay_->winId());
    fake_click(centre.x(), centre.y());
    EXPECT_TRUE(wait_until([&] { return count_lines_with(events, "click") == 2; }));
    EXPECT_EQ(overlay_->presses, 1);
}

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopTest,
                         ::testing::Values(Desktop::window_manager, Desktop::no_window_manager,
                                           Desktop::compositing_manager),
                         desktop_label);

class ListedWindowsTest : public DesktopTest {};

// A listed match that is not shown (some window managers keep the windows of other desktops
// so) is passed over for a shown one further down.
TEST_P(ListedWindowsTest, LookupPassesOverMatchesThatAreNotShown) {
    const ScreenRect shown = start({"Match Shown", "400x300+100+100"});
    ListingWindowManager manager;
    manager.list({find_window("Match Shown"), manager.add_hidden_client("Match Hidden")});
    EXPECT_FALSE(windows_->get_window_rect_by_title("Hidden"));
    const auto found = windows_->get_window_rect_by_title("match");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->rect, shown);
}

INSTANTIATE_TEST_SUITE_P(Desktops, ListedWindowsTest, ::testing::Values(Desktop::no_window_manager), desktop_label);

// A screen of two monitors whose primary one is not at the origin.
class MonitorTest : public DesktopTest {
protected:
    MonitorTest()
        : DesktopTest({{"QVO-SIDE", {0, 0, 640, 1080}, false}, {"QVO-MAIN", {640, 180, 1280, 720}, true}}) {}
};

TEST_P(MonitorTest, CapturesThePrimaryMonitorWithEverythingStackedOnIt) {
    const ScreenRect monitor = windows_->primary_monitor();
    ASSERT_EQ(monitor, (ScreenRect{640, 180, 1920, 900}));
    // A window that fills the monitor and a smaller one above it.
    start({"Monitor Filler", "1280x720+640+180"});
    start({"Small Window", "300x200+900+400", "#0000c0"});
    cv::Mat frame;
    EXPECT_TRUE(wait_until([&] {
        frame = platform::to_mat(windows_->capture_screen(std::nullopt));
        return count_blue(frame) == 300 * 200;
    })) << "blue pixels " << count_blue(frame);
    save_artifact("primary_monitor", frame);
    ASSERT_EQ(frame.size(), cv::Size(1280, 720));
    EXPECT_EQ(count_green(frame), 1280 * 720 - 300 * 200);
    cv::Mat blue;
    cv::inRange(frame, cv::Scalar(160, 0, 0), cv::Scalar(255, 60, 60), blue);
    EXPECT_EQ(cv::boundingRect(blue), cv::Rect(900 - 640, 400 - 180, 300, 200));
}

INSTANTIATE_TEST_SUITE_P(Desktops, MonitorTest, ::testing::Values(Desktop::no_window_manager), desktop_label);

class TestTargetProgram : public DesktopTest {};

// Later real-window tests rely on the target drawing its lines where asked and scrolling them.
TEST_P(TestTargetProgram, DrawsLinesWhereAskedAndScrollsThemOnSignal) {
    TargetOptions options("Quelvo Text Target", "640x480+100+100", "#000000");
    options.lines = {"50,100,28,#ffffff,DejaVu Sans,Hello, world",
                     "50,300,20,#ffff00,Noto Sans CJK JP,日本語のテキスト"};
    const ScreenRect target = start(options);
    const auto bounds_of = [](const cv::Mat& frame, cv::Scalar low, cv::Scalar high) {
        cv::Mat mask;
        cv::inRange(frame, low, high, mask);
        return cv::boundingRect(mask);
    };
    const cv::Scalar white_low(230, 230, 230), white_high(255, 255, 255);
    const cv::Scalar yellow_low(0, 200, 200), yellow_high(60, 255, 255);
    cv::Rect white, yellow;
    ASSERT_TRUE(wait_until([&] {
        const cv::Mat frame = platform::to_mat(windows_->capture_screen(target));
        white = bounds_of(frame, white_low, white_high);
        yellow = bounds_of(frame, yellow_low, yellow_high);
        return !white.empty() && !yellow.empty();
    }));
    save_artifact("test_target_lines", platform::to_mat(windows_->capture_screen(target)));
    EXPECT_NEAR(white.x, 50, 6);
    EXPECT_NEAR(white.y, 100, 12);
    EXPECT_GT(white.width, 100);
    EXPECT_NEAR(yellow.y, 300, 12);

    targets_.back().signal(SIGUSR1);
    EXPECT_TRUE(wait_until([&] {
        const cv::Mat frame = platform::to_mat(windows_->capture_screen(target));
        return bounds_of(frame, white_low, white_high).y == white.y - 20 &&
               bounds_of(frame, yellow_low, yellow_high).y == yellow.y - 20;
    }));
}

INSTANTIATE_TEST_SUITE_P(Desktops, TestTargetProgram, ::testing::Values(Desktop::no_window_manager), desktop_label);

class PlainServerTest : public DesktopTest {};

// Without the Composite extension our windows cannot be kept out; the capture still works.
TEST_P(PlainServerTest, FallsBackToScreenGrabAndSaysSoOnce) {
    const ScreenRect target = start({"Quelvo Green Target", kTargetGeometry});
    cv::Mat frame;
    EXPECT_TRUE(wait_until([&] {
        frame = platform::to_mat(windows_->capture_screen(target));
        return count_green(frame) == 800 * 600;
    }));
    const cv::Mat off_screen = platform::to_mat(windows_->capture_screen(ScreenRect{1800, 1000, 2000, 1100}));
    const ScreenRect text = start(text_target());
    ASSERT_TRUE(wait_until([&] { return shows_both_lines(platform::to_mat(windows_->capture_screen(text))); }));
    expect_parts_as_in_whole(*windows_, text);
    EXPECT_EQ(off_screen.cols, 200);
    EXPECT_EQ(off_screen.rows, 100);
    app_log().flush();
    EXPECT_EQ(count_log_lines("app.log", "Composite extension missing"), 1);
}

INSTANTIATE_TEST_SUITE_P(Desktops, PlainServerTest, ::testing::Values(Desktop::no_composite_extension),
                         desktop_label);

}  // namespace
}  // namespace qvo::test
