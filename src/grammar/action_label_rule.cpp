/*
 * Splits the bottom item off a group when it reads as an action label, returning the other items
 * first and the label as a group of its own; for example, "Are you sure?" above "cancel" becomes
 * two groups, both locked as SPLIT.
 */
#include "grammar/action_label_rule.h"

#include <algorithm>

#include "core/unicode_text.h"

namespace qvo {

ActionLabelRule::ActionLabelRule(std::string rule_name, Json rule_config)
    : GrammarRule(std::move(rule_name), std::move(rule_config)), max_words_(number_param("max_words", 2)) {
    // Without a label list in its record the rule has nothing to recognise.
    for (const auto& label : strings_param("action_labels", {})) action_labels_.push_back(QString::fromStdString(label));
}

ItemGroups ActionLabelRule::_apply_rule(const ItemGroup& group) {
    if (group.size() < 2) return {group};
    ItemGroup sorted = in_vertical_order(group);
    // The bottom item's text, trimmed and lower-cased, must have at most max_words words (2 by
    // default) and equal a list entry exactly.
    const std::string label = to_lower(trimmed(sorted.back().text));
    if (word_count(label) > max_words_ ||
        std::find(action_labels_.begin(), action_labels_.end(), to_qstring(label)) == action_labels_.end()) {
        return {group};
    }
    decide("SPLIT", "action_label_isolated");
    for (auto& item : sorted) lock(item, "SPLIT");
    ItemGroup label_item{sorted.back()};
    sorted.pop_back();
    return {std::move(sorted), std::move(label_item)};
}

}  // namespace qvo
