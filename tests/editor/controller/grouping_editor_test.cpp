// The grouping editor driven as the user drives it: the capture button with the window
// system behind it, the preview, right-click edits and their history.

#include "editor/controller/grouping_editor.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "support/qt_app.h"

#include "app/app_fakes.h"
#include "editor/model/structure_profiles.h"
#include "ocr/box_signature.h"

namespace qvo::test {
namespace {

// Stands in for the control center the editor drives. `visible` flips with hide_window and
// show_window, which is how the tests tell that the delayed second half of a capture has run.
// `calls` keeps the order of hide, show, save and sync.
struct FakeEditorView final : EditorHostView {
    std::vector<CaptureState> states;
    std::vector<std::string> calls;
    // Stays -1 until show_capture_complete is called. A successful capture of the two test lines
    // sets it to the block count, 2.
    int completed = -1;
    bool visible = true;
    std::string target;
    // window_widget hands out this member's address, so the widget it returns lives exactly as
    // long as the fake view.
    QWidget parent;

    void set_capture_state(CaptureState state) override { states.push_back(state); }
    void show_capture_complete(int count) override { completed = count; }
    void hide_window() override {
        visible = false;
        calls.push_back("hide");
    }
    void show_window() override {
        visible = true;
        calls.push_back("show");
    }
    std::string target_window_text() const override { return target; }
    void sync_sliders_from_config() override { calls.push_back("sync"); }
    // Kept in `calls` beside sync: after a merge the expected order is save then sync, so the
    // config is stored before the sliders are moved.
    void save_config() override { calls.push_back("save"); }
    std::string ui_lang() const override { return "en"; }
    QWidget* window_widget() override { return &parent; }

    // Boxes: recorded as "kind: title | text"; questions answered with `answer`.
    std::vector<std::string> boxes;
    bool answer = true;
    // Left empty, ask_text behaves like a cancelled prompt. Set to "  Harbour menu ", it shows
    // that the name is trimmed before it appears in the info box.
    std::optional<std::string> typed;
    bool ask_yes_no(const std::string& title, const std::string& text) override {
        boxes.push_back("ask: " + title + " | " + text);
        return answer;
    }
    void show_info(const std::string& title, const std::string& text) override {
        boxes.push_back("info: " + title + " | " + text);
    }
    void show_warning(const std::string& title, const std::string& text) override {
        boxes.push_back("warning: " + title + " | " + text);
    }
    void show_error(const std::string& title, const std::string& text) override {
        boxes.push_back("error: " + title + " | " + text);
    }
    std::optional<std::string> ask_text(const std::string& title, const std::string& prompt) override {
        boxes.push_back("text: " + title + " | " + prompt);
        return typed;
    }
};

// A search with a fixed answer.
struct FixedSolver final : BaseParameterSolver {
    SolverResult result;
    // Returns `result` whatever it is given. The tests set its ratio to choose the editor's
    // branch: 0.9 asks the user and 0.5 warns.
    SolverResult solve(const std::vector<OcrItem>&, int, int, const Config&, const MergeGroups&,
                       const SeparateGroups&) override {
        return result;
    }
};

// The exception's message is expected to appear inside the "최적화 실패" warning text, so the editor
// must report the error rather than let it escape.
struct ThrowingSolver final : BaseParameterSolver {
    SolverResult solve(const std::vector<OcrItem>&, int, int, const Config&, const MergeGroups&,
                       const SeparateGroups&) override {
        throw std::runtime_error("grouping ran out of memory");
    }
};

// Two paragraphs of two touching lines each, 160 pixels apart: two blocks of two lines
// under every setting the search tries... except that nothing may join the two.
std::vector<OcrItem> two_paragraphs() {
    // The lines span y 100–120 and 120–140, then 300–320 and 320–340. Within a paragraph the lines
    // touch, and the two paragraphs are 160 pixels apart (140 to 300).
    return {line(1, "The old keeper waits by the gate", 40, 100, 640, 120),
            line(2, "and he says the river will rise", 40, 120, 640, 140),
            line(3, "Nobody in the village believes him", 40, 300, 640, 320),
            line(4, "so they sleep while the water climbs", 40, 320, 640, 340)};
}

class GroupingEditorTest : public ::testing::Test {
protected:
    // The comma expression creates the Qt application before Config is built from DEFAULTS. Config
    // is declared before windows, and windows before locator and capturer, so both receive a
    // window system that already exists.
    GroupingEditorTest() : config((qt_app(), DEFAULTS())), locator(windows), capturer(windows) {
        ocr.lines = two_apart_lines();
        // The window is 800×600 at (100,50). This is the rect the capture test expects and why the
        // kept frame is 800 columns wide.
        windows.windows["Game"] = {{100, 50, 900, 650}, false};
    }
    // Saved structure profiles would be offered to every later capture of the same program.
    ~GroupingEditorTest() override {
        std::error_code ec;
        // The error_code overload keeps the destructor from throwing when no profile directory was
        // ever made.
        std::filesystem::remove_all(structure_profiles_dir(), ec);
    }
    GroupingEditor& editor() {
        // The editor is built on first use from the fixture's members. The one instance then lasts
        // for the whole test, so its edit history and chosen solver carry across captures.
        if (!editor_)
            editor_ = std::make_unique<GroupingEditor>(config, EditorStages{locator, capturer, ocr, grouping}, view);
        return *editor_;
    }
    // Presses the capture button and lets the delayed half run.
    void capture() {
        editor().capture_and_ocr_preview();
        // The capture call returns with the view hidden and the real work left to a timer. This
        // waits up to 2000 ms for show_window.
        QTRY_VERIFY_WITH_TIMEOUT(view.visible, 2000);
    }
    void select_all_blocks() {
        for (const auto& block : editor().state().preview_blocks)
            for (const auto& item : block.items) editor().state().selected_raw_signatures.insert(get_box_signature(item));
    }

    Config config;
    FakeWindowSystem windows;
    PlatformWindowLocator locator;
    PlatformScreenCapturer capturer;
    FakeOcr ocr;
    RealGrouping grouping;
    FakeEditorView view;
    std::unique_ptr<GroupingEditor> editor_;
};

TEST_F(GroupingEditorTest, CaptureHidesTheControlCenterFirstThenShowsThePreviewOfTheTarget) {
    view.target = "Game";
    editor().capture_and_ocr_preview();
    // The frame is taken by a timer, so the control center has left the screen by then.
    EXPECT_FALSE(view.visible);
    // Only the analyzing state has been set, and nothing has been captured yet: the frame is taken
    // later, after the control center is gone.
    EXPECT_EQ(view.states, std::vector{CaptureState::analyzing});
    EXPECT_TRUE(windows.captures.empty());
    QTRY_VERIFY_WITH_TIMEOUT(view.visible, 2000);

    ASSERT_EQ(windows.captures.size(), 1u);
    EXPECT_EQ(windows.captures[0], (platform::ScreenRect{100, 50, 900, 650}));
    EXPECT_EQ(view.states.back(), CaptureState::normal);
    EXPECT_EQ(view.completed, 2);
    ASSERT_NE(editor().preview_window(), nullptr);
    EXPECT_TRUE(editor().preview_window()->isVisible());
    EXPECT_EQ(editor().state().preview_blocks.size(), 2u);
}

// Both an empty title and an unknown one must capture with no rect (nullopt), which the test title
// names as the primary monitor.
TEST_F(GroupingEditorTest, WithoutATargetOrWithAnUnknownOneThePrimaryMonitorIsCaptured) {
    for (const std::string title : {"", "No such window"}) {
        view.target = title;
        capture();
        ASSERT_FALSE(windows.captures.empty());
        EXPECT_EQ(windows.captures.back(), std::nullopt) << title;
    }
}

TEST_F(GroupingEditorTest, AFailedOrEmptyCaptureKeepsThePreviousPreviewAndShowsTheFailure) {
    view.target = "Game";
    capture();
    const auto items_before = editor().state().preview_raw_items;
    ocr.lines = {line(1, "something else", 10, 10, 100, 30)};

    // The first pass makes the window system throw. The second returns an empty frame. In both
    // cases the view must come back with the failed state, while the earlier preview and its
    // 800-wide frame stay.
    for (const bool throws : {true, false}) {
        windows.fail_capture = throws;
        if (!throws) windows.frame = cv::Mat();
        capture();
        EXPECT_TRUE(view.visible);
        EXPECT_EQ(view.states.back(), CaptureState::failed);
        EXPECT_EQ(editor().state().preview_raw_items, items_before);
        EXPECT_EQ(editor().state().frame.cols, 800);
    }
}

TEST_F(GroupingEditorTest, AMergeIsSolvedByTheSearchAndUndoRedoBringTheParametersBackAndForth) {
    view.target = "Game";
    capture();
    select_all_blocks();
    view.calls.clear();
    // Merging every selected line runs the parameter search. It moves group_max_y_gap from the
    // default 58 to at least 70, and make_blocks then confirms that the new settings produce one
    // block without help.
    editor().action_merge_selected();
    EXPECT_TRUE(editor().state().selected_raw_signatures.empty());
    EXPECT_EQ(editor().edits().user_merges().size(), 1u);
    // The automatic grouping now joins the lines by itself: a wider vertical gap allowance.
    EXPECT_GE(config.get_int("group_max_y_gap", 0), 70);
    EXPECT_EQ(view.calls, (std::vector<std::string>{"save", "sync"}));
    ASSERT_EQ(editor().state().preview_blocks.size(), 1u);
    EXPECT_EQ(make_blocks(ocr.lines, 600, config, 1, 800).size(), 1u);
    const Json solved = config.get("group_max_y_gap");

    // Undo must restore both the constraint list and the config value. Redo restores the exact
    // solved value, not a fresh search.
    editor().action_undo();
    EXPECT_EQ(config.get_int("group_max_y_gap", 0), 58);
    EXPECT_TRUE(editor().edits().user_merges().empty());
    EXPECT_EQ(editor().state().preview_blocks.size(), 2u);
    editor().action_redo();
    EXPECT_EQ(config.get("group_max_y_gap"), solved);
    EXPECT_EQ(editor().state().preview_blocks.size(), 1u);
}

TEST_F(GroupingEditorTest, SearchOutcomesApplyAskOrWarnAndARefusalTakesTheEditBackForGood) {
    view.target = "Game";
    capture();
    struct Case {
        double ratio;
        bool answer;
        bool kept;
        const char* box;
    } cases[] = {
        {0.9, true, true, "ask: 자동 최적화 근사해 적용"},
        {0.9, false, false, "ask: 자동 최적화 근사해 적용"},
        {0.5, true, false, "warning: 최적화 실패"},
    };
    // 0.9 with yes keeps the merge and the value 90. 0.9 with no, or 0.5, drops the merge,
    // restores 58 and leaves nothing to redo.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ratio);
        auto solver = std::make_unique<FixedSolver>();
        solver->result = {Json{{"group_max_y_gap", 90}}, c.ratio, "제약조건 1개를 만족하는 해를 찾을 수 없습니다."};
        editor().set_parameter_solver(std::move(solver));
        config.set("group_max_y_gap", 58);
        view.answer = c.answer;
        view.boxes.clear();
        select_all_blocks();
        editor().action_merge_selected();
        ASSERT_EQ(view.boxes.size(), 1u);
        // rfind with position 0 acts as a starts-with test on the recorded box.
        EXPECT_EQ(view.boxes[0].rfind(c.box, 0), 0u) << view.boxes[0];
        EXPECT_EQ(editor().edits().user_merges().empty(), !c.kept);
        EXPECT_EQ(config.get_int("group_max_y_gap", 0), c.kept ? 90 : 58);
        if (!c.kept) {
            EXPECT_FALSE(editor().edits().can_redo());
        }
        // Clears every user constraint, so each case starts from the same empty edits.
        editor().edits().replace_constraints({}, {}, {});
    }
}

TEST_F(GroupingEditorTest, ASearchThatFailsIsReportedAndTakesTheEditBack) {
    view.target = "Game";
    capture();
    editor().set_parameter_solver(std::make_unique<ThrowingSolver>());
    select_all_blocks();
    editor().action_merge_selected();
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].rfind("warning: 최적화 실패 | ", 0), 0u) << view.boxes[0];
    EXPECT_NE(view.boxes[0].find("grouping ran out of memory"), std::string::npos) << view.boxes[0];
    EXPECT_TRUE(editor().edits().user_merges().empty());
    EXPECT_FALSE(editor().edits().can_redo());
    EXPECT_EQ(editor().state().preview_blocks.size(), 2u);
}

TEST_F(GroupingEditorTest, KeepSeparateOfTwoParagraphsKeepsEachOneWhole) {
    ocr.lines = two_paragraphs();
    view.target = "Game";
    capture();
    const auto sig = [&](int index) { return get_box_signature(ocr.lines[index]); };
    auto lines_per_block = [&] {
        std::vector<std::size_t> sizes;
        for (const auto& block : editor().state().preview_blocks) sizes.push_back(block.items.size());
        return sizes;
    };
    ASSERT_EQ(lines_per_block(), (std::vector<std::size_t>{2, 2}));

    // Whole paragraphs, then one line of each: both hold, and both leave the paragraphs whole.
    const struct {
        std::set<std::string> selection;
        SeparateGroup recorded;
    } cases[] = {{{sig(0), sig(1), sig(2), sig(3)}, {{{sig(0), sig(1)}, {sig(2), sig(3)}}}},
                 {{sig(1), sig(2)}, SeparateGroup::of_lines({sig(1), sig(2)})}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selection.size());
        view.boxes.clear();
        editor().state().selected_raw_signatures = c.selection;
        editor().action_separate_selected();
        EXPECT_EQ(view.boxes, std::vector<std::string>{});
        EXPECT_EQ(editor().edits().user_separates(), SeparateGroups{c.recorded});
        EXPECT_EQ(lines_per_block(), (std::vector<std::size_t>{2, 2}));
        // Undo removes the separate, so the next case starts with no constraints.
        editor().action_undo();
    }
}

TEST_F(GroupingEditorTest, EditsWithThePreviewClosedStillChangeTheConstraints) {
    view.target = "Game";
    capture();
    select_all_blocks();
    editor().preview_window()->close();
    // The editor's pointer goes null once the window closes. The merge after it must still be
    // recorded, and the next capture shows the merged single block.
    QTRY_VERIFY(editor().preview_window() == nullptr);
    editor().action_merge_selected();
    EXPECT_EQ(editor().edits().user_merges().size(), 1u);
    capture();
    EXPECT_EQ(editor().state().preview_blocks.size(), 1u);
}

TEST_F(GroupingEditorTest, AStructureProfileSavedFromThePreviewIsOfferedAndAppliedAfterTheNextCapture) {
    // With no capture yet there is no preview to save from, and only a warning box appears.
    editor().action_save_profile_from_preview();
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].rfind("warning: QVO | ", 0), 0u) << view.boxes[0];

    view.target = "Game";
    capture();
    select_all_blocks();
    editor().action_merge_selected();  // solved: the vertical gap setting widens
    const Json tuned = config.get("group_max_y_gap");
    view.typed = "  Harbour menu ";
    view.boxes.clear();
    // Two boxes appear: the name prompt, then the info box that confirms the trimmed name.
    editor().action_save_profile_from_preview();
    ASSERT_EQ(view.boxes.size(), 2u);
    EXPECT_EQ(view.boxes[1].rfind("info: QVO | 구조 프로필 'Harbour menu'", 0), 0u) << view.boxes[1];

    // Declined: nothing changes. Accepted: the set-up comes back whole.
    for (const bool accept : {false, true}) {
        SCOPED_TRACE(accept);
        editor().edits().replace_constraints({}, {}, {});
        config.set("group_max_y_gap", 58);
        view.answer = accept;
        view.boxes.clear();
        // Before each capture the constraints are cleared and the gap is reset to 58. Only the
        // profile offer can then restore the tuned value and the one merge.
        capture();
        ASSERT_EQ(view.boxes.size(), 1u);
        EXPECT_EQ(view.boxes[0].rfind("ask: 구조 프로필 매칭 | ", 0), 0u) << view.boxes[0];
        // Same layout (100), same title (+30), one use (+0.05).
        EXPECT_NE(view.boxes[0].find("매칭 점수: 130점"), std::string::npos) << view.boxes[0];
        EXPECT_EQ(editor().edits().user_merges().size(), accept ? 1u : 0u);
        EXPECT_EQ(config.get("group_max_y_gap"), accept ? tuned : Json(58));
        EXPECT_EQ(editor().state().preview_blocks.size(), accept ? 1u : 2u);
    }
}

}  // namespace
}  // namespace qvo::test
