#pragma once
// What the grammar pass decided, kept as a history of reason records and written after every
// pass to "last_layout_analysis.json" for whoever tunes the rules.

#include <filesystem>
#include <string>
#include <vector>

#include "grammar/grammar_rule.h"

namespace qvo {

struct GrammarReason {
    std::string rule;
    std::string action;
    std::string reason;
    std::vector<int> item_ids;
    std::vector<std::string> texts;
};

using GrammarHistory = std::vector<GrammarReason>;

inline constexpr const char* DEBUG_DUMP_FILE = "last_layout_analysis.json";

void record_grammar_reason(GrammarHistory& history, const ItemGroup& group, const std::string& rule_name,
                           const std::string& action, const std::string& reason);

// "debug_dumps/ui_layout" in the data folder.
std::filesystem::path default_debug_dump_dir();

// The dump's JSON text, two-space indented, non-ASCII as is.
std::string debug_dump_json(const GrammarHistory& history, const ItemGroups& final_groups);

// Replaces the dump in `dump_dir` (created when missing) in one step, so concurrent passes
// never leave a mixed file: the last writer's dump stands. Failures are logged, never thrown.
void write_debug_dumps(const GrammarHistory& history, const ItemGroups& final_groups,
                       const std::filesystem::path& dump_dir);
void write_debug_dumps(const GrammarHistory& history, const ItemGroups& final_groups);

}  // namespace qvo
