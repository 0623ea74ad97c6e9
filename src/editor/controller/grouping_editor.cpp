/*
 * Drives the grouping editor. A capture request hides the control center and waits on a
 * single-shot timer, then finds the target window, grabs the frame, runs OCR, offers a matching
 * saved structure and opens the preview. Each merge, separate or unmerge is recorded in
 * GroupingEdits, and then a parameter search looks for grouping settings under which all
 * constraints hold; its result is applied, offered for confirmation, or taken back with a silent
 * undo. Applied or restored parameters always go the same way: into Config, then the saved file,
 * the sliders and a redraw.
 */
#include "editor/controller/grouping_editor.h"

#include <QGuiApplication>
#include <QMenu>

#include "editor/model/block_signatures.h"
#include "editor/model/grouping_explanation.h"
#include "editor/model/search_outcome.h"
#include "editor/model/structure_profiles.h"
#include "log/log_utils.h"
#include "editor/widgets/grouping_menu.h"
#include "editor/widgets/grouping_report_dialog.h"

namespace qvo {

namespace {

// The search blocks the GUI thread; the pointer says so.
struct BusyCursor {
    // Qt stacks override cursors, so every constructor needs exactly one restore; copying is
    // deleted so that one wait cursor cannot be restored twice.
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// Index of the first block, in block order, that holds a selected line item.
std::optional<int> first_selected_block(const PreviewState& state) {
    const auto& blocks = state.preview_blocks;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (has_selected_item(blocks[i], state.selected_raw_signatures)) return static_cast<int>(i);
    }
    return std::nullopt;
}

}  // namespace

GroupingEditor::GroupingEditor(Config& config, EditorStages stages, EditorHostView& view,
                               GrammarPassHook grammar_pass)
    : config_(config), stages_(stages), view_(view), grammar_pass_(std::move(grammar_pass)), edits_(config) {
    capture_timer_.setSingleShot(true);
    // Single shot: a repeated request before the timeout restarts the wait instead of queueing a
    // second capture.
    capture_timer_.setInterval(CAPTURE_DELAY_MS);
    connect(&capture_timer_, &QTimer::timeout, this, &GroupingEditor::perform_capture_and_ocr_preview);
}

GroupingEditor::~GroupingEditor() {
    // A closed preview deletes itself (WA_DeleteOnClose) and the QPointer then reads null, so only
    // a window that is still open is deleted here.
    if (window_) delete window_.data();
}

// ---- capture ----

void GroupingEditor::capture_and_ocr_preview() {
    view_.set_capture_state(CaptureState::analyzing);
    view_.hide_window();
    // The capture runs later from the timer, not here, so the hidden control center is off the
    // screen when the frame is taken.
    capture_timer_.start();
}

void GroupingEditor::perform_capture_and_ocr_preview() {
    std::optional<Frame> frame;
    try {
        const std::string title = view_.target_window_text();
        std::optional<CaptureRect> rect;
        // An empty target field, or a title with no window found, leaves rect empty, and the
        // capturer then gets no rectangle.
        if (!title.empty()) {
            const WindowLookup lookup = stages_.locator.get_window_rect_by_title(title);
            if (lookup.found()) rect = lookup.rect;
        }
        frame = stages_.capturer.capture_screen(rect);
    } catch (const std::exception&) {
        log_exception(app_log(), "Preview capture failed");
        frame.reset();
    }
    view_.show_window();
    if (!frame || frame->empty()) {
        view_.set_capture_state(CaptureState::failed);
        return;
    }
    state_.frame = frame->clone();
    // The OCR score threshold falls back to 0.6 when the configuration has no min_score.
    state_.preview_raw_items = stages_.ocr.extract_ocr_items(state_.frame, config_.get_double("min_score", 0.6));
    view_.set_capture_state(CaptureState::normal);
    view_.show_capture_complete(static_cast<int>(state_.preview_raw_items.size()));
    // Matching runs before the preview opens, so parameters from an accepted profile are already
    // in the configuration for the first drawing.
    auto_match_structure_profile();
    show_preview_window();
}

void GroupingEditor::show_preview_window() {
    if (!window_) {
        // Created once, owned by the control center's window; later captures reuse it,
        // un-minimising and raising it.
        window_ = new PreviewWindow(state_, config_, *this, view_.window_widget());
        window_->setAttribute(Qt::WA_DeleteOnClose);
        window_->show();
    } else {
        if (window_->isMinimized()) window_->showNormal();
        window_->show();
        window_->raise();
        window_->activateWindow();
    }
    draw_preview_layout();
}

// ---- drawing ----

void GroupingEditor::draw_preview_layout() {
    const MergeGroups merges = edits_.user_merges();
    const SeparateGroups separates = edits_.user_separates();
    qvo::draw_preview_layout(window_.data(), PreviewConstraints{merges, separates}, grammar_pass_);
}

void GroupingEditor::redraw_if_items() {
    if (!state_.preview_raw_items.empty()) draw_preview_layout();
}

void GroupingEditor::zone_added() { view_.save_config(); }

// ---- edits ----

void GroupingEditor::run_parameter_optimization() {
    // Without a frame or OCR items there is nothing to group: no search runs and the edit stays.
    if (!state_.has_frame() || state_.preview_raw_items.empty()) return;
    if (!solver_) solver_ = std::make_unique<GridSearchParameterSolver>(stages_.grouping);
    SolverResult result;
    SearchOutcome outcome;
    {
        // The wait cursor lives only for the search and is restored before any dialog below opens.
        const BusyCursor busy;
        try {
            result = solver_->solve(state_.preview_raw_items, state_.frame.rows, state_.frame.cols, config_,
                                    edits_.user_merges(), edits_.user_separates());
            outcome = decide_search_outcome(result);
        } catch (const std::exception& e) {
            // Nothing says the constraints hold under the current parameters: the edit goes
            // back, as for a search without a solution.
            log_exception(app_log(), "Parameter search failed");
            outcome = search_failure_outcome(e.what());
        }
    }
    switch (outcome.action) {
        case SearchOutcome::Action::apply:
            apply_parameters(result.patch);
            return;
        case SearchOutcome::Action::ask:
            if (view_.ask_yes_no(outcome.title, outcome.text))
                apply_parameters(result.patch);
            else
                action_undo_silent();
            return;
        case SearchOutcome::Action::warn:
            view_.show_warning(outcome.title, outcome.text);
            action_undo_silent();
            return;
    }
}

void GroupingEditor::apply_parameters(const Json& patch) {
    // Only the keys in the patch change. Saving, then syncing the sliders, then redrawing keeps
    // the file, the controls and the picture in step.
    for (auto it = patch.begin(); it != patch.end(); ++it) config_.set(it.key(), it.value());
    view_.save_config();
    view_.sync_sliders_from_config();
    draw_preview_layout();
}

void GroupingEditor::action_merge_selected() {
    // A rejected merge leaves the selection as it is, and no search runs.
    if (!edits_.merge(state_.selected_raw_signatures)) return;
    state_.selected_raw_signatures.clear();
    run_parameter_optimization();
}

void GroupingEditor::action_separate_selected() {
    // The separate group is derived from how the selected items fall into the current blocks.
    if (!edits_.separate(separate_group_of_selection(state_.preview_blocks, state_.selected_raw_signatures))) return;
    state_.selected_raw_signatures.clear();
    run_parameter_optimization();
}

void GroupingEditor::action_unmerge_selected() {
    const auto outcome = edits_.unmerge(state_.selected_raw_signatures);
    if (outcome == GroupingEdits::UnmergeOutcome::rejected) return;
    state_.selected_raw_signatures.clear();
    // Only a removed constraint changes what the search must satisfy; any other accepted outcome
    // just redraws.
    if (outcome == GroupingEdits::UnmergeOutcome::removed)
        run_parameter_optimization();
    else
        draw_preview_layout();
}

void GroupingEditor::action_clear_selection() {
    state_.selected_raw_signatures.clear();
    draw_preview_layout();
}

void GroupingEditor::after_restore() {
    view_.save_config();
    view_.sync_sliders_from_config();
    draw_preview_layout();
}

void GroupingEditor::action_undo() {
    if (edits_.undo()) after_restore();
}

void GroupingEditor::action_redo() {
    if (edits_.redo()) after_restore();
}

void GroupingEditor::action_undo_silent() {
    if (edits_.undo_silent())
        after_restore();
    else
        draw_preview_layout();
}

// ---- menu and report ----

void GroupingEditor::show_ocr_context_menu(QPoint global_pos) {
    const int selected = count_selected_blocks(state_.preview_blocks, state_.selected_raw_signatures);
    // The menu opens over the preview when one is open, otherwise over the control center.
    QWidget* parent = window_ ? static_cast<QWidget*>(window_.data()) : view_.window_widget();
    GroupingMenuCallbacks callbacks{
        [this] { action_merge_selected(); },    [this] { action_separate_selected(); },
        [this] { action_unmerge_selected(); },  [this] { action_show_grouping_reason(); },
        [this] { action_save_profile_from_preview(); }, [this] { action_clear_selection(); }};
    QMenu* menu = make_grouping_menu(parent, view_.ui_lang(), grouping_menu_state(selected), std::move(callbacks));
    // popup does not block, so the menu outlives this call; WA_DeleteOnClose frees it once it is
    // dismissed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(global_pos);
}

void GroupingEditor::action_show_grouping_reason() {
    const std::optional<int> index = first_selected_block(state_);
    // Nothing is reported unless some selected item lies in a block.
    if (!index) return;
    const auto lines =
        grouping_report(*index, state_.preview_blocks, config_, edits_.user_merges(), edits_.user_separates());
    GroupingReportDialog dialog(view_.window_widget(), view_.ui_lang(), state_.preview_blocks[*index].block_id, lines);
    dialog.exec();
}

// ---- structure profiles ----

void GroupingEditor::action_save_profile_from_preview() {
    const std::string title(STRUCTURE_MESSAGE_TITLE);
    // Checked before asking for a name, so the user is not asked for one only to be told that
    // there is nothing to save.
    if (!has_structure_to_save(state_.frame, state_.preview_raw_items)) {
        view_.show_warning(title, std::string(STRUCTURE_NOTHING_TO_SAVE));
        return;
    }
    const auto name = view_.ask_text(std::string(STRUCTURE_NAME_TITLE), std::string(STRUCTURE_NAME_PROMPT));
    if (!name) return;
    const StructureSaveResult saved = save_structure_profile(
        {*name, state_.frame, state_.preview_raw_items, view_.target_window_text(), grouping_parameters(config_),
         {edits_.user_merges(), edits_.user_separates(), edits_.locked_groups()}});
    switch (saved.status) {
        case StructureSaveResult::Status::saved:
            view_.show_info(title, structure_saved_message(saved.name));
            return;
        case StructureSaveResult::Status::failed:
            view_.show_error(title, structure_save_error_message(saved.error));
            return;
        case StructureSaveResult::Status::nothing_to_save:
            view_.show_warning(title, std::string(STRUCTURE_NOTHING_TO_SAVE));
            return;
        case StructureSaveResult::Status::no_name:
            // No name ends quietly, like a cancelled prompt.
            return;
    }
}

void GroupingEditor::auto_match_structure_profile() {
    std::optional<StructureMatch> match = find_best_structure_profile(
        state_.preview_raw_items, state_.frame.cols, state_.frame.rows, view_.target_window_text());
    // Weak matches are not offered at all.
    if (!match || !match->worth_offering()) return;
    if (!view_.ask_yes_no(std::string(STRUCTURE_MATCH_TITLE), structure_match_question(*match))) return;
    const std::optional<StructureSetup> setup = structure_setup_to_apply(*match);
    if (!setup) return;
    // Use is recorded only after the user accepted and a set-up could be built from the match.
    record_structure_profile_use(*match);
    // Constraints are replaced before the parameters are applied, so the redraw inside
    // apply_parameters already uses the profile's constraints.
    edits_.replace_constraints(setup->constraints.user_merges, setup->constraints.user_separates,
                               setup->constraints.locked_groups);
    apply_parameters(setup->parameters);
}

}  // namespace qvo
