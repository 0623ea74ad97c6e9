/*
 * Tests the overlay style tab of the control center and the two text checks behind it.
 * is_hex_colour and is_merge_mode_text are called directly. The tab tests build the real control
 * center through the shared fixture, edit widgets, and then call apply, reset, relabel or pick.
 * They compare the configuration, the saved file (file_config) and the messages recorded in shown.
 * RecordingOcrActions counts overlay notifications, FakePick answers colour picks without a
 * dialog, and the last test reads pixels of the style preview canvas to check what unapplied
 * values draw.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "fixture.h"
#include "locale/locale_utils.h"
#include "ui/control_center/colour_pick.h"
#include "ui/control_center/colour_picker.h"
#include "control/ocr_tab_actions.h"
#include "ui/control_center/overlay_style_tab.h"
#include "ui/control_center/step_slider.h"
#include "ui/control_center/style_values.h"
#include "ui/overlay/style_preview_window.h"

namespace qvo {
namespace {

// Only '#' followed by exactly six hex digits passes, in any letter case; a missing '#', five or
// seven digits and a leading space all fail.
TEST(StyleValues, OnlyHashAndSixHexDigitsAreColours) {
    const std::vector<std::pair<const char*, bool>> cases = {
        {"#191919", true}, {"#abcDEF", true},  {"#GGGGGG", false}, {"#12345G", false}, {"191919", false},
        {"#12345", false}, {"#1234567", false}, {"", false},       {" #19191", false},
    };
    for (const auto& [text, ok] : cases) EXPECT_EQ(is_hex_colour(text), ok) << text;
}

// Each language's translated merge label must count as merge and its separate label must not; the
// two literal words outside the translation table are accepted as merge as well.
TEST(StyleValues, MergeTextsOfEveryLanguageAndOlderWords) {
    for (const char* lang : {"ko", "en", "ja", "zh", "zh-tw", "th"}) {
        EXPECT_TRUE(is_merge_mode_text(qvo::tr("overlap_mode_merge", lang))) << lang;
        EXPECT_FALSE(is_merge_mode_text(qvo::tr("overlap_mode_separate", lang))) << lang;
    }
    EXPECT_TRUE(is_merge_mode_text("합치기"));
    EXPECT_TRUE(is_merge_mode_text("Merge boxes"));
    EXPECT_FALSE(is_merge_mode_text("separate"));
}

// Counts overlay_config_changed calls so a test can tell whether, and how often, the tab notified
// the overlay.
struct RecordingOcrActions final : OcrTabActions {
    int overlay_changes = 0;
    void overlay_config_changed() override { ++overlay_changes; }
};

// Records the start colour the tab passed and answers synchronously; an empty answer never calls
// chosen, which is how a cancelled pick is simulated.
struct FakePick final : ColourPick {
    std::string initial;
    std::string answer;  // empty: the user cancels
    void pick_colour(QWidget*, const std::string& start, const std::string&,
                     std::function<void(const std::string&)> chosen) override {
        initial = start;
        if (!answer.empty()) chosen(answer);
    }
};

class OverlayStyleTabTest : public test::ControlCenterTest {
protected:
    // The first call sets the UI language to English and installs the recording actions before
    // window() is first used, so texts compare against English; later calls only return the tab.
    OverlayStyleTab& tab() {
        if (!built_) {
            config.set("ui_lang", "en");
            window().set_ocr_tab_actions(&ocr_actions);
            built_ = true;
        }
        return *window().style_tab();
    }
    QLineEdit* field(StyleColour which) { return tab().colour_field(which); }

    RecordingOcrActions ocr_actions;

private:
    bool built_ = false;
};

// Each case also moves the font size slider, so the test proves a rejected apply stores none of
// the other edits either, not just the bad colour.
TEST_F(OverlayStyleTabTest, ABadColourStopsApplyWithItsFieldNameAndStoresNothing) {
    struct Case {
        StyleColour which;
        const char* text;
        const char* name;
    };
    const std::vector<Case> cases = {
        // Six characters after "#" that are not hexadecimal would leave the overlay unable to draw.
        {StyleColour::text, "#GGGGGG", "Font"},
        {StyleColour::background, "191919", "Background box"},
        {StyleColour::border_normal, "#12345", "Border normal"},
        {StyleColour::border_hover, "#00BFFF0", "Border hover"},
    };
    tab();
    for (const auto& c : cases) {
        tab().show_config();
        const Json before = config.snapshot();
        // Clearing the recorded messages lets the assertion below demand exactly one error for
        // this case.
        shown->clear();
        tab().font_size_slider()->setValue(12);  // an unapplied change that must stay unstored
        field(c.which)->setText(c.text);
        tab().apply_style_settings();
        ASSERT_EQ(shown->size(), 1u) << c.text;
        EXPECT_EQ(shown->front().kind, "error");
        EXPECT_EQ(shown->front().title, "Input Error");
        EXPECT_EQ(shown->front().text, std::string(c.name) + " color must be a HEX code in the format of #FFFFFF.");
        EXPECT_EQ(config.snapshot(), before) << c.text;
    }
    // All cases were rejected, so the overlay was never told of a change.
    EXPECT_EQ(ocr_actions.overlay_changes, 0);
}

TEST_F(OverlayStyleTabTest, ApplyStoresEveryEditedValueSavesAndTellsTheOverlay) {
    tab();
    // The padding around the text is expected to be trimmed: the stored value is "#102030".
    field(StyleColour::background)->setText(" #102030 ");
    field(StyleColour::text)->setText("#abcdef");
    tab().family_list()->setCurrentText("Arial");
    tab().font_size_slider()->set_real_value(20);
    tab().min_font_size_slider()->set_real_value(10);
    tab().retention_slider()->set_real_value(3.5);
    tab().corner_radius_slider()->set_real_value(7);
    // Index 0 of the mode list is stored as "separate" below.
    tab().mode_list()->setCurrentIndex(0);
    tab().shadow_check()->setChecked(true);
    tab().cover_check()->setChecked(true);
    // Edits alone store nothing; font_size keeps its starting value of 14 until
    // apply_style_settings runs.
    EXPECT_EQ(config.get_int("font_size", 0), 14);  // nothing before Apply

    tab().apply_style_settings();
    // Checking both config.get and the file proves apply both stored and saved each value;
    // use_text_stroke was not touched and keeps false.
    const Json file = file_config();
    const std::vector<std::pair<const char*, Json>> expected = {
        {"bg_color", "#102030"},        {"font_color", "#abcdef"},  {"font_family", "Arial"},
        {"font_size", 20},              {"min_font_size", 10},      {"retention_duration", 3.5},
        {"box_corner_radius", 7},       {"merge_overlapping_mode", "separate"},
        {"use_text_shadow", true},      {"use_text_stroke", false}, {"cover_source_text", true},
    };
    for (const auto& [key, value] : expected) {
        EXPECT_EQ(config.get(key), value) << key;
        EXPECT_EQ(file.at(key), value) << key;
    }
    EXPECT_EQ(ocr_actions.overlay_changes, 1);
    ASSERT_FALSE(shown->empty());
    EXPECT_EQ(shown->back().text, "Overlay style settings have been applied successfully.");
}

// Font size only changes its label until Apply, while the miss-limit slider, interval slider and
// the check boxes store and save at once.
TEST_F(OverlayStyleTabTest, SlidersLabelOnlyButTheAtOnceControlsStoreAndSave) {
    tab();
    tab().font_size_slider()->set_real_value(20);
    emit tab().font_size_slider()->valueChanged(tab().font_size_slider()->value());
    EXPECT_EQ(tab().font_size_label()->text(), "Font Size: 20px");
    EXPECT_EQ(config.get_int("font_size", 0), 14);

    // Slider positions are not the stored values: position 3 saves 4 misses and position 5 saves
    // 80 ms.
    tab().miss_limit_slider()->setValue(3);  // 4 times
    tab().interval_slider()->setValue(5);    // 80 ms
    tab().optical_flow_check()->setChecked(false);
    const Json file = file_config();
    EXPECT_EQ(file.at("active_miss_limit"), 4);
    EXPECT_EQ(file.at("optical_flow_interval"), 80);
    EXPECT_EQ(file.at("use_optical_flow"), false);
    EXPECT_EQ(tab().miss_limit_label()->text(), "Miss Buffer: 4 times");
    // The font size edit above has still not reached the file.
    EXPECT_EQ(file.at("font_size"), 14);

    const int before = ocr_actions.overlay_changes;
    // Unchecking overlap handling disables the mode list, saves the flag and notifies the overlay
    // in one step.
    tab().overlap_check()->setChecked(false);
    EXPECT_FALSE(tab().mode_list()->isEnabled());
    EXPECT_EQ(file_config().at("enable_overlay_collision_check"), false);
    EXPECT_GT(ocr_actions.overlay_changes, before);
}

// Numbers a hand-edited file holds far outside a slider's range put it at the near end,
// with one log line each, instead of wrapping around to some other step.
TEST_F(OverlayStyleTabTest, FarOutOfRangeValuesPutTheSlidersAtTheirEnds) {
    // Each value lies far beyond its slider's range: 1e12 is expected to land on the font size
    // maximum of 36, 1e30 on the corner radius maximum of 25, and -1e12 on the retention minimum
    // of 0.5.
    config.set("font_size", 1e12);
    config.set("box_corner_radius", 1e30);
    config.set("retention_duration", -1e12);
    config.set("group_max_y_gap", 5e9);  // a slider of the OCR tab
    tab();
    // Counted before the sync so the difference shows exactly one log line for the out-of-range
    // font_size.
    const int before = test::count_log_lines("app.log", "[App] font_size value");
    window().sync_cfg_to_ui();
    EXPECT_EQ(tab().font_size_slider()->real_value(), 36.0);
    EXPECT_EQ(tab().corner_radius_slider()->real_value(), 25.0);
    EXPECT_EQ(tab().retention_slider()->real_value(), 0.5);
    EXPECT_EQ(tab().font_size_label()->text(), "Font Size: 36px");
    const StepSlider* y_gap = window().ocr_tab()->slider("group_max_y_gap");
    EXPECT_EQ(y_gap->value(), y_gap->maximum());
    EXPECT_EQ(test::count_log_lines("app.log", "[App] font_size value") - before, 1);
    EXPECT_GE(test::count_log_lines("app.log", "[App] group_max_y_gap value"), 1);
    // min_font_size holds no out-of-range value, so it logs nothing.
    EXPECT_EQ(test::count_log_lines("app.log", "[App] min_font_size value"), 0);
}

TEST_F(OverlayStyleTabTest, ResetRestoresTheStyleTableButNotOverlapHandling) {
    config.set("enable_overlay_collision_check", false);
    for (const auto& [key, value] : std::vector<std::pair<const char*, Json>>{
             {"bg_color", "#000001"}, {"font_size", 30}, {"merge_overlapping_mode", "separate"},
             {"use_optical_flow", false}, {"active_miss_limit", 5}, {"hide_bg_box", true},
             {"cover_source_text", true}})
        config.set(key, value);
    tab();
    // A stored "separate" shows as index 0 of the mode list.
    EXPECT_EQ(tab().mode_list()->currentIndex(), 0);

    // Declining the confirmation leaves every stored value as it was.
    answer_questions(false);
    tab().reset_style_settings();
    EXPECT_EQ(config.get_string("bg_color", ""), "#000001");

    answer_questions(true);
    tab().reset_style_settings();
    for (const auto& [key, value] : style_reset_values()) EXPECT_EQ(file_config().at(key), value) << key;
    // Reset stores the merge mode as the literal Korean word, while the list shows the English
    // merge label; the overlap flag stays false.
    EXPECT_EQ(config.get_string("merge_overlapping_mode", ""), "합치기");
    EXPECT_FALSE(config.get_bool("enable_overlay_collision_check", true));
    // The widgets show the restored values.
    EXPECT_EQ(field(StyleColour::background)->text(), "#191919");
    EXPECT_EQ(tab().mode_list()->currentText().toStdString(), qvo::tr("overlap_mode_merge", "en"));
    EXPECT_EQ(tab().font_size_label()->text(), "Font Size: 14px");
    EXPECT_FALSE(tab().hide_bg_check()->isChecked());
    EXPECT_FALSE(tab().cover_check()->isChecked());
    EXPECT_EQ(shown->back().text, "Style settings have been reset to defaults.");
}

// Index 1 is the merge entry, and relabelling into Japanese must keep both it and the unapplied
// slider value of 18.
TEST_F(OverlayStyleTabTest, RelabellingKeepsTheChosenModeAndValues) {
    tab();
    tab().mode_list()->setCurrentIndex(1);
    tab().font_size_slider()->set_real_value(18);
    config.set("ui_lang", "ja");
    tab()._update_overlay_style_ui("ja");
    EXPECT_EQ(tab().mode_list()->currentText().toStdString(), qvo::tr("overlap_mode_merge", "ja"));
    EXPECT_EQ(tab().cover_check()->text().toStdString(), qvo::tr("chk_style_cover_source", "ja"));
    EXPECT_TRUE(tab().font_size_label()->text().contains("18"));
}

// "#12" is not a valid colour, so the picker is offered "#FFFFFF"; the cancelled second pick
// starts from the accepted colour and leaves the field unchanged.
TEST_F(OverlayStyleTabTest, PickButtonReplacesTheFieldWithTheChosenColour) {
    FakePick pick;
    tab();
    window().set_colour_pick(pick);
    field(StyleColour::border_hover)->setText("#12");
    pick.answer = "#ABCDEF";
    tab().pick_button(StyleColour::border_hover)->click();
    EXPECT_EQ(pick.initial, "#FFFFFF");
    EXPECT_EQ(field(StyleColour::border_hover)->text(), "#ABCDEF");
    pick.answer.clear();
    tab().pick_button(StyleColour::border_hover)->click();
    EXPECT_EQ(pick.initial, "#ABCDEF");
    EXPECT_EQ(field(StyleColour::border_hover)->text(), "#ABCDEF");
}

// With no FakePick installed, the real CustomColorPicker opens modally; the zero-delay timer runs
// inside its event loop, reads its starting text, types a lowercase colour and presses OK, and the
// field receives it in upper case.
TEST_F(OverlayStyleTabTest, PickButtonOpensThePickerDialogStartingFromTheField) {
    tab();
    field(StyleColour::text)->setText("#102030");
    QString started_from;
    QTimer::singleShot(0, [&started_from] {
        auto* picker = dynamic_cast<CustomColorPicker*>(QApplication::activeModalWidget());
        ASSERT_NE(picker, nullptr);
        started_from = picker->field()->text();
        picker->field()->setText("#abcdef");
        picker->ok_button()->click();
    });
    tab().pick_button(StyleColour::text)->click();
    EXPECT_EQ(started_from, "#102030");
    EXPECT_EQ(field(StyleColour::text)->text(), "#ABCDEF");
}

// Pending events are processed first so the canvas has repainted before it is grabbed.
QImage canvas_picture(OverlayStyleTab& tab) {
    test::app().processEvents();
    return tab.preview_window()->canvas()->grab().toImage();
}

// box holds left, top, right, bottom; fx and fy are fractions of its width and height, e.g. box
// {20,30,260,150} with 0.5 and 0.05 gives pixel (140, 36).
QColor colour_at(const QImage& image, const BoxF& box, double fx, double fy) {
    return image.pixelColor(static_cast<int>(box[0] + (box[2] - box[0]) * fx),
                            static_cast<int>(box[1] + (box[3] - box[1]) * fy));
}

TEST_F(OverlayStyleTabTest, PreviewPaintsTheUnappliedValuesWithTheOverlaysDrawing) {
    tab();
    tab().open_style_preview_window();
    ASSERT_NE(tab().preview_window(), nullptr);
    // The preview opens at a fixed 320×220.
    EXPECT_EQ(tab().preview_window()->size(), QSize(320, 220));
    const StylePreviewCanvas* canvas = tab().preview_window()->canvas();
    // The overlay's own plan: a background, the two sample lines and the normal border.
    EXPECT_FALSE(canvas->plan().canvas.with_tag("bg_0").empty());
    EXPECT_EQ(canvas->plan().canvas.with_tag("text_0").size(), 2u);
    ASSERT_FALSE(canvas->plan().canvas.with_tag("border_0").empty());
    EXPECT_EQ(canvas->plan().canvas.with_tag("border_0").front()->outline, "#5D3FD3");

    field(StyleColour::background)->setText("#FF0000");
    // setText does not emit textEdited, so the signal is emitted by hand to drive the preview
    // update.
    emit field(StyleColour::background)->textEdited("#FF0000");
    BoxF box = *canvas->plan().visual_items.at(0).rendered_bbox;
    EXPECT_EQ(colour_at(canvas_picture(tab()), box, 0.5, 0.05), QColor("#FF0000"));
    // The preview changed but the stored colour did not.
    EXPECT_EQ(config.get_string("bg_color", ""), "#191919");

    // A colour the overlay cannot draw shows the default instead.
    field(StyleColour::background)->setText("#GGGGGG");
    emit field(StyleColour::background)->textEdited("#GGGGGG");
    EXPECT_EQ(colour_at(canvas_picture(tab()), box, 0.5, 0.05), QColor("#191919"));

    // Covering the source box grows the background to the sample's source box.
    tab().cover_check()->setChecked(true);
    // The rendered box is read again because covering the source changes it.
    box = *canvas->plan().visual_items.at(0).rendered_bbox;
    EXPECT_EQ(box, (BoxF{20, 30, 260, 150}));
    EXPECT_EQ(colour_at(canvas_picture(tab()), box, 0.5, 0.05), QColor("#191919"));

    tab().hide_bg_check()->setChecked(true);
    EXPECT_TRUE(canvas->plan().canvas.with_tag("bg_0").empty());
    // With the background hidden, no bg item is planned and the pixel shows "#111111" instead of
    // the background colour.
    EXPECT_EQ(colour_at(canvas_picture(tab()), box, 0.5, 0.05), QColor("#111111"));
}

}  // namespace
}  // namespace qvo
