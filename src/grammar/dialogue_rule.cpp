/*
 * Detects a short speaker line at the top of a group and decides from the vertical gap below it
 * whether the name stays with its speech. is_speaker_line judges the topmost item's text;
 * _apply_rule measures the gap to the second item and either keeps the group, unlocked, or splits
 * off the name with every item locked.
 */
#include "grammar/dialogue_rule.h"

#include "core/unicode_text.h"

namespace qvo {

DialogueRule::DialogueRule(std::string rule_name, Json rule_config)
    : GrammarRule(std::move(rule_name), std::move(rule_config)),
      name_max_len_(number_param("name_max_len", 15)),
      name_indicators_(strings_param("name_indicators", {":", "【", "】", "[", "]"})),
      max_name_gap_(number_param("max_name_gap", 40)) {}

bool DialogueRule::is_speaker_line(const std::string& text) const {
    const bool marked = (text.starts_with("【") && text.ends_with("】")) || (text.starts_with('[') && text.ends_with(']')) ||
                        text.ends_with(':');
    bool indicated = marked;
    for (const auto& indicator : name_indicators_) {
        indicated = indicated || text.find(indicator) != std::string::npos;
    }
    return indicated && char_count(text) <= name_max_len_;
}

ItemGroups DialogueRule::_apply_rule(const ItemGroup& group) {
    if (group.size() < 2) return {group};
    ItemGroup sorted = in_vertical_order(group);
    if (!is_speaker_line(trimmed(sorted.front().text))) return {group};

    // Pixels between the name's bottom and the next line's top; e.g. y2 100 and y1 150 give 50,
    // above the default 40, so the name is split off.
    const int gap = sorted[1].y1 - sorted[0].y2;
    if (gap <= max_name_gap_) {
        // Kept whole but not locked: a later rule may still find more structure in it.
        decide("KEEP", "dialogue_pattern_detected");
        return {group};
    }
    decide("SPLIT", "dialogue_name_large_gap");
    for (auto& item : sorted) lock(item, "SPLIT");
    ItemGroup speaker{sorted.front()};
    ItemGroup speech(sorted.begin() + 1, sorted.end());
    return {std::move(speaker), std::move(speech)};
}

}  // namespace qvo
