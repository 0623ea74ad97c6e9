/*
 * Tests the grouping edit history. It covers the merge, keep-separate and unmerge commands on
 * box-signature lists, and when each command refuses. It covers the undo and redo stacks, which
 * also restore seven grouping parameters in the Config, and profile replacement, which leaves no
 * undo point. It also checks that a concurrent reader of the merge list only ever sees whole
 * states. Each test drives a GroupingEdits bound to a Config built from DEFAULTS and reads back
 * user_merges, user_separates and locked_groups. The menu and selection helpers are checked
 * against blocks of OCR lines whose signatures come from get_box_signature.
 */
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "core/config.h"
#include "core/defaults.h"
#include "editor/model/grouping_edits.h"
#include "ocr/box_signature.h"

namespace qvo {
namespace {

using Outcome = GroupingEdits::UnmergeOutcome;

// Each signature becomes its own one-line part, so lines({"a", "b"}) keeps a and b apart from each
// other.
SeparateGroup lines(const std::vector<std::string>& signatures) { return SeparateGroup::of_lines(signatures); }

// Every line has id 0 and confidence 0.9, so only the text and box differ; the tests give each
// line a distinct box so that the signatures differ.
OcrItem line(const std::string& text, int x1, int y1, int x2, int y2) {
    return make_ocr_item(0, text, 0.9, {x1, y1, x2, y2});
}

// With no block selected, every entry is disabled. One block allows only unmerge and the reason
// view. Two or more blocks enable merge, keep separate and unmerge, but not the reason view.
TEST(GroupingMenu, EnablementFollowsTheNumberOfSelectedBlocks) {
    struct Case {
        int selected;
        GroupingMenuState expected;
    } cases[] = {
        {0, {.merge = false, .keep_separate = false, .unmerge = false, .show_reason = false}},
        {1, {.merge = false, .keep_separate = false, .unmerge = true, .show_reason = true}},
        {2, {.merge = true, .keep_separate = true, .unmerge = true, .show_reason = false}},
        {5, {.merge = true, .keep_separate = true, .unmerge = true, .show_reason = false}},
    };
    for (const auto& c : cases) EXPECT_EQ(grouping_menu_state(c.selected), c.expected) << c.selected << " blocks";
}

// A block is counted when at least one of its lines' signatures is in the selection, so selecting
// both lines of block 1 still counts it once.
TEST(GroupingMenu, ABlockCountsOnceWhicheverOfItsLinesAreSelected) {
    const OcrItem a1 = line("first line", 10, 10, 200, 30), a2 = line("second line", 10, 40, 200, 60);
    const OcrItem b = line("elsewhere", 10, 300, 200, 320);
    const std::vector<TranslationBlock> blocks = {make_block(1, {a1, a2}), make_block(2, {b})};
    const std::string sa1 = get_box_signature(a1), sa2 = get_box_signature(a2), sb = get_box_signature(b);

    EXPECT_EQ(count_selected_blocks(blocks, {}), 0);
    EXPECT_EQ(count_selected_blocks(blocks, {sa2}), 1) << "one of several lines selects the block";
    EXPECT_EQ(count_selected_blocks(blocks, {sa1, sa2}), 1);
    EXPECT_EQ(count_selected_blocks(blocks, {sa1, sb}), 2);
    EXPECT_EQ(count_selected_blocks(blocks, {"00000000_0_0_5_5"}), 0) << "a stale signature selects nothing";
}

// config is declared before edits, and members are built in declaration order, so edits is
// constructed from an already built Config; swapping the two fields would hand it an unconstructed
// object.
class GroupingEditsTest : public ::testing::Test {
protected:
    GroupingEditsTest() : config(DEFAULTS()), edits(config) {}

    // Snapshots the seven grouping keys the history saves and restores, so a test can compare the
    // Config before and after an undo.
    Json parameters() const {
        Json p = Json::object();
        for (const char* key : {"group_max_x_diff", "group_max_y_gap", "group_y_gap_ratio", "center_diff_tolerance",
                                "min_words_for_paragraph", "long_text_relax_x_diff", "same_line_max_x_gap"}) {
            p[key] = config.get(key);
        }
        return p;
    }

    Config config;
    GroupingEdits edits;
};

TEST_F(GroupingEditsTest, MergeNeedsTwoSignaturesAndSeparateTwoBlocks) {
    EXPECT_FALSE(edits.merge({}));
    EXPECT_FALSE(edits.merge({"a"}));
    EXPECT_FALSE(edits.separate(lines({"a"})));
    EXPECT_FALSE(edits.separate(SeparateGroup{{{"a", "b"}}})) << "one block alone keeps nothing apart";
    EXPECT_FALSE(edits.separate(SeparateGroup{{{"a", "b"}, {}}}));
    EXPECT_FALSE(edits.can_undo()) << "a refused command records nothing";

    EXPECT_TRUE(edits.merge({"b", "a"}));
    EXPECT_TRUE(edits.separate(SeparateGroup{{{"c", "d"}, {}, {"e"}}}));
    EXPECT_EQ(edits.user_merges(), (MergeGroups{{"a", "b"}}));
    EXPECT_EQ(edits.user_separates(), (SeparateGroups{SeparateGroup{{{"c", "d"}, {"e"}}}}));
    EXPECT_TRUE(edits.locked_groups().empty());
}

// Each block's selected lines form one part. A selected signature that no block holds becomes a
// part of its own. An empty selection yields an empty group.
TEST_F(GroupingEditsTest, KeepSeparateRecordsTheSelectedLinesOfEachBlockAsOnePart) {
    const OcrItem a1 = line("first line", 10, 10, 200, 30), a2 = line("second line", 10, 40, 200, 60);
    const OcrItem b1 = line("elsewhere", 10, 300, 200, 320), b2 = line("below it", 10, 330, 200, 350);
    const std::vector<TranslationBlock> blocks = {make_block(1, {a1, a2}), make_block(2, {b1, b2})};
    const auto sig = [](const OcrItem& it) { return get_box_signature(it); };
    const std::string stale = "00000000_0_0_5_5";
    struct Case {
        std::set<std::string> selected;
        SeparateGroup expected;
    } cases[] = {
        {{sig(a1), sig(a2), sig(b1), sig(b2)}, {{{sig(a1), sig(a2)}, {sig(b1), sig(b2)}}}},
        {{sig(a2), sig(b1)}, lines({sig(a2), sig(b1)})},  // one line of each block: as single lines
        {{sig(a1), sig(a2), stale}, {{{sig(a1), sig(a2)}, {stale}}}},  // a line no block holds stands alone
        {{}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(separate_group_of_selection(blocks, c.selected), c.expected);
}

// Unmerging "b" removes both merge groups holding b ({a,b} and {b,e}). It also removes the
// separate groups holding b, whether b is a whole part or one line of a part ({p,b}), and leaves
// {c,d}, {y,z} and the locked list.
TEST_F(GroupingEditsTest, UnmergeDropsEveryGroupHoldingASelectedSignature) {
    edits.replace_constraints({{"a", "b"}, {"c", "d"}, {"b", "e"}},
                              {lines({"b", "x"}), lines({"y", "z"}), SeparateGroup{{{"p", "b"}, {"q"}}}}, {{"locked"}});

    // An empty selection is rejected before any undo point is recorded.
    EXPECT_EQ(edits.unmerge({}), Outcome::rejected);
    EXPECT_FALSE(edits.can_undo());

    EXPECT_EQ(edits.unmerge({"b"}), Outcome::removed);
    EXPECT_EQ(edits.user_merges(), (MergeGroups{{"c", "d"}}));
    EXPECT_EQ(edits.user_separates(), (SeparateGroups{lines({"y", "z"})})) << "a line inside a part counts too";
    EXPECT_EQ(edits.locked_groups(), (MergeGroups{{"locked"}})) << "no edit touches the locked groups";

    EXPECT_EQ(edits.unmerge({"unknown"}), Outcome::nothing_removed);
    EXPECT_EQ(edits.user_merges(), (MergeGroups{{"c", "d"}}));
}

// replace_constraints fires the change callback once but pushes nothing onto the undo stack. After
// that, the merge fires the callback (2), the empty unmerge does not, and the undo fires it again
// (3).
TEST_F(GroupingEditsTest, ProfilesReplaceTheListsWithoutAnUndoPoint) {
    int changes = 0;
    edits.set_change_callback([&] { ++changes; });
    edits.replace_constraints({{"a", "b"}}, {lines({"c", "d"})}, {{"e"}});
    EXPECT_FALSE(edits.can_undo());
    EXPECT_EQ(edits.locked_groups(), (MergeGroups{{"e"}}));
    EXPECT_EQ(changes, 1);

    edits.merge({"x", "y"});
    edits.unmerge({"nothing"});
    edits.undo();
    EXPECT_EQ(changes, 3) << "an unmerge that removes nothing changes no list";
}

// One scripted step of the history tests. `set` changes a parameter the way the parameter
// search or a slider would, outside the history.
struct Step {
    // undo_silent restores the previous state like undo but, as the scripts below show, leaves
    // nothing to redo.
    enum Kind { merge, separate, unmerge, set, undo, redo, undo_silent } kind;
    std::set<std::string> signatures = {};
    const char* key = "";
    double value = 0;
    // Defaults to true so that most undo and redo steps need not spell out their expected result.
    bool result = true;  // what undo/redo/undo_silent return
};

struct Expect {
    MergeGroups merges;
    // Each inner list is turned into a SeparateGroup with lines() before comparing.
    std::vector<std::vector<std::string>> separates;  // groups of single lines
    std::map<std::string, double> parameters;
    bool can_undo;
    bool can_redo;
};

struct Script {
    const char* name;
    std::vector<Step> steps;
    Expect expect;
};

// Trace of script 1: the merge saves group_max_y_gap at its default of 58. The set raises it to 80
// outside the history. The undo writes 58 back. In script 2, the undo saves the current 80 and 40
// for redo, so the redo restores them. In script 6, after the merge, separate and unmerge, two
// undos remove the unmerge and then the separate, and the redo reapplies the separate. That leaves
// the merge point to undo and the unmerge point to redo.
TEST_F(GroupingEditsTest, HistoryScripts) {
    const Script scripts[] = {
        {"merge then undo restores the lists and the parameters of before the merge",
         {{Step::merge, {"a", "b"}}, {Step::set, {}, "group_max_y_gap", 80}, {Step::undo}},
         {{}, {}, {{"group_max_y_gap", 58}}, false, true}},
        {"redo brings back the group and the parameters the search applied after it",
         {{Step::merge, {"a", "b"}}, {Step::set, {}, "group_max_y_gap", 80}, {Step::set, {}, "center_diff_tolerance", 40},
          {Step::undo}, {Step::redo}},
         {{{"a", "b"}}, {}, {{"group_max_y_gap", 80}, {"center_diff_tolerance", 40}}, true, false}},
        {"a new edit after an undo empties the redo stack",
         {{Step::merge, {"a", "b"}}, {Step::undo}, {Step::separate, {"c", "d"}}, {Step::redo, {}, "", 0, false}},
         {{}, {{"c", "d"}}, {}, true, false}},
        {"a silent undo cannot be redone",
         {{Step::merge, {"a", "b"}}, {Step::set, {}, "group_max_x_diff", 150}, {Step::undo_silent},
          {Step::redo, {}, "", 0, false}},
         {{}, {}, {{"group_max_x_diff", 90}}, false, false}},
        {"unmerge of an ungrouped block records an undo point that one undo answers",
         {{Step::merge, {"a", "b"}}, {Step::unmerge, {"z"}}, {Step::undo}},
         {{{"a", "b"}}, {}, {}, true, true}},
        {"undo and redo walk several edits in order",
         {{Step::merge, {"a", "b"}}, {Step::separate, {"c", "d"}}, {Step::unmerge, {"a"}}, {Step::undo}, {Step::undo},
          {Step::redo}},
         {{{"a", "b"}}, {{"c", "d"}}, {}, true, true}},
        {"empty stacks refuse quietly",
         {{Step::undo, {}, "", 0, false}, {Step::redo, {}, "", 0, false}, {Step::undo_silent, {}, "", 0, false}},
         {{}, {}, {}, false, false}},
    };
    for (const auto& script : scripts) {
        SCOPED_TRACE(script.name);
        // A fresh Config and history for each script keep one script's stacks and parameters from
        // leaking into the next.
        Config cfg(DEFAULTS());
        GroupingEdits history(cfg);
        for (const auto& step : script.steps) {
            switch (step.kind) {
                case Step::merge: ASSERT_TRUE(history.merge(step.signatures)); break;
                case Step::separate:
                    ASSERT_TRUE(history.separate(lines({step.signatures.begin(), step.signatures.end()})));
                    break;
                // The result is not asserted, because an unmerge that finds nothing still counts
                // as a step; script 5 undoes exactly that undo point.
                case Step::unmerge: history.unmerge(step.signatures); break;
                case Step::set: cfg.set(step.key, step.value); break;
                case Step::undo: ASSERT_EQ(history.undo(), step.result); break;
                case Step::redo: ASSERT_EQ(history.redo(), step.result); break;
                case Step::undo_silent: ASSERT_EQ(history.undo_silent(), step.result); break;
            }
        }
        EXPECT_EQ(history.user_merges(), script.expect.merges);
        SeparateGroups separates;
        for (const auto& group : script.expect.separates) separates.push_back(lines(group));
        EXPECT_EQ(history.user_separates(), separates);
        // The fallback of -1 makes a key that the history failed to write show up as a mismatch.
        for (const auto& [key, value] : script.expect.parameters) EXPECT_EQ(cfg.get_double(key, -1), value) << key;
        EXPECT_EQ(history.can_undo(), script.expect.can_undo);
        EXPECT_EQ(history.can_redo(), script.expect.can_redo);
    }
}

// Before the merge, two keys are erased and one is set to 175, so the snapshot holds both a
// non-default value and absent keys.
TEST_F(GroupingEditsTest, UndoWritesAllSevenParametersAndMissingKeysTakeTheirFallbacks) {
    config.erase("min_words_for_paragraph");
    config.erase("same_line_max_x_gap");
    config.set("long_text_relax_x_diff", 175);
    const Json before = parameters();
    ASSERT_TRUE(edits.merge({"a", "b"}));
    // Overwriting every key with 999 means the undo must write each of the seven keys for the
    // comparison to pass.
    for (const auto& [key, value] : before.items()) config.set(key, 999);
    config.set("merge_score_threshold", 0.5);
    ASSERT_TRUE(edits.undo());

    // The erased keys come back as 2 and 30 rather than staying absent, while
    // long_text_relax_x_diff returns to its captured 175.
    Json expected = before;
    expected["min_words_for_paragraph"] = 2;
    expected["same_line_max_x_gap"] = 30;
    EXPECT_EQ(parameters(), expected);
    EXPECT_EQ(config.get_double("merge_score_threshold", 0), 0.5) << "other keys are not part of the history";
}

// One round passes through {a}, {a,b}, {a,b,c}, then {b,c} and {c} after the unmerges. The undos
// give {b,c} and {a,b,c}, the redo gives {b,c}, the silent undo gives {a,b,c}, and the replace
// gives {}. Each of these is in whole_states, and the vector comparison also requires restored
// groups to keep their order.
TEST_F(GroupingEditsTest, ConcurrentReadersOnlySeeWholeStates) {
    // Every state the editor passes through: merge groups of one to three complete pairs.
    const std::vector<std::string> pair_a = {"a1", "a2"}, pair_b = {"b1", "b2"}, pair_c = {"c1", "c2"};
    const std::vector<MergeGroups> whole_states = {
        {}, {pair_a}, {pair_a, pair_b}, {pair_a, pair_b, pair_c}, {pair_b, pair_c}, {pair_c}};
    std::atomic<bool> done = false;
    std::atomic<int> torn = 0, reads = 0;

    std::thread reader([&] {
        while (!done.load()) {
            const MergeGroups seen = edits.user_merges();
            // Any snapshot outside the listed states counts as torn, for example a pair cut in
            // half or a list taken mid-edit.
            if (std::find(whole_states.begin(), whole_states.end(), seen) == whole_states.end()) ++torn;
            ++reads;
        }
    });
    // On a busy machine the reader may start after 300 rounds: the edits go on until it has
    // read while they ran.
    for (int round = 0; round < 300 || reads.load() < 100; ++round) {
        edits.merge({"a1", "a2"});
        edits.merge({"b1", "b2"});
        edits.merge({"c1", "c2"});
        edits.unmerge({"a1"});
        edits.unmerge({"b2"});
        edits.undo();
        edits.undo();
        edits.redo();
        edits.undo_silent();
        edits.replace_constraints({}, {}, {});
    }
    // The loop only stops once it has run 300 rounds and the reader has counted at least 100
    // reads. After that, the flag is raised, and the join makes the counters final before they are
    // checked.
    done = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    // Zero reads would let the torn check pass without having checked anything.
    EXPECT_GT(reads.load(), 0);
}

}  // namespace
}  // namespace qvo
