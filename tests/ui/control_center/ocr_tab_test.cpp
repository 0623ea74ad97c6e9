/*
 * Tests for the control center's OCR tab. They cover slider ranges and value formatting, how each
 * widget change is stored in memory and written to the config file, and which changes call the
 * attached actions object for a redraw, capture or overlay update. They also cover reset,
 * relabelling when the language changes, and the delayed rewrap of the guide after resizes. The
 * fixture attaches a RecordingOcrActions whenever it returns the tab, so tests can compare the
 * exact order of callbacks. Widgets are driven directly with setValue, click and synthetic key
 * presses. The results are then read from config, file_config() and the widget text.
 */
#include <cmath>

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "core/profiles.h"
#include "locale/locale_utils.h"
#include "ui/control_center/dashboard_tab.h"
#include "ui/control_center/edge_exclusion_section.h"
#include "ui/control_center/ocr_guide.h"
#include "ui/control_center/ocr_sliders.h"
#include "ui/control_center/ocr_tab.h"
#include "control/ocr_tab_actions.h"
#include "ui/control_center/step_slider.h"
#include "ui/control_center/fixture.h"

// Readable QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace qvo::test {
namespace {

// Wraps the translation lookup as a QString so it can be compared directly with widget text in the
// given language.
QString text(std::string_view key, std::string_view lang) { return QString::fromStdString(tr(key, lang)); }

// Appends one name per callback in arrival order, so tests that compare the whole vector check
// both the count and the order of calls.
struct RecordingOcrActions final : OcrTabActions {
    std::vector<std::string> calls;
    void redraw_preview() override { calls.push_back("redraw"); }
    void capture_preview() override { calls.push_back("capture"); }
    void overlay_config_changed() override { calls.push_back("overlay"); }
};

class OcrTabTest : public ControlCenterTest {
protected:
    OcrTab& tab() {
        OcrTab* t = window().ocr_tab();
        window().set_ocr_tab_actions(&ocr_actions);
        return *t;
    }

    // The label of a slider without its caption.
    static std::string shown_value(const QLabel* label) {
        // Takes the text after the last ": ", so "caption: 0.6" gives "0.6"; a label with no
        // separator comes back whole.
        return label->text().section(": ", -1).toStdString();
    }

    // Sends one KeyPress per character, with key code 0 and the character as event text, and no
    // release events; QLineEdit inserts each one, so edit signals fire once per character, as if a
    // user typed.
    void type_into(QLineEdit* entry, const QString& typed) {
        for (const QChar c : typed) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(entry, &press);
        }
    }

    // Owned by the fixture and handed to the window by address, so it must outlive every use the
    // tab makes of it within a test.
    RecordingOcrActions ocr_actions;
};

TEST(OcrSliderValues, LabelsShowWholeNumbersPlainAndRealsWithOneOrTwoDecimals) {
    struct Case {
        double value;
        bool whole;
        const char* shown;
    };
    const Case cases[] = {
        {0.6, false, "0.6"},   {1.0, false, "1.0"},  {0.75, false, "0.75"}, {2.5, false, "2.5"},
        {0.604, false, "0.6"}, {0.999, false, "1.0"}, {-0.001, false, "0.0"}, {5.0, false, "5.0"},
        {90.0, true, "90"},    {90.7, true, "90"},   {960.0, true, "960"},   {-0.5, true, "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_slider_value(c.value, c.whole), c.shown) << c.value;

    // 89.9999 is stored as the integer 89, so whole values are truncated rather than rounded
    // before they are saved.
    EXPECT_EQ(slider_setting_value(89.9999, true), Json(89));
    EXPECT_TRUE(slider_setting_value(90.0, true).is_number_integer());
    // The stored real is rounded to two decimals, so the file holds 0.75 and not 0.7500000001.
    EXPECT_EQ(slider_setting_value(0.7500000001, false).dump(), "0.75");

    // The ratio is shown as a rounded percentage: 0.125 gives 12.5, which rounds up to "13%", and
    // 0.29 gives "29%".
    for (const auto& [ratio, shown] : {std::pair{0.29, "29%"}, {0.08, "8%"}, {0.0, "0%"}, {0.3, "30%"}, {0.125, "13%"}})
        EXPECT_EQ(edge_percent_text(ratio), shown) << ratio;
}

// Every slider runs from position 0 to its step count; the step size is (highest - lowest) /
// steps. Examples: min_score (1.0-0.1)/18 = 0.05, group_max_x_diff (300-10)/58 = 5,
// det_limit_side_len (2560-960)/20 = 80.
TEST_F(OcrTabTest, EverySliderSpansItsRangeInItsStepsAndStoresItsValueType) {
    struct Case {
        const char* key;
        int steps;
        Json lowest, highest;
    };
    const Case cases[] = {
        {"min_score", 18, 0.1, 1.0},
        {"min_words_for_paragraph", 10, 2, 12},
        {"group_max_x_diff", 58, 10, 300},
        {"group_max_y_gap", 28, 10, 150},
        {"group_y_gap_ratio", 35, 0.5, 4.0},
        {"long_text_relax_x_diff", 78, 10, 400},
        {"same_line_max_x_gap", 28, 10, 150},
        {"same_line_x_gap_ratio", 25, 0.5, 3.0},
        {"merge_score_threshold", 9, 0.5, 0.95},
        {"height_ratio_max", 28, 1.1, 2.5},
        {"det_limit_side_len", 20, 960, 2560},
        {"det_db_thresh", 8, 0.1, 0.5},
        {"det_db_box_thresh", 10, 0.3, 0.8},
        {"det_db_unclip_ratio", 15, 1.0, 2.5},
    };
    OcrTab& t = tab();
    // Makes sure the table lists exactly as many sliders as OCR_SLIDERS, so no slider goes
    // untested.
    ASSERT_EQ(std::size(cases), OCR_SLIDERS.size());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        StepSlider* slider = t.slider(c.key);
        EXPECT_EQ(slider->minimum(), 0);
        EXPECT_EQ(slider->maximum(), c.steps);
        // A slider counts as whole when its lowest value in the table is a JSON integer, for
        // example 10 rather than 0.5.
        const bool whole = c.lowest.is_number_integer();
        // Visits the maximum before 0. This makes the move to 0 a real change that emits
        // valueChanged even when a slider starts at its lowest position.
        for (const auto& [position, expected] : {std::pair{slider->maximum(), c.highest}, {0, c.lowest}}) {
            slider->setValue(position);
            // Reads the saved file, not the in-memory config, so each assertion also checks that
            // the move was saved at once.
            const Json stored = file_config()[c.key];
            EXPECT_EQ(stored, expected);
            EXPECT_EQ(stored.is_number_integer(), whole) << stored.dump();
            // The label is the translated caption in the fixture's default Korean, then ": ", then
            // the value formatted the same way as in the first test.
            EXPECT_EQ(t.slider_label(c.key)->text(),
                      text(std::string("lbl_desc_") + c.key, "ko") + ": " +
                          QString::fromStdString(format_slider_value(expected.get<double>(), whole)));
        }
    }
}

// Real sliders must land on exact two-decimal values at every position. The value is computed from
// the position, not built up step by step, so returning to a position restores the same value.
TEST_F(OcrTabTest, RealSlidersVisitEveryStepExactlyAndReturnToAPreviousValue) {
    struct Case {
        const char* key;
        double from, step;
    };
    OcrTab& t = tab();
    for (const auto& c : {Case{"merge_score_threshold", 0.5, 0.05}, Case{"height_ratio_max", 1.1, 0.05}}) {
        StepSlider* slider = t.slider(c.key);
        for (int position = 1; position <= slider->maximum(); ++position) {
            slider->setValue(position);
            // Merge at position 5: 0.5 + 5*0.05 = 0.75. Rounding to hundredths removes binary
            // error such as 0.7500000000000001.
            const double expected = std::round((c.from + position * c.step) * 100) / 100;
            EXPECT_EQ(config.get(c.key), Json(expected)) << c.key << " at " << position;
            // Comparing dumps catches float noise that equality of doubles in memory could hide.
            EXPECT_EQ(file_config()[c.key].dump(), Json(expected).dump());
        }
    }
    EXPECT_EQ(shown_value(t.slider_label("merge_score_threshold")), "0.95");
    EXPECT_EQ(shown_value(t.slider_label("height_ratio_max")), "2.5");

    // Going back from the maximum to position 5 must give exactly 0.75 again.
    StepSlider* merge = t.slider("merge_score_threshold");
    merge->setValue(5);
    EXPECT_EQ(file_config()["merge_score_threshold"].dump(), "0.75");
    EXPECT_EQ(shown_value(t.slider_label("merge_score_threshold")), "0.75");
}

TEST_F(OcrTabTest, DefaultsShowOneDecimalWhereTheValueHasOne) {
    OcrTab& t = tab();
    EXPECT_EQ(shown_value(t.slider_label("min_score")), "0.6");
    EXPECT_EQ(shown_value(t.slider_label("group_y_gap_ratio")), "1.8");
    EXPECT_EQ(shown_value(t.slider_label("merge_score_threshold")), "0.75");
    EXPECT_EQ(shown_value(t.slider_label("group_max_x_diff")), "90");
    EXPECT_EQ(shown_value(t.slider_label("det_db_unclip_ratio")), "1.5");
}

// Values edited by hand outside a slider's range pin the slider to its nearest end but stay as
// they are in the label, the config, the file and saved profiles, until the user moves that
// slider.
TEST_F(OcrTabTest, HandEditedValuesOutsideTheRangesAreShownButNotRewritten) {
    config.set("min_score", 5.0);
    config.set("group_max_x_diff", 1000);
    config.set("merge_score_threshold", -1);
    config.set("det_limit_side_len", "large");
    config.set("same_line_x_gap_ratio", 0.62);  // inside the range, between two steps
    config.set("top_edge_exclusion_ratio", 0.9);
    // Saved before the tab is fetched, so `before` is the hand-edited file.
    save_config(config);
    const Json before = file_config();

    OcrTab& t = tab();
    // min_score 5.0 lies above 1.0, so the slider sits at its maximum while the label shows the
    // real value "5.0".
    EXPECT_EQ(t.slider("min_score")->value(), t.slider("min_score")->maximum());
    EXPECT_EQ(shown_value(t.slider_label("min_score")), "5.0");
    EXPECT_EQ(t.slider("group_max_x_diff")->value(), t.slider("group_max_x_diff")->maximum());
    EXPECT_EQ(shown_value(t.slider_label("group_max_x_diff")), "1000");
    // -1 lies below 0.5, so the slider sits at position 0.
    EXPECT_EQ(t.slider("merge_score_threshold")->value(), 0);
    // 0.62 falls between two steps but is shown exactly, not snapped to a step.
    EXPECT_EQ(shown_value(t.slider_label("same_line_x_gap_ratio")), "0.62");
    const auto& top = t.edge_section()->row("top");
    EXPECT_EQ(top.ratio->value(), top.ratio->maximum());
    EXPECT_EQ(top.percent->text(), "90%");

    // Showing, reading the widgets back for a profile and saving the profile leave them alone.
    window().update_cfg_from_ui();
    window().dashboard()->new_profile->setText("Edited");
    window().save_current_profile();
    window().sync_cfg_to_ui();
    t.sync_sliders_from_config();
    // group_max_y_gap steps by 5 from 10, so position 2 stores 10 + 2*5 = 20; no other key is
    // written back.
    t.slider("group_max_y_gap")->setValue(2);  // another slider moved: only that one changes
    for (const char* key : {"min_score", "group_max_x_diff", "merge_score_threshold", "det_limit_side_len",
                            "same_line_x_gap_ratio", "top_edge_exclusion_ratio"}) {
        EXPECT_EQ(config.get(key), before[key]) << key;
        EXPECT_EQ(file_config()[key], before[key]) << key;
        EXPECT_EQ(Json::parse(read_file(profile_path("Edited")))[key], before[key]) << key;
    }
    EXPECT_EQ(file_config()["group_max_y_gap"], 20);

    // Once the user moves the slider, its value is the slider's.
    t.slider("min_score")->setValue(t.slider("min_score")->maximum() - 1);
    EXPECT_EQ(file_config()["min_score"], 0.95);
    // Reading the widgets back now yields the slider's value, replacing the hand-edited 5.0.
    window().update_cfg_from_ui();
    EXPECT_EQ(config.get("min_score"), 0.95);
}

// Syncing from the config only moves sliders and labels. It neither saves nor calls any action.
TEST_F(OcrTabTest, SlidersFollowTheConfigurationWithoutSavingOrDrawing) {
    OcrTab& t = tab();
    config.set("min_words_for_paragraph", 9);
    config.set("det_db_thresh", 0.45);
    config.set("height_ratio_max", 2.0);
    t.sync_sliders_from_config();
    // Position (9 - 2) / 1 = 7.
    EXPECT_EQ(t.slider("min_words_for_paragraph")->value(), 7);
    EXPECT_EQ(shown_value(t.slider_label("min_words_for_paragraph")), "9");
    // Position (0.45 - 0.1) / 0.05 = 7, while the label keeps the exact "0.45".
    EXPECT_EQ(t.slider("det_db_thresh")->value(), 7);
    EXPECT_EQ(shown_value(t.slider_label("det_db_thresh")), "0.45");
    EXPECT_EQ(shown_value(t.slider_label("height_ratio_max")), "2.0");
    // The file still holds the default 5, because syncing does not save.
    EXPECT_EQ(file_config()["min_words_for_paragraph"], 5);
    EXPECT_TRUE(ocr_actions.calls.empty());
}

// Every change is saved at once. Among the sliders, switches and edge rows, only grouping-related
// changes ask for a redraw; the colour entry asks for none.
TEST_F(OcrTabTest, ChangesAreSavedAtOnceAndOnlyGroupingChangesAskForARedraw) {
    OcrTab& t = tab();
    window().set_ocr_tab_actions(nullptr);
    // Position 3 stores 10 + 3*5 = 25 even with no actions attached, so a null actions pointer is
    // tolerated.
    t.slider("group_max_y_gap")->setValue(3);  // no application attached: stored and saved
    EXPECT_EQ(file_config()["group_max_y_gap"], 25);
    window().set_ocr_tab_actions(&ocr_actions);

    // Position 4 (30) asks for exactly one redraw.
    t.slider("group_max_y_gap")->setValue(4);
    EXPECT_EQ(ocr_actions.calls, std::vector<std::string>{"redraw"});

    ocr_actions.calls.clear();
    // Clicking each switch once flips its stored value; only the grammar-pass switch triggers a
    // redraw.
    for (const OcrSwitchSpec& spec : OCR_SWITCHES) {
        SCOPED_TRACE(std::string(spec.config_key));
        QCheckBox* box = t.switch_for(spec.config_key);
        const bool was = box->isChecked();
        box->click();
        EXPECT_EQ(file_config()[std::string(spec.config_key)], !was);
        EXPECT_EQ(config.get(spec.config_key), !was);
    }
    EXPECT_EQ(ocr_actions.calls, std::vector<std::string>{"redraw"});  // the grammar pass only
    EXPECT_EQ(t.switch_for("enable_grammar_pass")->text(), QString::fromUtf8("2차 문법 규칙 보정 (Grammar Pass)"));

    ocr_actions.calls.clear();
    // The edge ratio slider works in percent positions, so position 29 stores 0.29. Enabling the
    // row and moving its ratio each ask for one redraw.
    const auto& bottom = t.edge_section()->row("bottom");
    bottom.enabled->click();
    bottom.ratio->setValue(29);
    EXPECT_EQ(bottom.percent->text(), "29%");
    EXPECT_EQ(file_config()["bottom_edge_exclusion_enabled"], true);
    EXPECT_EQ(file_config()["bottom_edge_exclusion_ratio"].dump(), "0.29");
    EXPECT_EQ(ocr_actions.calls, (std::vector<std::string>{"redraw", "redraw"}));

    ocr_actions.calls.clear();
    // The entry keeps the spaces as typed, but the stored colour list is trimmed. Typing does not
    // ask for a redraw.
    type_into(t.colors_entry(), " #FFD700 ");
    EXPECT_EQ(t.colors_entry()->text(), " #FFD700 ");
    EXPECT_EQ(file_config()["ocr_custom_colors"], "#FFD700");
    EXPECT_TRUE(ocr_actions.calls.empty());
}

// Reset restores the OCR settings and the detection model name to their defaults. It keeps
// height_ratio_max, center_diff_tolerance and user_merges, resyncs the widgets, shows one info
// message and calls no action.
TEST_F(OcrTabTest, ResetRestoresTheOcrSettingsButKeepsTheFontRatioAndCentreTolerance) {
    config.set("height_ratio_max", 2.2);
    config.set("center_diff_tolerance", 40);
    config.set("user_merges", Json::array({Json::array({"aaaa0000", "bbbb1111"})}));
    OcrTab& t = tab();
    t.slider("merge_score_threshold")->setValue(1);
    t.slider("det_limit_side_len")->setValue(20);
    t.switch_for("use_ocr_clahe")->click();
    t.switch_for("use_static_screen_detection")->click();
    // The top row is clicked while enabled, and the reset must turn it back on with its 0.08
    // ratio.
    t.edge_section()->row("top").enabled->click();
    t.edge_section()->row("top").ratio->setValue(20);
    t.edge_section()->row("left").enabled->click();
    type_into(t.colors_entry(), "#00FF00");
    // Set behind the widgets' back, to check that reset also restores keys no widget shows.
    config.set("ocr_det_model_name", "other_det");
    ocr_actions.calls.clear();

    t.reset_button()->click();

    const Json saved = file_config();
    const std::pair<const char*, Json> expected[] = {
        {"merge_score_threshold", 0.75},   {"det_limit_side_len", 960},        {"use_ocr_clahe", false},
        {"use_static_screen_detection", true}, {"top_edge_exclusion_enabled", true},
        {"top_edge_exclusion_ratio", 0.08}, {"left_edge_exclusion_enabled", false}, {"ocr_custom_colors", ""},
        {"ocr_det_model_name", "PP-OCRv5_mobile_det"}, {"height_ratio_max", 2.2}, {"center_diff_tolerance", 40},
        {"user_merges", Json::array({Json::array({"aaaa0000", "bbbb1111"})})},
    };
    for (const auto& [key, value] : expected) EXPECT_EQ(saved[key], value) << key;

    EXPECT_EQ(shown_value(t.slider_label("merge_score_threshold")), "0.75");
    // Default 0.75 maps to position (0.75 - 0.5) / 0.05 = 5.
    EXPECT_EQ(t.slider("merge_score_threshold")->value(), 5);
    EXPECT_EQ(shown_value(t.slider_label("height_ratio_max")), "2.2");
    EXPECT_FALSE(t.switch_for("use_ocr_clahe")->isChecked());
    EXPECT_TRUE(t.switch_for("use_static_screen_detection")->isChecked());
    EXPECT_TRUE(t.edge_section()->row("top").enabled->isChecked());
    EXPECT_EQ(t.edge_section()->row("top").ratio->value(), 8);
    EXPECT_EQ(t.edge_section()->row("top").percent->text(), "8%");
    EXPECT_FALSE(t.edge_section()->row("left").enabled->isChecked());
    EXPECT_EQ(t.colors_entry()->text(), "");

    // `shown` is the fixture's record of messages shown to the user; reset must show exactly one.
    ASSERT_EQ(shown->size(), 1u);
    EXPECT_EQ(shown->front().kind, "info");
    EXPECT_EQ(shown->front().text, tr("msg_reset_ocr_success", "ko"));
    EXPECT_TRUE(ocr_actions.calls.empty());
}

// Changing the language relabels every caption but keeps the failed capture state, the slider
// value, the capture count in the info line and the inner tab title. Starting in Japanese and
// ending on "ja" checks that the inner tab text is never retranslated.
TEST_F(OcrTabTest, EveryLanguageRelabelsTheTabAndKeepsCaptureStateAndCount) {
    config.set("ui_lang", "ja");
    OcrTab& t = tab();
    OcrPreviewPanel* panel = t.preview_panel();
    const QString inner_tab_name = text("tab_ocr_preview_actual", "ja");
    EXPECT_EQ(panel->inner_tabs()->tabText(0), inner_tab_name);
    EXPECT_EQ(panel->info_line()->text(), text("lbl_preview_info_initial", "ja"));
    t.set_capture_state(CaptureState::failed);
    EXPECT_EQ(t.capture_button()->text(), text("btn_capture_preview_failed", "ja"));
    // Position 2 gives 0.1 + 2*0.05 = 0.2.
    t.slider("min_score")->setValue(2);  // 0.2
    t.show_capture_complete(37);

    for (std::string_view lang : {"en", "ko", "zh", "zh-tw", "th", "ja"}) {
        SCOPED_TRACE(std::string(lang));
        // The handler takes the language's display name, as shown in the current UI language,
        // which is the form a language combo box would pass.
        window().on_ui_lang_changed(QString::fromStdString(get_lang_display(lang, window().ui_lang())));
        EXPECT_EQ(t.title()->text(), text("tab_title_ocr_preview", lang));
        EXPECT_EQ(t.reset_button()->text(), text("btn_reset_ocr", lang));
        EXPECT_EQ(t.slider_label("min_score")->text(), text("lbl_desc_min_score", lang) + ": 0.2");
        EXPECT_EQ(t.slider_label("det_limit_side_len")->text(), text("lbl_desc_det_limit_side_len", lang) + ": 960");
        EXPECT_EQ(t.switch_for("use_ocr_bilateral")->text(), text("chk_ocr_bilateral", lang));
        EXPECT_EQ(t.switch_for("use_similar_correction")->text(), text("chk_similar_correction", lang));
        EXPECT_EQ(t.switch_for("enable_grammar_pass")->text(), QString::fromUtf8("2차 문법 규칙 보정 (Grammar Pass)"));
        EXPECT_EQ(t.colors_caption()->text(), text("lbl_custom_colors", lang));
        EXPECT_EQ(t.colors_entry()->placeholderText(), text("placeholder_hex", lang));
        EXPECT_EQ(t.add_color_button()->text(), text("btn_add_color", lang));
        EXPECT_EQ(t.edge_section()->title()->text(), text("lbl_edge_exclusion_title", lang));
        EXPECT_EQ(t.edge_section()->row("right").enabled->text(), text("lbl_edge_exclusion_right", lang));
        EXPECT_EQ(panel->guide()->title()->text(), text("lbl_guide_title", lang));
        EXPECT_EQ(panel->guide()->pair_title(17)->text(), text("guide_title_18", lang));
        EXPECT_EQ(panel->guide()->pair_description(0)->text(), text("guide_desc_1", lang));
        EXPECT_EQ(t.capture_button()->text(), text("btn_capture_preview_failed", lang));
        EXPECT_EQ(panel->inner_tabs()->tabText(0), inner_tab_name);
        EXPECT_EQ(panel->info_line()->text(),
                  QString::fromStdString(fill_named(tr("ocr_preview_complete_tip", lang), {{"count", "37"}})));
    }
    t.set_capture_state(CaptureState::analyzing);
    EXPECT_EQ(t.capture_button()->text(), text("btn_capture_preview_analyzing", "ja"));
    t.set_capture_state(CaptureState::normal);
    EXPECT_EQ(t.capture_button()->text(), text("btn_capture_preview_normal", "ja"));
    // A button would underline the space after a lone "&" instead of showing it.
    window().on_ui_lang_changed(QString::fromStdString(get_lang_display("en", window().ui_lang())));
    // The English caption holds an "&", which must appear doubled in the button text so that it is
    // shown rather than taken as a mnemonic.
    EXPECT_EQ(t.capture_button()->text(), QStringLiteral("Capture Screen && Perform OCR (Single Run)"));
}

TEST_F(OcrTabTest, CaptureButtonAsksTheApplication) {
    OcrTab& t = tab();
    t.capture_button()->click();
    EXPECT_EQ(ocr_actions.calls, std::vector<std::string>{"capture"});
}

// Resizes are merged: the guide rewraps only after about 150 ms without a resize, and a width too
// narrow to wrap at is ignored.
TEST_F(OcrTabTest, GuideRewrapsOnceAfterABurstOfResizes) {
    // A child of a bare window, so no layout and no window manager decides its size.
    QWidget holder;
    holder.resize(800, 500);
    OcrPreviewPanel* panel = tab().preview_panel();
    panel->setParent(&holder);
    holder.show();
    // Spins the event loop in short slices until the time is up, so the debounce timer can fire.
    const auto wait = [](int ms) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
    };
    wait(200);
    const int first = panel->wrap_width();
    // Three quick resizes; only the last width, 540, should count.
    for (int width : {500, 520, 540}) panel->resize(width, 400);
    QApplication::processEvents();
    EXPECT_EQ(panel->wrap_width(), first);  // within 150 ms of the last resize nothing changes
    wait(200);
    // 540 minus 80 gives a wrap width of 460; descriptions get 10 pixels less.
    EXPECT_EQ(panel->wrap_width(), 460);
    EXPECT_EQ(panel->guide()->pair_title(3)->maximumWidth(), 460);
    EXPECT_EQ(panel->guide()->pair_description(3)->maximumWidth(), 450);
    EXPECT_EQ(panel->info_line()->maximumWidth(), 460);

    // 170 minus 80 leaves 90, which is rejected, so the previous 460 stays.
    panel->resize(170, 400);  // 90 pixels left: too narrow to wrap at
    wait(200);
    EXPECT_EQ(panel->wrap_width(), 460);
}

// The overlap toggle saves and calls the overlay action on each call, and enables or disables the
// mode combo only when one is passed. The optical-flow handlers save without any callback.
TEST_F(OcrTabTest, OverlayStyleSwitchesStoreSaveAndUpdateTheOverlay) {
    config.set("ui_lang", "en");
    OcrTab& t = tab();
    QComboBox mode_choice;
    t.on_overlap_handling_toggle(false, &mode_choice);
    EXPECT_FALSE(mode_choice.isEnabled());
    EXPECT_EQ(file_config()["enable_overlay_collision_check"], false);
    // With no combo passed, the value is still saved and the overlay is still updated.
    t.on_overlap_handling_toggle(true);
    EXPECT_EQ(file_config()["enable_overlay_collision_check"], true);
    t.on_overlap_handling_toggle(true, &mode_choice);
    EXPECT_TRUE(mode_choice.isEnabled());
    EXPECT_EQ(ocr_actions.calls, (std::vector<std::string>{"overlay", "overlay", "overlay"}));

    t.on_optical_flow_toggle(false);
    EXPECT_EQ(file_config()["use_optical_flow"], false);

    QLabel interval;
    // 47.9 is stored as the integer 47 and shown in English as "Tracking Interval: 47ms".
    t.on_optical_flow_interval_change(47.9, &interval);
    EXPECT_EQ(file_config()["optical_flow_interval"], 47);
    EXPECT_TRUE(file_config()["optical_flow_interval"].is_number_integer());
    EXPECT_EQ(interval.text(), "Tracking Interval: 47ms");
    t.on_optical_flow_interval_change(10);
    EXPECT_EQ(file_config()["optical_flow_interval"], 10);
    // Still three calls, all from the overlap toggles: the optical-flow handlers add none.
    EXPECT_EQ(ocr_actions.calls.size(), 3u);
}

}  // namespace
}  // namespace qvo::test
