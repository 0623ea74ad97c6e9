// The overlay style tab in the real program: the tab, the colour picker opened from a colour
// field's button, and the preview window drawing the picked colour before anything is applied.

#include <chrono>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <opencv2/core.hpp>

#include "program_test.h"

namespace {

using namespace qvo::test;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

// Inside the control center's client area.
constexpr int STYLE_TAB_X = 80, STYLE_TAB_Y = 381;  // "Overlay Style", eighth in the left tab view
constexpr int PREVIEW_BUTTON_X = 385, PREVIEW_BUTTON_Y = 377;
constexpr int TEXT_PICK_X = 744, TEXT_PICK_Y = 186;  // the text colour's "Select"
// Inside the picker, which the window manager centres over the control center.
constexpr int RED_PRESET_X = 620, RED_PRESET_Y = 464;
constexpr int OK_X = 522, OK_Y = 503;
constexpr int MISS_SLIDER_X = 443, MISS_SLIDER_Y = 490;  // "Miss Buffer", which takes effect at once

class StyleTabProgramTest : public ProgramTest {};

TEST_F(StyleTabProgramTest, PickedTextColourShowsInThePreviewBeforeApply) {
    std::ofstream(config_file()) << Json{{"ui_lang", "en"}}.dump(2);
    start_program();
    std::this_thread::sleep_for(500ms);
    const auto cc = window_rect(CONTROL_CENTER_TITLE);
    focus_window(find_window(CONTROL_CENTER_TITLE));
    fake_click(cc.x1 + STYLE_TAB_X, cc.y1 + STYLE_TAB_Y);
    std::this_thread::sleep_for(500ms);
    save_artifact("style_tab", grab_root());

    fake_click(cc.x1 + PREVIEW_BUTTON_X, cc.y1 + PREVIEW_BUTTON_Y);
    const auto preview = window_rect("Preview");
    const cv::Rect preview_area(preview.x1, preview.y1, preview.width(), preview.height());
    ASSERT_TRUE(wait_until([&] { return count_red(grab_root()(preview_area)) == 0; }, 5s));

    fake_click(cc.x1 + TEXT_PICK_X, cc.y1 + TEXT_PICK_Y);
    ASSERT_TRUE(wait_until([] { return find_window("Color Picker") != 0; }, 10s));
    std::this_thread::sleep_for(500ms);
    save_artifact("style_colour_picker", grab_root());
    fake_click(cc.x1 + RED_PRESET_X, cc.y1 + RED_PRESET_Y);
    std::this_thread::sleep_for(300ms);
    fake_click(cc.x1 + OK_X, cc.y1 + OK_Y);
    ASSERT_TRUE(wait_until([] { return find_window("Color Picker") == 0; }, 10s));

    // The sample lines are drawn red in the preview; nothing was applied or stored.
    EXPECT_TRUE(wait_until([&] { return count_red(grab_root()(preview_area)) > 200; }, 5s));
    save_artifact("style_preview", grab_root());
    const Json stored = Json::parse(read_file(config_file()));
    EXPECT_NE(stored.value("font_color", ""), "#FF0000");

    // The wheel over a slider scrolls the page and leaves the slider alone.
    const cv::Rect page(cc.x1 + 340, cc.y1 + 100, 700, 400);
    const cv::Mat before = grab_root(page);
    for (int turn = 0; turn < 8; ++turn) fake_click(cc.x1 + MISS_SLIDER_X, cc.y1 + MISS_SLIDER_Y, 5);
    std::this_thread::sleep_for(500ms);
    const cv::Mat after = grab_root(page);
    EXPECT_GT(cv::norm(before, after, cv::NORM_L1), 0.0);
    save_artifact("style_tab_scrolled", grab_root());
    EXPECT_EQ(Json::parse(read_file(config_file())).value("active_miss_limit", 2), 2);
}

}  // namespace
