// The hotkey tab in the real program: the translate hotkey recorded by pressing a new key in
// its field, applied, and then the only key that starts a translation cycle.

#include <chrono>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "program_test.h"
#include "tiny_gguf.h"

namespace {

using namespace qvo::test;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

constexpr const char* TARGET_TITLE = "Quelvo Hotkey Target";
// Inside the control center: the translate field and the Apply button of the hotkey tab.
constexpr int HOTKEY_FIELD_X = 1000, HOTKEY_FIELD_Y = 175;
constexpr int APPLY_X = 280, APPLY_Y = 600;

class HotkeyTabProgramTest : public ProgramTest {
protected:
    void write_config() {
        const auto model = temp_ / "script.gguf";
        qvo::tools::TinyGgufOptions options;
        options.script = R"([{"block_id": 1, "translated": "문을 열어라"}])";
        qvo::tools::write_tiny_gguf(model, options);
        const Json config = {{"target_window", TARGET_TITLE},
                             {"enable_performance_logging", true},
                             {"ui_lang", "en"},
                             // Hand-edited: no such key. Its registration fails; the others work.
                             {"hotkey_toggle_vis", "ctrl+banana"},
                             {"model_path", model.string()}};
        std::ofstream(config_file()) << config.dump(2);
    }
    Json saved_config() {
        try {
            return Json::parse(read_file(config_file()));
        } catch (const std::exception&) {
            return Json::object();
        }
    }
    int cycles() { return count_log_lines(log_file("performance.log"), "Capture: "); }
};

TEST_F(HotkeyTabProgramTest, ARecordedTranslateKeyReplacesTheOldOneOnceApplied) {
    write_config();
    TargetOptions target(TARGET_TITLE, "800x600+300+200", "#4a6a8a");
    target.lines = {"80,240,28,#ffffff,DejaVu Sans,Open the gate"};
    target_ = start_target(target);
    window_rect(TARGET_TITLE);
    start_program();
    std::this_thread::sleep_for(500ms);

    const auto cc = window_rect(CONTROL_CENTER_TITLE);
    focus_window(find_window(CONTROL_CENTER_TITLE));
    fake_click(cc.x1 + 80, cc.y1 + 221);  // "Hotkey Settings", fourth in the left tab view
    std::this_thread::sleep_for(500ms);
    fake_click(cc.x1 + HOTKEY_FIELD_X, cc.y1 + HOTKEY_FIELD_Y);  // the translate field
    std::this_thread::sleep_for(300ms);
    // A combination bound globally (start/stop) is recorded while the field listens, not acted on.
    press_keys({"Control_L", "Alt_L", "s"});
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(find_window("QVO_Mini"), 0u) << "start/stop ran while its keys were being recorded";
    ASSERT_EQ(count_windows(CONTROL_CENTER_TITLE), 1);
    fake_click(cc.x1 + HOTKEY_FIELD_X, cc.y1 + HOTKEY_FIELD_Y);  // record again: the key it keeps
    std::this_thread::sleep_for(300ms);
    save_artifact("hotkeys_recording", grab_root());
    press_keys({"F9"});
    std::this_thread::sleep_for(300ms);
    fake_click(cc.x1 + APPLY_X, cc.y1 + APPLY_Y);  // "Apply Hotkeys"
    ASSERT_TRUE(wait_until([&] { return saved_config().value("hotkey_translate", "") == "f9"; }, 10s));
    // Applying registers every key again; the unknown one fails again and is logged each time.
    EXPECT_TRUE(wait_until(
        [&] { return count_log_lines(log_file("app.log"), "Failed to hook hotkey ctrl+banana") == 2; }, 10s));
    press_keys({"Return"});  // the confirmation
    EXPECT_TRUE(wait_until(
        [&] { return count_log_lines(log_file("app.log"), "Successfully hooked global hotkey (Translate): f9") == 1; },
        10s));

    press_keys({"Control_L", "Alt_L", "s"});  // start translation
    ASSERT_TRUE(wait_until([] { return find_window("QVO_Mini") != 0; }, 20s));
    press_keys({"Scroll_Lock"});
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(cycles(), 0);
    press_keys({"F9"});
    EXPECT_TRUE(wait_until([&] { return cycles() == 1; }, 90s));
}

}  // namespace
