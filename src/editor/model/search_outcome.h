#pragma once
// What the grouping editor does with a parameter search's answer: apply a full solution,
// ask before applying a near one, or warn and take the edit back. The texts are Korean in
// every interface language.

#include <string>

#include "editor/model/solver_result.h"

namespace qvo {

struct SearchOutcome {
    enum class Action { apply, ask, warn };
    Action action = Action::apply;
    std::string title;  // empty for apply
    std::string text;   // empty for apply
};

// apply at a ratio of exactly 1.0, ask from 0.9, warn below; the percentage shown is the
// ratio times 100 truncated, negative when separations were violated several times.
SearchOutcome decide_search_outcome(const SolverResult& result);

// A search that stopped on an error: the user is warned with its text, and the edit is
// taken back as for a search without a solution.
SearchOutcome search_failure_outcome(const std::string& error);

}  // namespace qvo
