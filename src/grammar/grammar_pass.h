#pragma once
// The grammar pass as the grouping calls it: load the rules, run every group through them,
// write the debug dump, return the refined groups.

#include <filesystem>

#include "grammar/debug_dump.h"
#include "ocr/grouping.h"

namespace qvo {

struct GrammarPassPaths {
    std::filesystem::path profiles_dir;  // where "grammar_rules_config.json" is looked for first
    std::filesystem::path dump_dir;      // where the debug dump goes
};

// The data folder's "profiles" and "debug_dumps/ui_layout".
GrammarPassPaths default_grammar_pass_paths();

// Works on its own copy of the groups. A failing rule or a wrongly typed rule record throws,
// so that the caller keeps the groups from before the pass.
ItemGroups apply_grammar_pass(const ItemGroups& groups, int image_height, int image_width,
                              const GrammarPassPaths& paths);

// The hook to install with OcrEngine::set_grammar_pass.
GrammarPassHook make_grammar_pass_hook(GrammarPassPaths paths);
GrammarPassHook make_grammar_pass_hook();

}  // namespace qvo
