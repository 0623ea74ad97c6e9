#pragma once
// What one parameter search answers: the settings to write and how far they satisfy the
// user's manual merges and separations.

#include <string>

#include "core/config.h"

namespace qvo {

struct SolverResult {
    // "group_max_x_diff", "group_max_y_gap", "center_diff_tolerance" as whole numbers and
    // "group_y_gap_ratio" as a real; an empty object when there was nothing to solve.
    Json patch = Json::object();
    // (constraints - violations) / constraints: 1.0 is a full solution, and a separate group
    // violated in several blocks can push it below zero.
    double satisfaction_ratio = 1.0;
    // Empty unless some constraint stays violated.
    std::string message;
};

}  // namespace qvo
