// The picture `inspect --render` draws is the live overlay: the real program translates a
// window with the scripted model, and inspect, given a capture of the same window, puts its
// translation box in the same place.

#include <chrono>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "e2e/program_test.h"
#include "run_inspect.h"
#include "tiny_gguf.h"

namespace {

using namespace qvo::test;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

constexpr const char* TARGET_TITLE = "Quelvo Inspect Target";
constexpr const char* TRANSLATION = "문을 열어라";

// Where the overlay's boxes are in a picture: the bounding rectangle of the box colour.
class InspectRenderTest : public ProgramTest {};

TEST_F(InspectRenderTest, RenderedPictureHasTheLiveOverlaysBoxInItsPlace) {
    const auto model = temp_ / "script.gguf";
    qvo::tools::TinyGgufOptions options;
    options.script = std::string(R"([{"block_id": 1, "translated": ")") + TRANSLATION + "\"}]";
    qvo::tools::write_tiny_gguf(model, options);
    const Json config = {{"target_window", TARGET_TITLE},
                         {"model_path", model.string()},
                         {"ui_lang", "en"},
                         {"enable_performance_logging", true},
                         // A script model follows its own script only, not a forced frame.
                         {"constrain_model_answer", false}};
    std::ofstream(config_file()) << config.dump(2);

    TargetOptions target_options(TARGET_TITLE, "800x600+300+200", "#4a6a8a");
    target_options.lines = {"80,240,28,#ffffff,DejaVu Sans,Open the gate"};
    target_ = start_target(target_options);
    const qvo::platform::ScreenRect target = window_rect(TARGET_TITLE);
    const cv::Rect area(target.x1, target.y1, target.width(), target.height());
    std::this_thread::sleep_for(500ms);  // the target paints its line
    const cv::Mat capture = grab_root(area);
    const auto capture_file = temp_ / "capture.png";
    ASSERT_TRUE(cv::imwrite(capture_file.string(), capture));

    start_program();
    press_keys({"Control_L", "Alt_L", "s"});
    ASSERT_TRUE(wait_until([] { return find_window("QVO_Mini") != 0; }, 20s));
    press_keys({"Scroll_Lock"});
    ASSERT_TRUE(wait_until([&] { return count_log_lines(log_file("performance.log"), "Capture: ") == 1; }, 90s));
    ASSERT_TRUE(wait_until([&] { return count_box_colour(grab_root(area)) > 3000; }, 5s));
    std::this_thread::sleep_for(500ms);
    const cv::Mat live = grab_root(area);
    save_artifact("inspect_live_overlay", live);
    program_.stop();

    const auto out = temp_ / "rendered";
    const InspectResult run = run_inspect({capture_file.string(), "--translate", "--render", out.string()}, data_,
                                          temp_.path());
    ASSERT_EQ(run.status, 0) << run.err;
    const Json block = Json::parse(run.out)["images"][0]["blocks"][0];
    EXPECT_EQ(block["translation"], TRANSLATION);
    EXPECT_EQ(block["translation_source"], "cache");  // the live run stored it
    const cv::Mat rendered = cv::imread((out / "capture.overlay.png").string());
    ASSERT_EQ(rendered.size(), capture.size());
    save_artifact("inspect_rendered_overlay", rendered);

    const cv::Rect was = box_colour_bounds(live), is = box_colour_bounds(rendered);
    ASSERT_GT(was.area(), 3000);
    EXPECT_NEAR(is.x, was.x, 2);
    EXPECT_NEAR(is.y, was.y, 2);
    EXPECT_NEAR(is.br().x, was.br().x, 2);
    EXPECT_NEAR(is.br().y, was.br().y, 2);
    // Inside the box the same text is drawn: few pixels differ.
    cv::Mat difference;
    cv::absdiff(live(was), rendered(was), difference);
    cv::cvtColor(difference, difference, cv::COLOR_BGR2GRAY);
    EXPECT_LT(cv::countNonZero(difference > 60), was.area() / 20);
}

}  // namespace
