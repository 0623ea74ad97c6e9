// The program as a user runs it: a game window with an English line, the translate hotkey,
// the translation drawn over the line, hidden again, drawn from the cache, following the
// window, and an immediate clean exit.

#include <sys/wait.h>

#include <chrono>
#include <fstream>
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

constexpr const char* TARGET_TITLE = "Quelvo E2E Target";
constexpr const char* TRANSLATION = "문을 열어라";

void run(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

class LiveTranslationTest : public ProgramTest {
protected:
    void write_config(const Json& values) {
        Json config = values;
        config["target_window"] = TARGET_TITLE;
        config["enable_performance_logging"] = true;
        // A script model follows its own script only, not a forced frame.
        config["constrain_model_answer"] = false;
        if (!config.contains("ui_lang")) config["ui_lang"] = "en";
        std::ofstream(config_file()) << config.dump(2);
    }
    std::filesystem::path make_model() {
        const auto path = temp_ / "script.gguf";
        qvo::tools::TinyGgufOptions options;
        options.script = std::string(R"([{"block_id": 1, "translated": ")") + TRANSLATION + "\"}]";
        qvo::tools::write_tiny_gguf(path, options);
        return path;
    }
    qvo::platform::ScreenRect start_target() {
        TargetOptions options(TARGET_TITLE, "800x600+300+200", "#4a6a8a");
        options.lines = {"80,240,28,#ffffff,DejaVu Sans,Open the gate"};
        target_ = qvo::test::start_target(options);
        return window_rect(TARGET_TITLE);
    }
    // Box pixels in the part of the screen where the line's translation belongs.
    int boxes_around(const qvo::platform::ScreenRect& target, int dx = 0, int dy = 0) {
        const cv::Mat root = grab_root();
        return count_box_colour(root(cv::Rect(target.x1 + dx, target.y1 + 200 + dy, 500, 100)));
    }

    // Where the drawn boxes are in a picture: the bounding rectangle of the box colour.
};

TEST_F(LiveTranslationTest, HotkeyTranslatesHidesReusesCacheAndFollowsTheWindow) {
    write_config({{"model_path", make_model().string()}});
    const qvo::platform::ScreenRect target = start_target();
    start_program();
    press_keys({"Control_L", "Alt_L", "s"});  // start translation
    ASSERT_TRUE(wait_until([] { return find_window("QVO_Mini") != 0; }, 20s));

    // First press: OCR and the model; the translation covers the line.
    press_keys({"Scroll_Lock"});
    EXPECT_TRUE(wait_until([&] { return count_log_lines(log_file("performance.log"), "Capture: ") == 1; }, 90s));
    EXPECT_TRUE(wait_until([&] { return boxes_around(target) > 3000; }, 5s));
    save_artifact("e2e_translated", grab_root());

    // Second press hides it, third draws it again from the cache without the model.
    press_keys({"Scroll_Lock"});
    EXPECT_TRUE(wait_until([&] { return boxes_around(target) == 0; }, 10s));
    const auto pressed = std::chrono::steady_clock::now();
    press_keys({"Scroll_Lock"});
    EXPECT_TRUE(wait_until([&] { return boxes_around(target) > 3000; }, 30s));
    const double shown_after = std::chrono::duration<double>(std::chrono::steady_clock::now() - pressed).count();
    EXPECT_TRUE(wait_until([&] { return count_log_lines(log_file("performance.log"), "LLM: 0.000s") == 1; }, 10s));
    std::cout << "[ MEASURED ] cached screen: hotkey to drawing " << shown_after << " s; "
              << read_file(log_file("performance.log")) << std::endl;

    // The overlay follows the window within a tick.
    const unsigned long window = find_window(TARGET_TITLE);
    run("xdotool windowmove " + std::to_string(window) + " 400 200");
    const qvo::platform::ScreenRect moved = {target.x1 + 100, target.y1, target.x2 + 100, target.y2};
    EXPECT_TRUE(wait_until([&] { return boxes_around(moved) > 3000 && count_box_colour(grab_root()(cv::Rect(target.x1, target.y1 + 200, 90, 100))) == 0; }, 5s));
    save_artifact("e2e_moved", grab_root());

    // Scrolled content: the box moves up with its line. The tracker compares nothing taken
    // while the window moves, so the scroll comes once it has a picture at the new place.
    std::this_thread::sleep_for(300ms);
    const int before = boxes_around(moved, 0, -20);
    target_.signal(SIGUSR1);
    EXPECT_TRUE(wait_until([&] { return boxes_around(moved, 0, -20) > before; }, 5s));
    save_artifact("e2e_scrolled", grab_root());

    // Minimised target: the overlay goes.
    minimise_window(window);
    EXPECT_TRUE(wait_until([&] { return boxes_around(moved) == 0 && boxes_around(moved, 0, -20) == 0; }, 5s));
}

TEST_F(LiveTranslationTest, MinimisedAndRestoredTargetGetsItsTranslationBackOnItsText) {
    write_config({{"model_path", make_model().string()}});
    const qvo::platform::ScreenRect target = start_target();
    start_program();
    press_keys({"Control_L", "Alt_L", "s"});
    ASSERT_TRUE(wait_until([] { return find_window("QVO_Mini") != 0; }, 20s));
    press_keys({"Scroll_Lock"});
    // The translation itself, not the loading text: the two are laid out differently.
    ASSERT_TRUE(wait_until([&] { return count_log_lines(log_file("performance.log"), "Capture: ") == 1; }, 90s));
    ASSERT_TRUE(wait_until([&] { return boxes_around(target) > 3000; }, 5s));
    std::this_thread::sleep_for(500ms);  // a few tracking ticks over the settled picture
    const cv::Mat before = grab_root();
    save_artifact("e2e_before_minimise", before);

    const unsigned long window = find_window(TARGET_TITLE);
    minimise_window(window);
    EXPECT_TRUE(wait_until([&] { return boxes_around(target) == 0; }, 5s));
    std::this_thread::sleep_for(300ms);
    // Restored in place, on a static screen and without a new cycle (manual mode).
    run("xdotool windowactivate --sync " + std::to_string(window));
    EXPECT_TRUE(wait_until([&] { return boxes_around(target) > 3000; }, 5s));
    std::this_thread::sleep_for(500ms);
    const cv::Mat after = grab_root();
    save_artifact("e2e_after_restore", after);

    const cv::Rect area(target.x1, target.y1, target.width(), target.height());
    const cv::Rect was = box_colour_bounds(before(area)), is = box_colour_bounds(after(area));
    ASSERT_GT(was.area(), 0);
    EXPECT_NEAR(is.x, was.x, 3);
    EXPECT_NEAR(is.y, was.y, 3);
    EXPECT_NEAR(is.br().x, was.br().x, 3);
    EXPECT_NEAR(is.br().y, was.br().y, 3);
}

// Two monitors, the second at twice the scale: a target there is found, read and overlaid,
// and the box follows it onto the first monitor, whose scale is 1.
TEST_F(LiveTranslationTest, ATargetOnTheSecondMonitorIsTranslatedThereAndFollowedToTheFirst) {
    define_monitors({{"QVO-LEFT", {0, 0, 960, 1080}, true}, {"QVO-RIGHT", {960, 0, 960, 1080}, false}});
    write_config({{"model_path", make_model().string()}});
    TargetOptions options(TARGET_TITLE, "800x600+1060+200", "#4a6a8a");
    options.lines = {"80,240,28,#ffffff,DejaVu Sans,Open the gate"};
    target_ = qvo::test::start_target(options);  // unscaled, as most games are
    const qvo::platform::ScreenRect target = window_rect(TARGET_TITLE);
    ::setenv("QT_SCREEN_SCALE_FACTORS", "QVO-LEFT=1;QVO-RIGHT=2", 1);
    start_program();
    ::unsetenv("QT_SCREEN_SCALE_FACTORS");
    press_keys({"Control_L", "Alt_L", "s"});
    ASSERT_TRUE(wait_until([] { return find_window("QVO_Mini") != 0; }, 20s));
    press_keys({"Scroll_Lock"});
    ASSERT_TRUE(wait_until([&] { return count_log_lines(log_file("performance.log"), "Capture: ") == 1; }, 90s));
    EXPECT_TRUE(wait_until([&] { return boxes_around(target) > 3000; }, 5s));
    save_artifact("e2e_second_monitor", grab_root());

    run("xdotool windowmove " + std::to_string(find_window(TARGET_TITLE)) + " 60 200");
    qvo::platform::ScreenRect moved;
    ASSERT_TRUE(wait_until([&] {
        const auto found = windows_->get_window_rect_by_title(TARGET_TITLE);
        return found && (moved = found->rect).x2 < 960;
    }, 5s));
    EXPECT_TRUE(wait_until([&] { return boxes_around(moved) > 3000 && boxes_around(target) == 0; }, 5s));
    save_artifact("e2e_moved_to_first_monitor", grab_root());
}

TEST_F(LiveTranslationTest, ClosingTheControlCenterWhileTranslatingExitsAtOnce) {
    write_config({{"model_path", make_model().string()}});
    start_target();
    start_program();
    press_keys({"Control_L", "Alt_L", "s"});
    ASSERT_TRUE(wait_until([] { return find_window("QVO_Mini") != 0; }, 20s));
    fake_click(20 + 90 + 18, 20 + 10 + 13);  // the mini controller's gear: control center back, still running
    ASSERT_TRUE(wait_until([] { return find_window("QVO_Mini") == 0; }, 10s));
    press_keys({"Scroll_Lock"});  // a translation is on its way
    std::this_thread::sleep_for(300ms);
    const auto closed = std::chrono::steady_clock::now();
    run("wmctrl -F -c Quelvo");  // the control center's exact title
    int status = -1;
    EXPECT_TRUE(wait_until([&] { return ::waitpid(program_.pid(), &status, WNOHANG) == program_.pid(); }, 10s));
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::cout << "[ MEASURED ] exit after close: "
              << std::chrono::duration<double>(std::chrono::steady_clock::now() - closed).count() << " s" << std::endl;
}

TEST_F(LiveTranslationTest, MissingModelIsReportedAndTheProgramStaysUsable) {
    write_config({{"model_path", (temp_ / "missing.gguf").string()}});
    start_program();
    const auto app_log = log_file("app.log");
    EXPECT_TRUE(wait_until([&] { return count_log_lines(app_log, "Local GGUF Model is missing at") == 1; }, 30s));
    EXPECT_TRUE(wait_until([&] { return count_log_lines(app_log, "[App] Local model check failed") == 1; }, 30s));
    // The model line says so in red.
    EXPECT_TRUE(wait_until(
        [] {
            cv::Mat mask;
            cv::inRange(grab_root(), cv::Scalar(0, 0, 230), cv::Scalar(30, 30, 255), mask);
            return cv::countNonZero(mask) > 40;
        },
        30s));
    save_artifact("e2e_missing_model", grab_root());
    press_keys({"Control_L", "Alt_L", "s"});
    EXPECT_TRUE(wait_until([] { return find_window("QVO_Mini") != 0; }, 20s));
}

TEST_F(LiveTranslationTest, CorruptConfigIsBackedUpReplacedByDefaultsAndTheUserIsWarned) {
    const std::string broken = "{\"ui_lang\": \"en\", \"font_size\": 22,";
    std::ofstream(config_file()) << broken;
    start_program();
    EXPECT_TRUE(wait_until([] { return count_windows("설정 복구 / Config Recovery") == 1; }, 30s));
    std::this_thread::sleep_for(500ms);  // let the box paint its text
    save_artifact("e2e_corrupt_config_warning", grab_root());

    auto backup = config_file();
    backup += ".corrupt";
    EXPECT_EQ(read_file(backup), broken);
    const Json loaded = Json::parse(read_file(config_file()));
    EXPECT_EQ(loaded.at("font_size"), 14);
    EXPECT_EQ(loaded.at("engine_mode"), "local_gguf");
    EXPECT_EQ(count_log_lines(log_file("app.log"), "Config file is corrupt. Backed up to " + backup.string()), 1);
}

// Pictures of the real windows in every UI language, to look at for missing glyphs and
// cut-off labels (the glyph check itself runs in the widget tests).
TEST_F(LiveTranslationTest, ControlCenterInEveryUiLanguageAndTheMiniController) {
    for (const char* lang : {"ko", "en", "ja", "zh", "zh-tw", "th"}) {
        SCOPED_TRACE(lang);
        write_config({{"ui_lang", lang}, {"model_path", ""}});
        start_program();
        std::this_thread::sleep_for(1500ms);  // the window paints, delayed text fitting settles
        save_artifact(std::string("e2e_control_center_") + lang, grab_root());
        if (std::string(lang) == "th") {
            press_keys({"Control_L", "Alt_L", "s"});
            ASSERT_TRUE(wait_until([] { return find_window("QVO_Mini") != 0; }, 20s));
            std::this_thread::sleep_for(500ms);
            save_artifact("e2e_mini_controller", grab_root()(cv::Rect(0, 0, 240, 100)));
        }
        program_.stop();
        ASSERT_TRUE(wait_until([] { return count_windows("Quelvo") == 0; }, 10s));
    }
}

}  // namespace
