// The editor on the real control center: a merge in the preview is solved by the parameter
// search, the OCR tab's sliders follow the new settings, and undo moves them back.

#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

#include "editor/controller/grouping_editor.h"
#include "ui/views/widget_views.h"
#include "app/app_fakes.h"
#include "ocr/box_signature.h"
#include "ui/control_center/dashboard_tab.h"
#include "ui/control_center/fixture.h"
#include "ui/control_center/ocr_tab.h"
#include "ui/control_center/step_slider.h"

namespace qvo::test {
namespace {

class EditorOnControlCenterTest : public ControlCenterTest {
protected:
    EditorOnControlCenterTest() : locator(windows), capturer(windows) {
        ocr.lines = two_apart_lines();
        windows.windows["Game"] = {{100, 50, 900, 650}, false};
    }

    FakeWindowSystem windows;
    PlatformWindowLocator locator;
    PlatformScreenCapturer capturer;
    FakeOcr ocr;
    RealGrouping grouping;
};

TEST_F(EditorOnControlCenterTest, AMergeMovesTheSlidersToTheSolvedSettingsAndUndoMovesThemBack) {
    ControlCenter& w = window();
    w.dashboard()->target_window->setText("Game");
    ControlCenterEditorView view(w);
    GroupingEditor editor(config, EditorStages{locator, capturer, ocr, grouping}, view);
    editor.perform_capture_and_ocr_preview();
    ASSERT_EQ(editor.state().preview_blocks.size(), 2u);
    StepSlider* y_gap = w.ocr_tab()->slider("group_max_y_gap");
    QLabel* y_gap_label = w.ocr_tab()->slider_label("group_max_y_gap");
    // The default 58 lies between two steps of 5: the slider sits on the nearer one, the
    // label shows the stored value.
    EXPECT_EQ(y_gap->real_value(), 60);
    EXPECT_TRUE(y_gap_label->text().endsWith(": 58"));

    for (const auto& block : editor.state().preview_blocks)
        for (const auto& item : block.items) editor.state().selected_raw_signatures.insert(get_box_signature(item));
    editor.action_merge_selected();
    const double solved = config.get_double("group_max_y_gap", 0);
    EXPECT_GE(solved, 70);
    EXPECT_EQ(y_gap->real_value(), solved);
    EXPECT_TRUE(y_gap_label->text().endsWith(": " + QString::number(solved)));
    EXPECT_EQ(file_config()["group_max_y_gap"], config.get("group_max_y_gap"));

    editor.action_undo();
    EXPECT_EQ(config.get_int("group_max_y_gap", 0), 58);
    EXPECT_EQ(y_gap->real_value(), 60);
    EXPECT_TRUE(y_gap_label->text().endsWith(": 58"));
    EXPECT_EQ(file_config()["group_max_y_gap"], 58);
}

}  // namespace
}  // namespace qvo::test
