#pragma once
// Finds values of the four merge-score settings under which the automatic grouping, on the
// preview's OCR items, reproduces the user's manual merges and separations by itself, so the
// settings serve every later frame of the same game. An exhaustive grid of 1470 candidates,
// then steepest-ascent refinement of the best one; among candidates that satisfy every
// constraint the score prefers the one that merges least and stays nearest the current
// settings. Answers are cached by constraint set for as long as the solver lives. A separate
// group counts one violation per block that holds lines of two of its parts; a part that ends
// up split costs score, not a violation, so the blocks kept apart stay whole where they can.
//
// Threads: `solve` is called from one thread at a time. It evaluates candidates on a small
// pool of its own threads, so the grouping stage it is given must allow concurrent
// `make_blocks` calls (OcrEngine does). The candidates are reduced in grid order after the
// parallel evaluation, so the answer equals a sequential search's. An exception from the
// grouping stops the search and reaches the caller of `solve`.

#include <string>
#include <vector>

#include "core/config.h"
#include "editor/model/constraint_cache.h"
#include "editor/model/separate_groups.h"
#include "editor/model/solver_result.h"
#include "records/records.h"
#include "records/stages.h"

namespace qvo {

class BaseParameterSolver {
public:
    virtual ~BaseParameterSolver() = default;
    virtual SolverResult solve(const std::vector<OcrItem>& items, int image_height, int image_width,
                               const Config& current, const MergeGroups& merges, const SeparateGroups& separates) = 0;
};

// One point of the search.
struct GroupingCandidate {
    int group_max_x_diff = 90;
    int group_max_y_gap = 58;
    double group_y_gap_ratio = 1.8;
    int center_diff_tolerance = 25;

    bool operator==(const GroupingCandidate&) const = default;
    Json to_json() const;
};

// The grid in the order it is tried; the x difference varies slowest.
const std::vector<GroupingCandidate>& parameter_grid();

class GridSearchParameterSolver final : public BaseParameterSolver {
public:
    // `threads` 0 takes the machine's hardware concurrency; 1 evaluates on the calling thread.
    explicit GridSearchParameterSolver(GroupingStage& grouping, unsigned threads = 0);

    SolverResult solve(const std::vector<OcrItem>& items, int image_height, int image_width, const Config& current,
                       const MergeGroups& merges, const SeparateGroups& separates) override;

private:
    GroupingStage& grouping_;
    unsigned threads_;
    ConstraintCacheManager cache_;
};

}  // namespace qvo
