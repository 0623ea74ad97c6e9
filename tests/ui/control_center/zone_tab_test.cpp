/*
 * Tests the zone tab inside the full control-center window. The setup button switches zone_mode
 * between normal and inclusion, and the button and status label mirror whatever mode the
 * configuration holds. Language switches relabel the tab, and the zone-only switch stores, saves
 * and logs each change. ZoneTabTest::tab() installs a RecordingZoneActions that reads the
 * configuration each time it is told the mode changed, so the test sees both whether and in what
 * order the application was notified. expect_shows compares the button caption, both colours and
 * the status text against a Shows entry.
 */
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "locale/locale_utils.h"
#include "log/log_utils.h"
#include "ui/control_center/catalogue_text.h"
#include "ui/control_center/fixture.h"
#include "ui/control_center/left_tabview.h"
#include "ui/control_center/zone_tab.h"
#include "control/zone_tab_actions.h"

// Readable QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace qvo::test {
namespace {

struct RecordingZoneActions final : ZoneTabActions {
    // The mode the configuration held when the application was told, so the order
    // (store first, then tell) is checked too.
    std::vector<std::string> modes_seen;
    // Set by tab() before any click, so it is never read while still null.
    const Config* config = nullptr;
    // Reads zone_mode at the moment of the call; had the notification come before the store, the
    // old mode would be recorded.
    void zone_mode_changed() override { modes_seen.push_back(config->get_string("zone_mode", "?")); }
};

// What the tab shows for one zone mode: the button's caption key, its colours (base and
// hover) and the status key; an empty status key means no status text.
struct Shows {
    const char* button_key;
    const char* color;
    const char* hover;
    const char* status_key;
};
// Normal mode: the button offers to start setup in its start colours, and the status reads normal.
constexpr Shows kStart{"btn_zone_setup_start", "#5D3FD3", "#4B0082", "lbl_zone_status_normal"};

// Every mode other than normal shows the stop caption in red; only the status key varies, and it
// is empty for a mode the tab has no text for.
Shows stop_with(const char* status_key) { return {"btn_zone_setup_stop", "#B22222", "#FF0000", status_key}; }

class ZoneTabTest : public ControlCenterTest {
protected:
    // Installing the recorder on every call is harmless, because it is the same object each time,
    // and it ensures the recorder is in place before any test clicks.
    ZoneTab& tab() {
        ZoneTab* t = window().zone_tab();
        zone_actions.config = &config;
        window().set_zone_tab_actions(&zone_actions);
        return *t;
    }

    void expect_shows(const Shows& expected, std::string_view lang = "en") {
        ZoneTab& t = tab();
        EXPECT_EQ(t.setup_button()->text(), button_text_of(expected.button_key, lang));
        const QString style = t.setup_button()->styleSheet();
        EXPECT_TRUE(style.contains(expected.color) && style.contains(expected.hover)) << style.toStdString();
        // An empty status key, meaning its first character is the terminator, requires an empty
        // label rather than a looked-up text.
        EXPECT_EQ(t.status_label()->text(), *expected.status_key ? text_of(expected.status_key, lang) : QString());
    }

    void set_zone_mode(const Json& mode) {
        // A null mode removes the key, to test how a configuration without zone_mode is handled.
        if (mode.is_null())
            config.erase("zone_mode");
        else
            config.set("zone_mode", mode);
    }

    RecordingZoneActions zone_actions;
};

TEST_F(ZoneTabTest, TheTabFillsTheZonePageAndShowsItsTextsInTheUiLanguage) {
    config.set("ui_lang", "en");
    ZoneTab& t = tab();
    EXPECT_TRUE(window().tabview()->tab("translation_zones")->isAncestorOf(&t));
    EXPECT_EQ(t.title()->text(), "Translation Zones Config");
    EXPECT_TRUE(t.guide()->text().startsWith("* Click 'Start Setup' to dim the screen"));
    EXPECT_TRUE(t.guide()->text().endsWith("[ ESC ]: Save changes and exit zone setup mode"));
    EXPECT_EQ(t.zone_only_switch()->text(), "Zone-Only OCR Mode");
    EXPECT_TRUE(t.tip()->text().contains("(Requires >= 1 inclusion zone)"));
    expect_shows(kStart);
}

TEST_F(ZoneTabTest, SetupButtonEntersZoneEditingFromNormalAndLeavesItFromEveryOtherMode) {
    struct Case {
        Json start;
        const char* after;
        Shows shows;
    };
    const Case cases[] = {
        {nullptr, "inclusion", stop_with("lbl_zone_status_inclusion")},  // missing: normal
        {"normal", "inclusion", stop_with("lbl_zone_status_inclusion")},
        {"inclusion", "normal", kStart},
        {"exclusion", "normal", kStart},
        {"eraser", "normal", kStart},
        {"paint", "normal", kStart},  // hand-edited: still a setup mode to leave
    };
    config.set("ui_lang", "en");
    ZoneTab& t = tab();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start.dump());
        set_zone_mode(c.start);
        window().update_zone_ui_status();
        // Cleared after the status refresh so the vector holds only what the click itself
        // reported.
        zone_actions.modes_seen.clear();

        t.setup_button()->click();

        // The new mode must be in memory, saved to the file, and reported exactly once, with the
        // stored value already visible at the moment of the report.
        EXPECT_EQ(config.get("zone_mode"), c.after);
        EXPECT_EQ(file_config()["zone_mode"], c.after);
        EXPECT_EQ(zone_actions.modes_seen, std::vector<std::string>{c.after});
        expect_shows(c.shows);
    }
}

TEST_F(ZoneTabTest, StatusMirrorsAModeTheOverlayChose) {
    struct Case {
        Json mode;
        Shows shows;
    };
    const Case cases[] = {
        {"eraser", stop_with("lbl_zone_status_eraser")},
        {"exclusion", stop_with("lbl_zone_status_exclusion")},
        {"inclusion", stop_with("lbl_zone_status_inclusion")},
        {"normal", kStart},
        {nullptr, kStart},
        {"paint", stop_with("")},
        {"", stop_with("")},
    };
    config.set("ui_lang", "en");
    ZoneTab& t = tab();
    // The click moves the tab into editing; every case after that only changes the configuration
    // and refreshes the status.
    t.setup_button()->click();  // into zone editing, as the user starts it
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode.dump());
        set_zone_mode(c.mode);  // keys 1-3 or Escape on the overlay
        window().update_zone_ui_status();
        expect_shows(c.shows);
    }
    // The single entry comes from the click, so refreshing the status never notifies the
    // application.
    EXPECT_EQ(zone_actions.modes_seen.size(), 1u);  // showing the status tells nobody
}

TEST_F(ZoneTabTest, UiLanguageSwitchRelabelsTheTabForTheActiveTool) {
    config.set("ui_lang", "ko");
    config.set("zone_mode", "inclusion");
    ZoneTab& t = tab();
    expect_shows(stop_with("lbl_zone_status_inclusion"), "ko");

    for (std::string_view lang : {"th", "en"}) {
        SCOPED_TRACE(std::string(lang));
        // The handler takes the language's display name as shown in the current UI language, just
        // as the language list presents it.
        window().on_ui_lang_changed(QString::fromStdString(get_lang_display(lang, window().ui_lang())));
        EXPECT_EQ(t.title()->text(), text_of("zone_title", lang));
        EXPECT_EQ(t.guide()->text(), text_of("lbl_zone_guide", lang));
        EXPECT_EQ(t.zone_only_switch()->text(), button_text_of("switch_zone_only", lang));
        EXPECT_EQ(t.tip()->text(), text_of("lbl_zone_only_tip", lang));
        expect_shows(stop_with("lbl_zone_status_inclusion"), lang);
    }

    config.set("zone_mode", "eraser");
    window().update_zone_ui_status();
    expect_shows(stop_with("lbl_zone_status_eraser"), "en");
}

TEST_F(ZoneTabTest, ZoneOnlySwitchStoresSavesAndLogsEachChange) {
    const std::string on_line = "[App] Zone-only translation mode set to: True";
    const std::string off_line = "[App] Zone-only translation mode set to: False";
    ZoneTab& t = tab();
    // Counts are taken relative to what is already there, because the log file may hold lines from
    // earlier tests.
    const int on_before = count_log_lines("app.log", on_line);
    const int off_before = count_log_lines("app.log", off_line);
    EXPECT_FALSE(t.zone_only_switch()->isChecked());

    t.zone_only_switch()->click();
    EXPECT_EQ(config.get("zone_only_mode"), true);
    EXPECT_EQ(file_config()["zone_only_mode"], true);
    // The log is flushed before counting so the line just written is in the file.
    app_log().flush();
    EXPECT_EQ(count_log_lines("app.log", on_line), on_before + 1);

    t.zone_only_switch()->click();
    EXPECT_EQ(file_config()["zone_only_mode"], false);
    app_log().flush();
    EXPECT_EQ(count_log_lines("app.log", off_line), off_before + 1);
    EXPECT_EQ(count_log_lines("app.log", on_line), on_before + 1);
    // Changing the switch never reports a zone mode change.
    EXPECT_TRUE(zone_actions.modes_seen.empty());  // the switch takes effect at the next cycle
}

TEST_F(ZoneTabTest, ShowingTheConfigurationSetsTheSwitchWithoutActingOnIt) {
    const std::string any_line = "[App] Zone-only translation mode set to:";
    const int before = count_log_lines("app.log", any_line);
    config.set("zone_only_mode", true);
    config.set("zone_mode", "exclusion");
    ZoneTab& t = tab();
    EXPECT_TRUE(t.zone_only_switch()->isChecked());
    expect_shows(stop_with("lbl_zone_status_exclusion"), "ko");

    // A profile load replaces the configuration and shows it again.
    config.set("zone_only_mode", false);
    config.set("zone_mode", "normal");
    // Showing a reloaded configuration updates the switch and status, but must neither log a
    // change nor notify the application, as the checks below confirm.
    window().sync_cfg_to_ui();
    EXPECT_FALSE(t.zone_only_switch()->isChecked());
    expect_shows(kStart, "ko");

    app_log().flush();
    EXPECT_EQ(count_log_lines("app.log", any_line), before);
    EXPECT_EQ(config.get("zone_only_mode"), false);
    EXPECT_TRUE(zone_actions.modes_seen.empty());
}

TEST_F(ZoneTabTest, HandEditedZoneModeOffersStopSetupWithoutStatusEvenAfterARelabel) {
    config.set("ui_lang", "en");
    config.set("zone_mode", "paint");
    ZoneTab& t = tab();
    expect_shows(stop_with(""));
    window().on_ui_lang_changed(QString::fromStdString(get_lang_display("ja", "en")));
    expect_shows(stop_with(""), "ja");

    // A value of another type reads as missing, that is normal, and the button starts setup.
    config.set("zone_mode", 7);
    window().update_zone_ui_status();
    expect_shows(kStart, "ja");
    t.setup_button()->click();
    EXPECT_EQ(config.get("zone_mode"), "inclusion");
}

}  // namespace
}  // namespace qvo::test
