#pragma once
// Builds the grammar rules for one pass from "grammar_rules_config.json" and the built-in
// records. The file is read afresh on every pass so that edits apply to the next grouping.

#include <filesystem>
#include <memory>
#include <vector>

#include "core/config.h"
#include "core/paths.h"
#include "grammar/grammar_rule.h"

namespace qvo {

// The built-in record of every rule, keyed by rule name, in creation order.
const Json& default_grammar_rules_config();

// The rule file in `profiles_folder`, else in "profiles" under the working directory; empty
// when neither exists.
std::filesystem::path find_grammar_rules_file(const std::filesystem::path& profiles_folder);

// The enabled rules, highest priority first (equal priorities in creation order). A file that
// cannot be read or parsed is logged and counts as absent; a rule record with members of the
// wrong type throws.
std::vector<std::unique_ptr<GrammarRule>> load_and_sort_grammar_rules(int image_height, int image_width,
                                                                      const std::filesystem::path& profiles_folder);
std::vector<std::unique_ptr<GrammarRule>> load_and_sort_grammar_rules(int image_height = 1080, int image_width = 1920);

}  // namespace qvo
