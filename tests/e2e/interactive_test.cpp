// The overlay as a player edits it in the real program: holding Shift over drawn translations
// (borders, clicks taken, a drag merging two boxes into one translation, clicks reaching the
// game again after the release) and zone mode started from the zone tab (the veil, the keys
// 1-4 and Escape, zones dragged on screen).

#include <chrono>
#include <fstream>
#include <iostream>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <opencv2/imgproc.hpp>

#include "program_test.h"
#include "tiny_gguf.h"

namespace {

using namespace qvo::test;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

constexpr const char* TARGET_TITLE = "Interactive Test Game";
const cv::Scalar BORDER(0xD3, 0x3F, 0x5D);  // #5D3FD3 in blue-green-red

int count_colour(const cv::Mat& picture, const cv::Scalar& bgr) {
    cv::Mat mask;
    cv::inRange(picture, bgr - cv::Scalar(3, 3, 3), bgr + cv::Scalar(3, 3, 3), mask);
    return cv::countNonZero(mask);
}

// The drawn translation boxes, one rectangle each, top to bottom.
std::vector<cv::Rect> boxes_in(const cv::Mat& picture) {
    cv::Mat mask;
    cv::inRange(picture, cv::Scalar(20, 20, 20), cv::Scalar(30, 30, 30), mask);
    cv::morphologyEx(mask, mask, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_RECT, {9, 9}));
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(mask, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    std::vector<cv::Rect> boxes;
    for (const auto& contour : contours)
        if (const cv::Rect r = cv::boundingRect(contour); r.area() > 400) boxes.push_back(r);
    std::sort(boxes.begin(), boxes.end(), [](const cv::Rect& a, const cv::Rect& b) { return a.y < b.y; });
    return boxes;
}

void run_xdotool(const std::string& arguments) {
    ASSERT_EQ(std::system(("xdotool " + arguments).c_str()), 0) << arguments;
}

class InteractiveOverlayTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        qvo::tools::TinyGgufOptions model;
        // Every request gets the same answer; each cycle takes the ids it asked for.
        model.script = R"([{"block_id": 1, "translated": "상인은 가게를 열었다"}, )"
                       R"({"block_id": 2, "translated": "통행증을 보여라"}, )"
                       R"({"block_id": 3, "translated": "상인이 문을 열고 통행증을 보였다"}])";
        qvo::tools::write_tiny_gguf(temp_ / "script.gguf", model);
        Json config = {{"model_path", (temp_ / "script.gguf").string()},
                       {"target_window", TARGET_TITLE},
                       {"ui_lang", "en"},
                       {"enable_performance_logging", true},
                       {"enable_verbose_block_logging", true}};
        std::ofstream(config_file()) << config.dump(2);
        TargetOptions options(TARGET_TITLE, "800x600+300+200", "#4a6a8a", temp_ / "events.txt");
        options.lines = {"40,100,20,#ffffff,DejaVu Sans,The merchant opened his shop at dawn today",
                         "40,200,20,#ffffff,DejaVu Sans,Every traveller must show a pass at the gate"};
        target_ = start_target(options);
        target_rect_ = window_rect(TARGET_TITLE);
        area_ = {target_rect_.x1, target_rect_.y1, target_rect_.width(), target_rect_.height()};
        start_program();
    }
    // Starts translating and waits for the first cycle's two boxes.
    void translate_once() {
        press_keys({"Control_L", "Alt_L", "s"});
        ASSERT_TRUE(wait_until([] { return find_window("QVO_Mini") != 0; }, 20s));
        press_keys({"Scroll_Lock"});
        ASSERT_TRUE(wait_until([&] { return count_log_lines(log_file("performance.log"), "Capture: ") == 1; }, 90s));
        ASSERT_TRUE(wait_until([&] { return boxes_in(grab_root(area_)).size() == 2; }, 10s));
    }
    Json saved_config() const {
        try {
            return Json::parse(read_file(config_file()));
        } catch (const std::exception&) {
            return Json::object();  // caught while being replaced
        }
    }
    cv::Point on_screen(const cv::Rect& in_target) const {
        return {area_.x + in_target.x + in_target.width / 2, area_.y + in_target.y + in_target.height / 2};
    }
    void drag(cv::Point from, cv::Point to) {
        const auto at = [](cv::Point p) { return std::to_string(p.x) + " " + std::to_string(p.y); };
        const cv::Point middle = (from + to) / 2;
        run_xdotool("mousemove " + at(from) + " mousedown 1");
        std::this_thread::sleep_for(100ms);
        run_xdotool("mousemove " + at(middle));
        std::this_thread::sleep_for(100ms);
        run_xdotool("mousemove " + at(to));
        std::this_thread::sleep_for(100ms);
        run_xdotool("mouseup 1");
    }

    qvo::platform::ScreenRect target_rect_;
    cv::Rect area_;
};

TEST_F(InteractiveOverlayTest, ShiftShowsBordersADragMergesTwoBoxesAndReleasingLetsClicksThrough) {
    translate_once();
    const std::vector<cv::Rect> boxes = boxes_in(grab_root(area_));
    ASSERT_EQ(count_colour(grab_root(area_), BORDER), 0);

    // Shift held: the borders appear. The delay is printed for the record, not asserted: a
    // loaded machine stretches it.
    const auto pressed = std::chrono::steady_clock::now();
    fake_key("Shift_L", true);
    ASSERT_TRUE(wait_until([&] { return count_colour(grab_root(area_), BORDER) > 200; }, 5s));
    std::cout << "[ measure ] key press to borders on screen: "
              << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - pressed).count()
              << " ms" << std::endl;
    save_artifact("interactive_borders", grab_root());

    // The overlay takes the click: it never reaches the game.
    const cv::Point first = on_screen(boxes[0]), second = on_screen(boxes[1]);
    fake_click(first.x, first.y);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(count_log_lines(temp_ / "events.txt", "click"), 0);

    // A drag from one box to the other merges their lines; the next cycle translates them as
    // one block.
    drag(first, second);
    fake_key("Shift_L", false);
    ASSERT_TRUE(wait_until([&] { return count_log_lines(log_file("performance.log"), "Capture: ") == 2; }, 90s));
    const std::string blocks = read_file(log_file("verbose_blocks.log"));
    EXPECT_NE(blocks.find("Source: 'The merchant opened his shop at dawn today Every"), std::string::npos)
        << blocks;
    EXPECT_TRUE(wait_until([&] { return boxes_in(grab_root(area_)).size() == 1; }, 10s));
    save_artifact("interactive_merged", grab_root());

    // Released: no borders, and a click on a box reaches the game beneath.
    EXPECT_TRUE(wait_until([&] { return count_colour(grab_root(area_), BORDER) == 0; }, 5s));
    const std::vector<cv::Rect> merged = boxes_in(grab_root(area_));
    ASSERT_FALSE(merged.empty());
    const cv::Point inside = on_screen(merged[0]);
    fake_click(inside.x, inside.y);
    EXPECT_TRUE(wait_until([&] { return count_log_lines(temp_ / "events.txt", "click") == 1; }, 5s));
}

// Zone mode over a translated game: started from the zone tab, every key of the zone tools
// on the overlay (which must have taken the keyboard focus), zones dragged on screen and
// stored as fractions of the game's picture, and Escape giving the translations back.
TEST_F(InteractiveOverlayTest, ZoneModeFromTheTabDrawsErasesAndClearsZonesAndEscapeEndsIt) {
    translate_once();
    // Background left of the text, clear of the zones below and of the control center, which
    // comes back over the right part of the game.
    const cv::Point empty_spot(area_.x + 60, area_.y + 500);
    const cv::Vec3b background = grab_root(cv::Rect(empty_spot, cv::Size(1, 1))).at<cv::Vec3b>(0, 0);
    // While translating, the mini controller's gear button brings the control center back.
    run_xdotool("mousemove --window " + std::to_string(find_window("QVO_Mini")) + " 108 23 click 1");
    ASSERT_TRUE(wait_until([] { return count_windows(CONTROL_CENTER_TITLE) == 1; }, 10s));
    std::this_thread::sleep_for(500ms);
    const auto cc = window_rect(CONTROL_CENTER_TITLE);
    fake_click(cc.x1 + 80, cc.y1 + 181);  // "Translation Zones", third in the left tab view
    std::this_thread::sleep_for(500ms);
    fake_click(cc.x1 + 276, cc.y1 + 324);  // "Start Setup"

    // The veil: the game dimmed to 55 %.
    const auto veiled = [&] {
        const cv::Vec3b now = grab_root(cv::Rect(empty_spot, cv::Size(1, 1))).at<cv::Vec3b>(0, 0);
        return std::abs(now[0] - background[0] * 0.55) < 6 && std::abs(now[2] - background[2] * 0.55) < 6;
    };
    ASSERT_TRUE(wait_until(veiled, 10s));
    EXPECT_TRUE(wait_until([&] { return saved_config().value("zone_mode", "") == "inclusion"; }, 5s));
    const auto at = [&](int x, int y) { return cv::Point(area_.x + x, area_.y + y); };
    const auto zones = [&](const char* key) { return saved_config().value(key, Json::array()); };
    const auto key = [](const char* name) {
        press_keys({name});
        std::this_thread::sleep_for(300ms);
    };

    drag(at(100, 80), at(600, 400));  // on the 800 x 600 game: [0.125, 0.133, 0.75, 0.667]
    ASSERT_TRUE(wait_until([&] { return zones("include_zones").size() == 1; }, 5s));
    const Json zone = zones("include_zones")[0];
    const double expected[] = {0.125, 80.0 / 600, 0.75, 400.0 / 600};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(zone[i].get<double>(), expected[i], 0.003) << i;

    key("2");
    drag(at(200, 450), at(400, 550));
    ASSERT_TRUE(wait_until([&] { return zones("exclude_zones").size() == 1; }, 5s));
    EXPECT_EQ(saved_config().value("zone_mode", ""), "exclusion");
    save_artifact("zone_mode_zones", grab_root());

    key("3");  // the eraser: a click in the exclude zone removes it alone
    fake_click(at(300, 500).x, at(300, 500).y);
    EXPECT_TRUE(wait_until([&] { return zones("exclude_zones").empty(); }, 5s));
    EXPECT_EQ(zones("include_zones").size(), 1u);
    key("KP_1");
    EXPECT_TRUE(wait_until([&] { return saved_config().value("zone_mode", "") == "inclusion"; }, 5s));
    key("4");
    EXPECT_TRUE(wait_until([&] { return zones("include_zones").empty(); }, 5s));

    key("Escape");
    EXPECT_TRUE(wait_until([&] { return saved_config().value("zone_mode", "") == "normal"; }, 5s));
    const cv::Rect text_area(area_.x, area_.y, 460, 300);  // both lines' boxes, not the control center
    EXPECT_TRUE(wait_until([&] { return !veiled() && boxes_in(grab_root(text_area)).size() == 2; }, 5s));
    save_artifact("zone_mode_ended", grab_root());
}

}  // namespace
