#pragma once
// The grouping editor as the user drives it: the OCR tab's capture button, the preview
// window, the right-click edits with their history, and the explanation report. It owns
// the preview state and the constraint lists for the whole run; the translation cycle
// reads the merge groups through `edits()` on its own thread.
//
// GUI thread only, apart from GroupingEdits' readers.

#include <functional>
#include <memory>

#include <QObject>
#include <QPointer>
#include <QTimer>

#include "control/preview_control.h"
#include "editor/controller/editor_view.h"
#include "core/config.h"
#include "editor/model/grouping_edits.h"
#include "editor/model/parameter_solver.h"
#include "editor/model/preview_state.h"
#include "ocr/grouping.h"
#include "records/stages.h"
#include "editor/widgets/preview_window.h"

namespace qvo {

struct EditorStages {
    WindowLocator& locator;
    ScreenCapturer& capturer;
    OcrStage& ocr;
    // The parameter search groups on its own worker threads: must allow concurrent calls.
    GroupingStage& grouping;
};

// The screen as seen without a window system: nothing found, nothing captured, so the
// capture button reports a failure instead of the program failing to start.
struct UnavailableScreen final : WindowLocator, ScreenCapturer {
    WindowLookup get_window_rect_by_title(const std::string&) override { return {}; }
    std::optional<Frame> capture_screen(const std::optional<CaptureRect>&) override { return std::nullopt; }
};

class GroupingEditor final : public QObject, public PreviewWindowHost, public PreviewControl {
public:
    // The control center must be gone from the screen when the frame is taken.
    static constexpr int CAPTURE_DELAY_MS = 300;

    GroupingEditor(Config& config, EditorStages stages, EditorHostView& view, GrammarPassHook grammar_pass = {});
    ~GroupingEditor() override;

    GroupingEdits& edits() { return edits_; }
    PreviewState& state() { return state_; }
    PreviewWindow* preview_window() const { return window_; }

    // The search run after every edit; a grid search over `grouping` is made on first use.
    void set_parameter_solver(std::unique_ptr<BaseParameterSolver> solver) { solver_ = std::move(solver); }

    void capture_and_ocr_preview() override;
    void perform_capture_and_ocr_preview();
    void show_preview_window();

    // PreviewWindowHost
    void draw_preview_layout() override;
    void action_undo() override;
    void action_redo() override;
    void show_ocr_context_menu(QPoint global_pos) override;
    void zone_added() override;

    // Redraws only when the preview has OCR items (slider and switch changes).
    void redraw_if_items() override;

    void action_merge_selected();
    void action_separate_selected();
    void action_unmerge_selected();
    void action_clear_selection();
    void action_undo_silent();
    void action_show_grouping_reason();
    void action_save_profile_from_preview();
    // After a capture's OCR, before the preview opens: offers a saved set-up for a screen
    // of the same structure.
    void auto_match_structure_profile();

    // After every merge, separate or unmerge: looks for grouping parameters under which the
    // automatic grouping satisfies every constraint, then applies them, asks, or warns and
    // takes the edit back.
    void run_parameter_optimization();

private:
    void apply_parameters(const Json& patch);
    // After a restored snapshot: the file, the sliders and the picture follow the configuration.
    void after_restore();

    Config& config_;
    EditorStages stages_;
    EditorHostView& view_;
    GrammarPassHook grammar_pass_;
    GroupingEdits edits_;
    PreviewState state_;
    QPointer<PreviewWindow> window_;
    QTimer capture_timer_;
    std::unique_ptr<BaseParameterSolver> solver_;
};

}  // namespace qvo
