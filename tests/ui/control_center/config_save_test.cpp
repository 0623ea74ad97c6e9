// The configuration file cannot be written (a full disk, a read-only folder): the user is
// told and the log has the error; no button reports success for a save that did not happen.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QLineEdit>

#include "locale/locale_utils.h"
#include "ui/control_center/dashboard_tab.h"
#include "ui/control_center/fixture.h"
#include "ui/control_center/hotkeys_tab.h"
#include "ui/control_center/overlay_style_tab.h"
#include "ui/control_center/step_slider.h"

namespace qvo::test {
namespace {

class ConfigSaveTest : public ControlCenterTest {
protected:
    void SetUp() override {
        ControlCenterTest::SetUp();
        config.set("ui_lang", "en");
        save_config(config);
    }
    // A folder where the file goes: no write can replace it, not even as root.
    static void block_the_file() {
        std::filesystem::remove(config_path());
        std::filesystem::create_directories(config_path() / "blocked");
    }
    static void unblock_the_file() { std::filesystem::remove_all(config_path()); }

    int count(const std::string& kind, const std::string& text_start) const {
        int n = 0;
        for (const Shown& s : *shown) n += s.kind == kind && s.text.rfind(text_start, 0) == 0;
        return n;
    }
    // What the failure message says before the error's own text.
    static std::string failure_start() {
        const std::string text = tr("msg_config_save_error", "en");
        return text.substr(0, text.find("{error}"));
    }
    // Lets the saver's thread write and its report reach the window.
    void settle() {
        window().config_saver().flush();
        QApplication::processEvents();
    }
};

TEST_F(ConfigSaveTest, ButtonsThatReportSuccessShowTheErrorInsteadWhenTheFileCannotBeWritten) {
    ControlCenter& w = window();
    answer_questions(true);
    struct Case {
        const char* name;
        std::function<void()> act;
        const char* success_key;
    };
    const Case cases[] = {
        {"hotkeys",
         [&] {
             w.hotkeys_tab()->field(0)->setText("f9");
             w.hotkeys_tab()->apply_hotkeys_change();
         },
         "msg_hk_save_success"},
        {"style apply", [&] { w.style_tab()->apply_style_settings(); }, "msg_style_apply_success"},
        {"style reset", [&] { w.style_tab()->reset_style_settings(); }, "msg_style_reset_success"},
        {"ocr reset", [&] { w.reset_ocr_parameters(); }, "msg_reset_ocr_success"},
    };
    const int logged_before = count_log_lines("app.log", "[App] Failed to save config");
    block_the_file();
    for (const Case& c : cases) {
        shown->clear();
        c.act();
        settle();
        EXPECT_EQ(count("error", failure_start()), 1) << c.name;
        EXPECT_EQ(count("info", tr(c.success_key, "en")), 0) << c.name;
    }
    EXPECT_EQ(count_log_lines("app.log", "[App] Failed to save config") - logged_before, 4);
    EXPECT_EQ(actions.count("hotkeys"), 1);  // the new keys work even though the file keeps the old ones

    unblock_the_file();
    for (const Case& c : cases) {
        shown->clear();
        c.act();
        settle();
        EXPECT_EQ(count("error", failure_start()), 0) << c.name;
        EXPECT_EQ(count("info", tr(c.success_key, "en")), 1) << c.name;
    }
    EXPECT_EQ(file_config()["hotkey_translate"], "f9");
}

// Changes that save at once (a slider) write in the background: the first failure is shown,
// the rest of the drag is not shown again, and once writing works the file catches up.
TEST_F(ConfigSaveTest, BackgroundSavesThatFailAreShownOncePerRunOfFailures) {
    StepSlider* interval = window().dashboard()->interval_slider;
    block_the_file();
    shown->clear();
    for (int step = 5; step < 10; ++step) {
        interval->setValue(step);
        settle();
    }
    EXPECT_EQ(count("error", failure_start()), 1);
    EXPECT_NE(shown->front().text.find("config.json"), std::string::npos) << shown->front().text;

    unblock_the_file();
    interval->setValue(20);
    settle();
    EXPECT_EQ(count("error", failure_start()), 1);
    EXPECT_DOUBLE_EQ(file_config()["loop_interval"].get<double>(), 2.2);

    block_the_file();
    interval->setValue(21);
    settle();
    EXPECT_EQ(count("error", failure_start()), 2);
    unblock_the_file();
}

}  // namespace
}  // namespace qvo::test
