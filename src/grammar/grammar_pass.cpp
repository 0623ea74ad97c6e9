/*
 * Runs a group list through every enabled grammar rule in priority order, each rule working on the
 * output of the one before. Whole-list rules rewrite the full list in one call; the others see
 * each group on its own, and only their splits and KEEP decisions go into the history that is
 * dumped together with the final groups.
 */
#include "grammar/grammar_pass.h"

#include "core/paths.h"
#include "grammar/rule_loader.h"

namespace qvo {

namespace {

ItemGroups apply_per_group(GrammarRule& rule, const ItemGroups& groups, GrammarHistory& history) {
    ItemGroups out;
    out.reserve(groups.size());
    for (const auto& group : groups) {
        ItemGroups result = rule.apply(group);
        // A rule that leaves a group alone without a KEEP decision leaves no trace in the history.
        if (result.size() > 1 || rule.last_action == "KEEP") {
            record_grammar_reason(history, group, rule.name, rule.last_action, rule.last_reason);
        }
        for (auto& g : result) out.push_back(std::move(g));
    }
    return out;
}

}  // namespace

GrammarPassPaths default_grammar_pass_paths() { return {profiles_dir(), default_debug_dump_dir()}; }

ItemGroups apply_grammar_pass(const ItemGroups& groups, int image_height, int image_width,
                              const GrammarPassPaths& paths) {
    ItemGroups current = groups;
    GrammarHistory history;
    for (const auto& rule : load_and_sort_grammar_rules(image_height, image_width, paths.profiles_dir)) {
        if (auto* whole_list = dynamic_cast<WholeListRule*>(rule.get())) {
            current = whole_list->apply_all(current);
        } else {
            current = apply_per_group(*rule, current, history);
        }
    }
    write_debug_dumps(history, current, paths.dump_dir);
    return current;
}

GrammarPassHook make_grammar_pass_hook(GrammarPassPaths paths) {
    return [paths = std::move(paths)](const ItemGroups& groups, int image_height, int image_width) {
        return apply_grammar_pass(groups, image_height, image_width, paths);
    };
}

GrammarPassHook make_grammar_pass_hook() { return make_grammar_pass_hook(default_grammar_pass_paths()); }

}  // namespace qvo
