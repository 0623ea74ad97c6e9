/*
 * Splits a group into one locked group per line when every line is short and each gap to the line
 * above lies between -10 and max_vertical_gap.
 */
#include "grammar/vertical_menu_rule.h"

#include "core/unicode_text.h"

namespace qvo {

VerticalMenuRule::VerticalMenuRule(std::string rule_name, Json rule_config)
    : GrammarRule(std::move(rule_name), std::move(rule_config)),
      item_max_words_(number_param("item_max_words", 3)),
      max_vertical_gap_(number_param("max_vertical_gap", 45)) {}

ItemGroups VerticalMenuRule::_apply_rule(const ItemGroup& group) {
    if (group.size() < 2) return {group};
    ItemGroup sorted = in_vertical_order(group);
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        if (word_count(sorted[i].text) > item_max_words_) return {group};
        if (i == 0) continue;
        const int gap = sorted[i].y1 - sorted[i - 1].y2;
        // E.g. gaps of 12 and 30 pass; an overlap of 15 (gap -15) or a gap of 50 keeps the group
        // whole.
        if (gap > max_vertical_gap_ || gap < -10) return {group};
    }
    decide("SPLIT", "vertical_menu_detected");
    ItemGroups out;
    for (auto& item : sorted) {
        lock(item, "SPLIT");
        out.push_back({std::move(item)});
    }
    return out;
}

}  // namespace qvo
