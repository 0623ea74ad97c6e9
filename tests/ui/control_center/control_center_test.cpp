/*
 * Drives a ControlCenter built by ControlCenterTest over FakeActions and checks the outcome
 * through the window's public widgets and the saved configuration. A language switch must relabel
 * the widgets that already exist. The window picker must keep a chosen title and show a disabled
 * last line when a listing misses windows. The interval slider must store one-decimal values,
 * language choices must become codes handed to the translator, and buttons must reach their
 * actions. Tests that never set ui_lang expect Korean texts, so they rely on the default
 * configuration choosing Korean.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>

#include "locale/locale_utils.h"
#include "ui/control_center/about_tab.h"
#include "ui/control_center/dashboard_tab.h"
#include "ui/control_center/header_bar.h"
#include "ui/control_center/left_tabview.h"
#include "ui/control_center/step_slider.h"
#include "ui/control_center/window_list.h"
#include "ui/control_center/fixture.h"

namespace qvo::test {
namespace {

// Looks a catalogue key up for one language, so expectations follow the catalogue rather than
// literals and stay valid when a translation is reworded.
QString text(std::string_view key, std::string_view lang) { return QString::fromStdString(tr(key, lang)); }

// Collects every item text of a combo box in order, so one comparison covers the direct-input
// entry, the window titles and any trailing note line together.
QStringList entries(const QComboBox* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->itemText(i);
    return out;
}

// Starts in Korean and ends the loop back in Korean, so the literal check after the loop reads the
// Korean interval label; the save button pointer kept here proves each switch relabels widgets
// instead of rebuilding the tab.
TEST_F(ControlCenterTest, SwitchingAmongAllSixLanguagesRelabelsWithoutRebuilding) {
    config.set("ui_lang", "ko");
    fake_model("gemma-4-E2B-it-QAT-Q4_0.gguf");
    ControlCenter& w = window();
    DashboardTab* d = w.dashboard();
    QPushButton* save_button = d->save_button;  // the same widgets live on

    for (std::string_view lang : {"en", "ja", "zh", "zh-tw", "th", "ko"}) {
        SCOPED_TRACE(std::string(lang));
        // The handler gets the display name as written in the current UI language, the way the
        // combo box would send it; the code derived from it must reach both ui_lang() and the
        // saved file.
        w.on_ui_lang_changed(QString::fromStdString(get_lang_display(lang, w.ui_lang())));
        EXPECT_EQ(w.ui_lang(), lang);
        EXPECT_EQ(file_config()["ui_lang"], lang);

        EXPECT_EQ(w.windowTitle(), text("title", lang));
        EXPECT_EQ(w.header()->logo()->text(), text("lbl_logo", lang));
        EXPECT_EQ(w.header()->toggle_button()->text(), text("btn_toggle_run_start", lang));
        for (std::string_view key : TAB_KEYS) EXPECT_EQ(w.tabview()->button(std::string(key))->text(), text(key, lang));
        EXPECT_EQ(d->save_button, save_button);
        EXPECT_EQ(d->save_button->text(), text("btn_save", lang));
        EXPECT_EQ(d->ui_lang_label->text(), text("ui_lang_label", lang) + ":");
        EXPECT_EQ(d->ui_lang_list->currentText(), QString::fromStdString(get_lang_display(lang, lang)));
        EXPECT_EQ(d->ui_lang_list->count(), 6);
        EXPECT_EQ(d->auto_switch->text(), text("switch_auto", lang));
        // The default interval is 1.0, so every language must format that same value through
        // interval_text.
        EXPECT_EQ(d->interval_label->text(), interval_text(1.0, lang));
        EXPECT_EQ(d->new_profile->placeholderText(), text("placeholder_new_profile", lang));
        EXPECT_EQ(d->target_window->placeholderText(), text("placeholder_target_window", lang));
        // The source language stays at the "en" code, shown by its name in the current UI
        // language; the target list keeps its 25 entries through every switch.
        EXPECT_EQ(d->source_list->currentText(), QString::fromStdString(get_lang_display("en", lang)));
        EXPECT_EQ(d->target_list->count(), 25);
        EXPECT_EQ(d->model_list->currentText(), text("model_display_default", lang));
        EXPECT_EQ(d->model_info->text(), text("desc_model_gemma_qat", lang));
        EXPECT_TRUE(w.about()->version_label()->text().contains("v1.0.0"));
        // Only the direct-input entry is relabelled; the titles from FakeActions' default listing
        // keep their text and order after it.
        EXPECT_EQ(entries(d->window_list), (QStringList{text("opt_direct_input", lang), "Game Window", "Editor"}));
        EXPECT_EQ(d->window_list->currentText(), text("opt_direct_input", lang));
    }
    // A literal check, so a fault shared by interval_text and the label code cannot pass by
    // comparing the same wrong text on both sides.
    EXPECT_EQ(d->interval_label->text(), QString::fromUtf8("자동 번역 간격: 1.0초"));
}

TEST_F(ControlCenterTest, PickedWindowTitleSurvivesALanguageSwitch) {
    ControlCenter& w = window();
    DashboardTab* d = w.dashboard();
    d->window_list->setCurrentText("Game Window");
    // Picking a title copies it into the target field and calls select_target_window exactly once.
    w.on_target_window_selected("Game Window");
    EXPECT_EQ(d->target_window->text(), "Game Window");
    EXPECT_EQ(actions.count("select:Game Window"), 1);

    // The Thai direct-input label while the UI is Korean still counts as direct input: no select
    // call is made, so the handler must match that entry in every language.
    w.on_target_window_selected(text("opt_direct_input", "th"));  // direct input in any language: nothing
    EXPECT_EQ(actions.calls.size(), 1u);

    // After the switch the picker stays on "Game Window" and does not fall back to the relabelled
    // direct-input entry.
    w.on_ui_lang_changed(QString::fromStdString(get_lang_display("th", "ko")));
    EXPECT_EQ(entries(d->window_list), (QStringList{text("opt_direct_input", "th"), "Game Window", "Editor"}));
    EXPECT_EQ(d->window_list->currentText(), "Game Window");
}

// Under Xwayland native Wayland windows cannot be listed: the picker says so on a last line
// that follows the UI language and cannot be picked.
TEST_F(ControlCenterTest, APickerMissingWindowsSaysSoOnALineThatCannotBePicked) {
    ControlCenter& w = window();
    DashboardTab* d = w.dashboard();
    // The second field marks the listing as incomplete, which makes the picker append the
    // unlisted-windows note as its last entry.
    actions.windows = {{"Game Window"}, true};
    d->refresh_button->click();
    EXPECT_EQ(entries(d->window_list),
              (QStringList{text("opt_direct_input", "ko"), "Game Window", text("opt_windows_unlisted", "ko")}));
    // The note can only be disabled per item if the combo box uses a QStandardItemModel; index 2
    // is the note, after the direct entry and the one title.
    const auto* items = qobject_cast<const QStandardItemModel*>(d->window_list->model());
    ASSERT_NE(items, nullptr);
    EXPECT_FALSE(items->item(2)->isEnabled());

    // The note follows the UI language and stays disabled after relabelling.
    w.on_ui_lang_changed(QString::fromStdString(get_lang_display("en", "ko")));
    EXPECT_EQ(entries(d->window_list),
              (QStringList{text("opt_direct_input", "en"), "Game Window", text("opt_windows_unlisted", "en")}));
    EXPECT_FALSE(items->item(2)->isEnabled());

    actions.windows = {{"Game Window"}, false};  // a listing that misses nothing drops the line
    d->refresh_button->click();
    EXPECT_EQ(entries(d->window_list), (QStringList{text("opt_direct_input", "en"), "Game Window"}));
}

// The cases show that a direct-input entry in any language, wherever it sits, is removed and the
// given label put first, while titles keep their order; an empty list yields just the label.
TEST(WindowList, RelabellingKeepsTitlesAndPutsTheDirectEntryFirst) {
    const QString en = QString::fromStdString(tr("opt_direct_input", "en"));
    const QString ko = QString::fromStdString(tr("opt_direct_input", "ko"));
    struct Case {
        QStringList before;
        QStringList after;
    };
    const Case cases[] = {
        {{ko, "A", "B"}, {en, "A", "B"}},
        {{"A", en, "B"}, {en, "A", "B"}},
        {{"A"}, {en, "A"}},
        {{}, {en}},
    };
    for (const auto& c : cases) EXPECT_EQ(relabel_window_entries(c.before, en), c.after) << c.before.join('|').toStdString();
}

// The literal typed first is taken to be the Korean placeholder: it is cleared on the switch to
// English, while a real title survives. The second half repeats this with the English target
// placeholder on a switch to Japanese.
TEST_F(ControlCenterTest, PlaceholderTextInAFieldIsClearedButTypedTextKept) {
    ControlCenter& w = window();
    DashboardTab* d = w.dashboard();
    d->new_profile->setText(QString::fromUtf8("새 프로필 이름"));
    d->target_window->setText("My Game");
    w.on_ui_lang_changed(QString::fromStdString(get_lang_display("en", "ko")));
    EXPECT_EQ(d->new_profile->text(), "");
    EXPECT_EQ(d->target_window->text(), "My Game");

    d->new_profile->setText("Boss fights");
    d->target_window->setText(text("placeholder_target_window", "en"));
    w.on_ui_lang_changed(QString::fromStdString(get_lang_display("ja", "en")));
    EXPECT_EQ(d->new_profile->text(), "Boss fights");
    EXPECT_EQ(d->target_window->text(), "");
}

// Worked numbers: the minimum stores 0.2 and the maximum 5.0, so 48 steps give 0.1 each; every
// position must store a value whose tenfold is whole.
TEST_F(ControlCenterTest, IntervalSliderStoresOneDecimalAcrossItsRange) {
    ControlCenter& w = window();
    StepSlider* slider = w.dashboard()->interval_slider;
    EXPECT_EQ(slider->maximum() - slider->minimum(), 48);
    for (int position = slider->minimum(); position <= slider->maximum(); ++position) {
        slider->setValue(position);
        // The -1 default makes a missing key fail the whole-number check instead of passing
        // silently.
        const double stored = config.get_double("loop_interval", -1);
        EXPECT_DOUBLE_EQ(stored * 10, std::round(stored * 10)) << position;
    }
    EXPECT_EQ(file_config()["loop_interval"], 5.0);
    slider->setValue(slider->minimum());
    EXPECT_EQ(file_config()["loop_interval"], 0.2);
    // Checks the raw file text, so 0.2 must be written as exactly "0.2" with no floating-point
    // noise.
    EXPECT_NE(read_file(config_path()).find("\"loop_interval\": 0.2,"), std::string::npos);
    EXPECT_EQ(w.dashboard()->interval_label->text(), QString::fromUtf8("자동 번역 간격: 0.2초"));
}

// The target starts at the default "ko". A Japanese name from another UI language maps to "ja",
// and an unknown name "Klingon" falls back to "en". Each change reports the full pair, so three
// changes give three pair calls.
TEST_F(ControlCenterTest, LanguageChoicesStoreCodesAndTellTheTranslator) {
    ControlCenter& w = window();
    w.on_source_lang_changed(QString::fromUtf8("日本語 (ja)"));  // a name from another UI language
    w.on_target_lang_changed("German (de)");
    w.on_source_lang_changed("Klingon");
    EXPECT_EQ(actions.calls, (std::vector<std::string>{"pair:ja>ko", "pair:ja>de", "pair:en>de"}));
    EXPECT_EQ(file_config()["target_lang"], "de");
    EXPECT_EQ(file_config()["source_lang"], "en");
}

// By the case table, a trailing percentage keeps the loading colour, and "Testing Connection..."
// shares the failure colour.
TEST_F(ControlCenterTest, StatusLinesShowTheStateAndColourTheModelLine) {
    ControlCenter& w = window();
    const std::pair<const char*, const char*> cases[] = {
        {"Connected (Local)", "#00FF00"},
        {"Loading Local Model...", "#FFA500"},
        {"Loading Local Model... 42%", "#FFA500"},
        {"Testing Connection...", "#FF0000"},
        {"Load Failed", "#FF0000"},
    };
    for (const auto& [status, colour] : cases) {
        w.set_status("CPU Mode", status);
        EXPECT_EQ(w.header()->model_line()->text(), QString("LLM API: ") + status);
        EXPECT_TRUE(w.header()->model_line()->styleSheet().contains(colour)) << status;
    }
    EXPECT_EQ(w.header()->hardware_line()->text(), "Hardware: CPU Mode");
}

TEST_F(ControlCenterTest, ButtonsReachTheirActions) {
    ControlCenter& w = window();
    DashboardTab* d = w.dashboard();
    // The apply call is expected, and it only happens when the configured model file exists.
    fake_model("gemma-4-E2B-it-QAT-Q4_0.gguf");  // the configured model must exist to be applied
    w.header()->toggle_button()->click();
    d->auto_switch->click();
    d->apply_model_button->click();
    w.about()->bug_report_button()->click();
    // Refreshing records no call; only the picker's entries show it happened.
    actions.windows = {{"Other"}};
    d->refresh_button->click();
    w.close();
    EXPECT_EQ(actions.calls,
              (std::vector<std::string>{"toggle_run", "auto_on", "apply_model", "support", "close"}));
    EXPECT_EQ(entries(d->window_list), (QStringList{text("opt_direct_input", "ko"), "Other"}));

    w.set_running(true);
    EXPECT_EQ(w.header()->toggle_button()->text(), text("btn_toggle_run_stop", "ko"));
    // State set from outside updates the widgets but must not call the actions back, so the count
    // stays at the five calls above.
    w.set_auto_switch(true);
    EXPECT_TRUE(d->auto_switch->isChecked());
    EXPECT_EQ(actions.calls.size(), 5u);  // set from outside: no echo back
}

}  // namespace
}  // namespace qvo::test
