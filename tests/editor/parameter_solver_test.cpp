/*
 * Tests the grid-search parameter solver, which picks four grouping settings (x difference, y gap,
 * y gap ratio, centre tolerance) so that user merge and keep-separate groups hold on a screen of
 * OCR lines. Each test builds lines with the shared fixture and runs solve through a
 * RecordingGrouping, which counts grouping calls and can be made to fail. It then checks the
 * patch, satisfaction ratio and message, often against blocks rebuilt with make_blocks from the
 * returned patch. The solver scores the whole grid, refines only a candidate with no violations,
 * and caches answers by constraint set, so call counts show which stages ran.
 */
#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

#include "core/defaults.h"
#include "editor/model/parameter_solver.h"
#include "editor/model/search_outcome.h"
#include "editor/model/structure_profiles.h"
#include "solver_fixture.h"

namespace qvo {
namespace {

using test::item;
using test::kHeight;
using test::kWidth;
using test::menu;
using test::paragraph_pair;
using test::RecordingGrouping;
using test::screen;
using test::sig;

SeparateGroup lines(const std::vector<std::string>& signatures) { return SeparateGroup::of_lines(signatures); }

// Starts from a full copy of the defaults and overwrites only the keys in the candidate's JSON, so
// every other setting keeps its default value.
std::unique_ptr<Config> config_with(const GroupingCandidate& c) {
    auto config = std::make_unique<Config>(DEFAULTS());
    const Json patch = c.to_json();
    for (const auto& [key, value] : patch.items()) config->set(key, value);
    return config;
}

std::vector<TranslationBlock> blocks_under(const std::vector<OcrItem>& items, const GroupingCandidate& c) {
    return make_blocks(items, kHeight, *config_with(c), 1, kWidth);
}

// Matches items by signature rather than by object, so copies of a line in rebuilt blocks still
// count; true only when a single block holds both lines.
bool together(const std::vector<TranslationBlock>& blocks, const OcrItem& a, const OcrItem& b) {
    return std::any_of(blocks.begin(), blocks.end(), [&](const TranslationBlock& block) {
        auto holds = [&](const OcrItem& it) {
            return std::any_of(block.items.begin(), block.items.end(), [&](const OcrItem& x) { return sig(x) == sig(it); });
        };
        return holds(a) && holds(b);
    });
}

// Reads the four keys back in the candidate's field order; at throws when the patch lacks one, as
// the empty patch of an unconstrained solve does.
GroupingCandidate candidate_of(const Json& patch) {
    return {patch.at("group_max_x_diff").get<int>(), patch.at("group_max_y_gap").get<int>(),
            patch.at("group_y_gap_ratio").get<double>(), patch.at("center_diff_tolerance").get<int>()};
}

// The counts follow from the asserted indices: the tolerance steps first over 5 values (index 1),
// then the ratio over 7 (index 5 = 1 × 5), then the y gap over 7 (index 35 = 7 × 5), then the x
// difference over 6 (index 245 = 7 × 35), and 6 × 245 = 1470.
TEST(ParameterGridTest, TriesEveryCombinationWithTheXDifferenceVaryingSlowest) {
    const auto& grid = parameter_grid();
    ASSERT_EQ(grid.size(), 1470u);
    EXPECT_EQ(grid.front(), (GroupingCandidate{10, 4, 0.2, 5}));
    EXPECT_EQ(grid[1], (GroupingCandidate{10, 4, 0.2, 12}));
    EXPECT_EQ(grid[5], (GroupingCandidate{10, 4, 0.6, 5}));
    EXPECT_EQ(grid[35], (GroupingCandidate{10, 15, 0.2, 5}));
    EXPECT_EQ(grid[245], (GroupingCandidate{40, 4, 0.2, 5}));
    EXPECT_EQ(grid.back(), (GroupingCandidate{160, 110, 2.8, 36}));
}

// Two paragraph lines 70 pixels apart (the defaults allow 58), a third 100 pixels further
// down, and a menu.
struct GapScreen {
    std::vector<OcrItem> pair = paragraph_pair(1, 100, 300, 70);
    OcrItem third = item(3, "Nobody in the village believes a single word", 100, 510, 700, 530);
    std::vector<OcrItem> items = screen(pair, std::vector<OcrItem>{third}, menu(10));
    // The single merge group asks for the two paragraph lines to share a block; the third line has
    // no constraint.
    MergeGroups merges{{sig(pair[0]), sig(pair[1])}};
};

TEST(ParameterSolverTest, MergeAcrossASeventyPixelGapMergesLeastAndStaysNearTheSettings) {
    const GapScreen s;
    RecordingGrouping grouping;
    GridSearchParameterSolver solver(grouping);
    const Config current(DEFAULTS());
    const SolverResult result = solver.solve(s.items, kHeight, kWidth, current, s.merges, {});

    EXPECT_EQ(result.satisfaction_ratio, 1.0);
    EXPECT_EQ(result.message, "");
    // Only the gap allowance had to grow; refinement walks the rest back to the settings.
    EXPECT_EQ(result.patch, (GroupingCandidate{90, 70, 1.8, 25}.to_json()));
    // More calls than grid entries shows that refinement ran after the grid, because the best
    // candidate satisfies the merge.
    EXPECT_GT(grouping.call_count(), parameter_grid().size());

    const auto chosen = blocks_under(s.items, candidate_of(result.patch));
    EXPECT_TRUE(together(chosen, s.pair[0], s.pair[1]));
    EXPECT_FALSE(together(chosen, s.pair[1], s.third));
    // Among grid candidates that keep the pair together, the largest block count belongs to the
    // one that merges least; the chosen settings must reach that same count.
    std::size_t most = 0;
    for (const auto& c : parameter_grid()) {
        const auto blocks = blocks_under(s.items, c);
        if (together(blocks, s.pair[0], s.pair[1])) most = std::max(most, blocks.size());
    }
    EXPECT_EQ(chosen.size(), most);

    // Missing keys are measured from the built-in values.
    RecordingGrouping bare_grouping;
    GridSearchParameterSolver bare_solver(bare_grouping);
    EXPECT_EQ(bare_solver.solve(s.items, kHeight, kWidth, Config(Json::object()), s.merges, {}).patch, result.patch);
}

// One constraint set that no candidate fully satisfies, with the ratio, violation count and
// outcome action expected for it.
struct UnsolvableCase {
    const char* name;
    std::vector<OcrItem> items;
    MergeGroups merges;
    SeparateGroups separates;
    // The cases fit one minus violations over constraint count: 1 − 1/2 = 0.5, 1 − 1/10 = 0.9, and
    // 1 − 3/1 = −2 when a single separate group is broken three times.
    double ratio;
    int violations;
    SearchOutcome::Action action;
};

std::vector<UnsolvableCase> unsolvable_cases() {
    // Lines with no gap are chained under every candidate, so a separate group over them always
    // fails; apart uses the 70 pixel gap of GapScreen.
    const auto stuck = paragraph_pair(1, 100, 300, 0);
    const auto apart = paragraph_pair(1, 100, 300, 70);
    const auto m = menu(10);
    // Three paragraphs of touching lines at heights 50, 700 and 1350; a separate group over all
    // six lines counts one violation per chained pair, three in all.
    const auto p1 = paragraph_pair(20, 50, 300, 0, 450);
    const auto p2 = paragraph_pair(22, 700, 300, 0, 450);
    const auto p3 = paragraph_pair(24, 1350, 300, 0, 450);
    const std::string a = sig(stuck[0]), b = sig(stuck[1]);
    const std::string m0 = sig(m[0]), m1 = sig(m[1]), m2 = sig(m[2]), m3 = sig(m[3]);
    using Action = SearchOutcome::Action;
    return {
        {"separate group chained under every candidate", screen(stuck, m), {}, {lines({a, b})}, 0.0, 1, Action::warn},
        {"merge and separate of the same lines", screen(apart, m), {{sig(apart[0]), sig(apart[1])}},
         {lines({sig(apart[1]), sig(apart[0])})}, 0.5, 1, Action::warn},
        {"ten constraints, one violated", screen(stuck, m), {},
         {lines({m0, m1}), lines({m0, m2}), lines({m0, m3}), lines({m1, m2}), lines({m1, m3}), lines({m2, m3}),
          lines({a, m0}), lines({b, m1}), lines({a, m3}), lines({a, b})},
         0.9, 1, Action::ask},
        {"one separate group split over three chained pairs", screen(p1, p2, p3, m), {},
         {lines({sig(p1[0]), sig(p1[1]), sig(p2[0]), sig(p2[1]), sig(p3[0]), sig(p3[1])})}, -2.0, 3, Action::warn},
        {"signature no line item has", screen(apart, m),
         {{sig(apart[0]), sig(apart[1])}, {sig(apart[0]), "deadbeef_100_300_700_320"}}, {}, 0.5, 1, Action::warn},
    };
}

TEST(ParameterSolverTest, UnsatisfiableConstraintsGiveTheLeastViolatingCandidateAndItsRatio) {
    for (const auto& c : unsolvable_cases()) {
        SCOPED_TRACE(c.name);
        RecordingGrouping grouping;
        GridSearchParameterSolver solver(grouping);
        const SolverResult result =
            solver.solve(c.items, kHeight, kWidth, Config(DEFAULTS()), c.merges, c.separates);
        EXPECT_DOUBLE_EQ(result.satisfaction_ratio, c.ratio);
        EXPECT_EQ(result.message,
                  "제약조건 " + std::to_string(c.violations) + "개를 만족하는 해를 찾을 수 없습니다.");
        // Even a failing search returns all four keys, taken from the least-violating candidate.
        EXPECT_EQ(result.patch.size(), 4u);
        // A candidate with violations is not refined.
        EXPECT_EQ(grouping.call_count(), parameter_grid().size());
        // The action follows the ratio: only the 0.9 case asks, every lower ratio here warns.
        EXPECT_EQ(decide_search_outcome(result).action, c.action);
    }
}

TEST(ParameterSolverTest, AskingAboutNinetyPercentNamesTheUnsolvedConstraint) {
    // Case 2 is the ten-constraint screen whose 0.9 ratio leads to the ask action; its text
    // carries the percentage and the solver's message.
    const auto c = unsolvable_cases()[2];
    RecordingGrouping grouping;
    GridSearchParameterSolver solver(grouping);
    const auto outcome = decide_search_outcome(solver.solve(c.items, kHeight, kWidth, Config(DEFAULTS()), c.merges, c.separates));
    EXPECT_EQ(outcome.text,
              "완전히 만족하는 해는 없지만, 가장 가까운 결과(만족도 90%)를 적용하시겠습니까?\n\n"
              "미해결 조건: 제약조건 1개를 만족하는 해를 찾을 수 없습니다.");
}

// Keep Separate of whole blocks: a block breaks the group only when it holds lines of two of
// its parts. Two paragraphs of lines 10 pixels apart, the second 30 pixels below the first:
// the settings chain all four lines, the tightest candidates none. And four touching lines,
// chained under every candidate.
struct SeparateCase {
    const char* name;
    std::vector<OcrItem> items;
    SeparateGroups separates;
    double ratio;
    // Pairs checked in the blocks rebuilt from the returned patch; empty lists check nothing, as
    // in the case whose ratio is zero.
    std::vector<std::pair<OcrItem, OcrItem>> together, apart;  // under the chosen settings
};

std::vector<SeparateCase> separate_cases() {
    const auto p1 = paragraph_pair(1, 100, 300, 10), p2 = paragraph_pair(3, 100, 380, 10);
    const auto stack = screen(paragraph_pair(5, 100, 600, 0), paragraph_pair(7, 100, 640, 0));
    const auto m = menu(10);
    const auto two = screen(p1, p2, m), four = screen(stack, m);
    const std::string a1 = sig(p1[0]), a2 = sig(p1[1]), b1 = sig(p2[0]), b2 = sig(p2[1]);
    // Wraps separates in a minimal structure profile and parses it, so the cases see how the
    // profile version turns JSON into line groups or block groups.
    const auto profile_separates = [&](int version, const Json& separates) {
        Json content = {{"profile_version", version}, {"layout_features", Json::object()}};
        content["constraints"] = {{"user_separates", separates}};
        return parse_structure_profile(content).constraints.user_separates;
    };
    return {
        {"two paragraphs kept apart stay whole", two, {SeparateGroup{{{a1, a2}, {b1, b2}}}}, 1.0,
         {{p1[0], p1[1]}, {p2[0], p2[1]}}, {{p1[1], p2[0]}}},
        {"lines of two selected blocks in one block", four,
         {SeparateGroup{{{sig(stack[0]), sig(stack[1])}, {sig(stack[2]), sig(stack[3])}}}}, 0.0, {}, {}},
        {"one line of each block, as single lines always were", two, {lines({a2, b1})}, 1.0, {}, {{p1[1], p2[0]}}},
        {"every line on its own splits the paragraphs", two, {lines({a1, a2, b1, b2})}, 1.0, {},
         {{p1[0], p1[1]}, {p2[0], p2[1]}, {p1[1], p2[0]}}},
        {"a version 1 profile keeps every line apart", two, profile_separates(1, Json::array({Json{a1, a2, b1, b2}})),
         1.0, {}, {{p1[0], p1[1]}, {p2[0], p2[1]}, {p1[1], p2[0]}}},
        {"a version 2 profile keeps its blocks apart", two,
         profile_separates(2, Json::array({Json::array({Json{a1, a2}, Json{b1, b2}})})), 1.0,
         {{p1[0], p1[1]}, {p2[0], p2[1]}}, {{p1[1], p2[0]}}},
    };
}

TEST(ParameterSolverTest, KeepSeparateIsBrokenOnlyByLinesOfTwoSelectedBlocksInOneBlock) {
    // Precondition: under the settings (90, 58, 1.8, 25) the last line of p1 and the first of p2
    // share a block, so a full ratio below can only come from the search moving away from those
    // settings.
    ASSERT_TRUE(together(blocks_under(separate_cases()[0].items, {90, 58, 1.8, 25}), separate_cases()[0].apart[0].first,
                         separate_cases()[0].apart[0].second))
        << "the settings join the paragraphs, so the search has work to do";
    for (const auto& c : separate_cases()) {
        SCOPED_TRACE(c.name);
        RecordingGrouping grouping;
        GridSearchParameterSolver solver(grouping);
        const SolverResult result = solver.solve(c.items, kHeight, kWidth, Config(DEFAULTS()), {}, c.separates);
        EXPECT_DOUBLE_EQ(result.satisfaction_ratio, c.ratio);
        const auto chosen = blocks_under(c.items, candidate_of(result.patch));
        for (const auto& [a, b] : c.together) EXPECT_TRUE(together(chosen, a, b)) << a.text << " / " << b.text;
        for (const auto& [a, b] : c.apart) EXPECT_FALSE(together(chosen, a, b)) << a.text << " / " << b.text;
    }
}

// Only interface lines: every candidate gives the same blocks, so the distance decides.
struct MenuScreen {
    std::vector<OcrItem> items = menu(1);
    // Keeps the first two menu lines apart; since no candidate changes the blocks, every candidate
    // scores the same and only distance from the settings decides.
    SeparateGroups separates{lines({sig(items[0]), sig(items[1])})};
};

TEST(ParameterSolverTest, RefinementNeighboursAreLiftedToTheFloors) {
    const MenuScreen s;
    RecordingGrouping grouping;
    GridSearchParameterSolver solver(grouping);
    const GroupingCandidate lowest{10, 4, 0.2, 5};
    // The settings equal the first grid candidate, so the grid winner already sits at distance
    // zero before refinement.
    const SolverResult result = solver.solve(s.items, kHeight, kWidth, *config_with(lowest), {}, s.separates);

    // Every neighbour lies further from the settings than the first grid candidate itself.
    EXPECT_EQ(result.patch, lowest.to_json());
    const auto calls = grouping.calls();
    ASSERT_EQ(calls.size(), parameter_grid().size() + 8);
    // Only the eight refinement calls after the 1470 grid calls are checked; the y gap floor 5 and
    // ratio floor 0.5 lie above the grid's lowest 4 and 0.2, so lifting pushes those neighbours
    // away from the settings.
    for (std::size_t i = parameter_grid().size(); i < calls.size(); ++i) {
        const auto& n = calls[i];
        EXPECT_GE(n.group_max_x_diff, 10);
        EXPECT_GE(n.group_max_y_gap, 5);  // lifted although only another key was stepped
        EXPECT_GE(n.group_y_gap_ratio, 0.5);
        EXPECT_GE(n.center_diff_tolerance, 5);
    }
}

TEST(ParameterSolverTest, EqualCandidatesKeepTheEarliestAndRefinementStopsOnEqualScores) {
    // x 10 and x 40 lie equally far from 25; from 10 the climb reaches 20, where 30 is only
    // as good. Starting from 40 would end at 30.
    const MenuScreen s;
    RecordingGrouping grouping;
    GridSearchParameterSolver solver(grouping);
    const SolverResult result =
        solver.solve(s.items, kHeight, kWidth, *config_with({25, 15, 0.6, 12}), {}, s.separates);
    EXPECT_EQ(result.patch, (GroupingCandidate{20, 15, 0.6, 12}.to_json()));
}

TEST(ParameterSolverTest, RepeatedConstraintSetIsAnsweredFromTheCacheWithoutGrouping) {
    const GapScreen s;
    RecordingGrouping grouping;
    GridSearchParameterSolver solver(grouping);
    // The separate keeps the third line apart from the pair's second line, so this constraint set
    // differs from GapScreen's merge alone.
    const SeparateGroups separates{lines({sig(s.third), sig(s.pair[1])})};
    const SolverResult first = solver.solve(s.items, kHeight, kWidth, Config(DEFAULTS()), s.merges, separates);
    const auto calls = grouping.call_count();

    // Groups and signatures reordered, other items and other settings: still the same set.
    const MergeGroups merges_reordered{{sig(s.pair[1]), sig(s.pair[0])}};
    const SolverResult again =
        solver.solve(menu(1), 720, 1280, *config_with({10, 4, 0.2, 5}), merges_reordered, separates);
    EXPECT_EQ(grouping.call_count(), calls);
    EXPECT_EQ(again.patch, first.patch);
    EXPECT_EQ(again.satisfaction_ratio, first.satisfaction_ratio);

    // Nothing to solve: no grouping, an empty patch, a full ratio.
    for (const auto& [items, merges] : {std::pair{std::vector<OcrItem>{}, s.merges}, std::pair{s.items, MergeGroups{}}}) {
        const SolverResult none = solver.solve(items, kHeight, kWidth, Config(DEFAULTS()), merges, {});
        EXPECT_TRUE(none.patch.empty());
        EXPECT_EQ(none.satisfaction_ratio, 1.0);
        EXPECT_EQ(none.message, "");
    }
    // The early returns and the cache hit above left the call count unchanged.
    EXPECT_EQ(grouping.call_count(), calls);
}

TEST(ConstraintCacheTest, KeyHashesTheSortedGroupsAndIgnoresTheirOrder) {
    // get_cache_key is static and is called here through a function pointer.
    const auto key = &ConstraintCacheManager::get_cache_key;
    EXPECT_EQ(key({{"b", "a"}, {"c"}}, {lines({"e", "d"})}),
              "89d668c1af92de2d508e5c1f34af4e87");  // MD5 of "merges:[a|b],[c]|seps:[d/e]"
    EXPECT_EQ(key({{"c"}, {"a", "b"}}, {lines({"d", "e"})}), key({{"b", "a"}, {"c"}}, {lines({"e", "d"})}));
    // Parts inside a separate group are sorted as well, so ({b, a}, {d, c}) and ({c, d}, {a, b})
    // hash alike.
    EXPECT_EQ(key({}, {SeparateGroup{{{"b", "a"}, {"d", "c"}}}}), key({}, {SeparateGroup{{{"c", "d"}, {"a", "b"}}}}));
    // Merge and separate groups are tagged apart in the key, and group boundaries count: one group
    // of a and b differs from groups a and b.
    EXPECT_NE(key({{"a", "b"}}, {}), key({}, {lines({"a", "b"})}));
    EXPECT_NE(key({{"a", "b"}}, {}), key({{"a"}, {"b"}}, {}));
    // Two blocks kept apart whole ask something else than their four lines kept apart.
    EXPECT_NE(key({}, {SeparateGroup{{{"a", "b"}, {"c", "d"}}}}), key({}, {lines({"a", "b", "c", "d"})}));
    EXPECT_NE(key({}, {SeparateGroup{{{"a", "b"}, {"c"}}}}), key({}, {SeparateGroup{{{"a"}, {"b", "c"}}}}));

    ConstraintCacheManager cache;
    const std::string stored = key({{"a", "b"}}, {});
    // lookup finds nothing before anything is stored under the key.
    EXPECT_FALSE(cache.lookup(stored));
    // store keeps patch, ratio and message together, and lookup returns all three.
    cache.store(stored, {Json{{"group_max_y_gap", 70}}, 0.5, "m"});
    const auto found = cache.lookup(stored);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->patch, (Json{{"group_max_y_gap", 70}}));
    EXPECT_EQ(found->satisfaction_ratio, 0.5);
    EXPECT_EQ(found->message, "m");
}

// An empty group is still counted as a constraint, so its answer is not the answer to no
// constraints at all.
TEST(ConstraintCacheTest, AnEmptyGroupIsPartOfTheKey) {
    const auto key = &ConstraintCacheManager::get_cache_key;
    EXPECT_NE(key({{}}, {}), key({}, {}));
    EXPECT_NE(key({}, {SeparateGroup{}}), key({}, {}));
    EXPECT_NE(key({{}, {}}, {}), key({{}}, {}));
    EXPECT_NE(key({{"a", "b"}, {}}, {}), key({{"a", "b"}}, {}));

    const GapScreen s;
    RecordingGrouping grouping;
    GridSearchParameterSolver solver(grouping);
    const Config current(DEFAULTS());
    // A single empty merge group already triggers the full search and a four-key patch, while no
    // groups at all return the empty patch without searching.
    ASSERT_EQ(solver.solve(s.items, kHeight, kWidth, current, {{}}, {}).patch.size(), 4u);
    EXPECT_TRUE(solver.solve(s.items, kHeight, kWidth, current, {}, {}).patch.empty());
}

// 29 lines: stacked paragraphs in three columns, a menu, a single line.
std::vector<OcrItem> busy_screen() {
    // Ids rise by one per line, so busy[0] to busy[23] are the twelve paragraph pairs, column by
    // column and row by row, followed by four menu lines and the final line at index 28.
    std::vector<OcrItem> items;
    int id = 1;
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 4; ++row) {
            // Each column starts 600 pixels right of the last, each row 110 pixels lower, and the
            // gap between a pair's lines grows by 12 per row, from 20 to 56.
            for (const auto& it : paragraph_pair(id, 60 + 600 * column, 120 + 110 * row, 20 + 12 * row, 420 - 40 * column)) {
                items.push_back(it);
                ++id;
            }
        }
    }
    for (const auto& it : menu(id)) items.push_back(it), ++id;
    items.push_back(item(id++, "Continue", 900, 1000, 1020, 1024));
    return items;
}

struct ParallelCase {
    const char* name;
    std::vector<OcrItem> items;
    // The configuration each solve starts from, written through config_with.
    GroupingCandidate settings;
    MergeGroups merges;
    SeparateGroups separates;
};

TEST(ParameterSolverConcurrentTest, ParallelSearchChoosesWhatTheSequentialSearchChooses) {
    const GapScreen gap;
    const MenuScreen m;
    const auto busy = busy_screen();
    const std::vector<ParallelCase> cases{
        {"gap merge", gap.items, {90, 58, 1.8, 25}, gap.merges, {}},
        {"equal candidates", m.items, {25, 15, 0.6, 12}, {}, m.separates},
        {"floors", m.items, {10, 4, 0.2, 5}, {}, m.separates},
        {"contradiction", gap.items, {90, 58, 1.8, 25}, gap.merges, {lines(gap.merges[0])}},
        {"busy screen", busy, {70, 30, 1.0, 20}, {{sig(busy[1]), sig(busy[2])}, {sig(busy[9]), sig(busy[10])}},
         {lines({sig(busy[0]), sig(busy[8])}), SeparateGroup{{{sig(busy[12]), sig(busy[13])}, {sig(busy[14])}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingGrouping sequential_grouping, parallel_grouping;
        // Solvers built with 1 and with 4 as second argument; the second must match the first in
        // patch, ratio, message and call count, so concurrency neither changes which equal
        // candidate wins nor adds or drops grouping calls.
        GridSearchParameterSolver sequential(sequential_grouping, 1), parallel(parallel_grouping, 4);
        const auto expected = sequential.solve(c.items, kHeight, kWidth, *config_with(c.settings), c.merges, c.separates);
        const auto got = parallel.solve(c.items, kHeight, kWidth, *config_with(c.settings), c.merges, c.separates);
        EXPECT_EQ(got.patch, expected.patch);
        EXPECT_EQ(got.satisfaction_ratio, expected.satisfaction_ratio);
        EXPECT_EQ(got.message, expected.message);
        EXPECT_EQ(parallel_grouping.call_count(), sequential_grouping.call_count());
    }
}

TEST(ParameterSolverConcurrentTest, GroupingFailureReachesTheCallerAndIsNotCached) {
    const GapScreen s;
    RecordingGrouping grouping;
    // Call 700 falls inside the 1470-call grid, so the failure arrives while candidates are still
    // being evaluated.
    grouping.fail_at_call = 700;
    GridSearchParameterSolver solver(grouping, 4);
    EXPECT_THROW(solver.solve(s.items, kHeight, kWidth, Config(DEFAULTS()), s.merges, {}), std::runtime_error);

    // With the failure switched off the same constraints are searched again and give the gap-merge
    // answer, so nothing from the failed run was stored in the cache.
    grouping.fail_at_call = 0;
    const auto result = solver.solve(s.items, kHeight, kWidth, Config(DEFAULTS()), s.merges, {});
    EXPECT_EQ(result.satisfaction_ratio, 1.0);
    EXPECT_EQ(result.patch, (GroupingCandidate{90, 70, 1.8, 25}.to_json()));
}

}  // namespace
}  // namespace qvo
