/*
 * For each group after the first, merges a single short, unlocked item into the group before it
 * when that item sits just below the group's last item, lines up with it, and the text above reads
 * as an unfinished sentence. Every other group passes through unchanged.
 */
#include "grammar/description_tail_rule.h"

#include <cmath>

#include "core/unicode_text.h"
#include "grammar/rule_text.h"

namespace qvo {

DescriptionTailRule::DescriptionTailRule(std::string rule_name, Json rule_config)
    : WholeListRule(std::move(rule_name), std::move(rule_config)),
      max_tail_words_(number_param("max_tail_words", 3)),
      max_tail_gap_(number_param("max_tail_gap", 20)),
      max_tail_align_(number_param("max_tail_align", 15)) {}

bool DescriptionTailRule::is_tail_candidate(const ItemGroup& group) const {
    return group.size() == 1 && word_count(group.front().text) <= max_tail_words_ &&
           !is_locked(group.front());
}

bool DescriptionTailRule::continues(const OcrItem& reference, const OcrItem& candidate) const {
    // For example, a reference bottom of 100 and a candidate top of 112 give a gap of 12, within
    // the default 20; overlapping lines give a negative gap and fail.
    const int gap = candidate.y1 - reference.y2;
    if (gap < 0 || gap > max_tail_gap_) return false;
    const double left_diff = std::abs(candidate.x1 - reference.x1);
    const double centre_diff = std::abs(candidate.cx() - reference.cx());
    // Either the left edges or the centres must agree within max_tail_align.
    if (left_diff > max_tail_align_ && centre_diff > max_tail_align_) return false;

    // The sentence above must still be running: not a heading, not finished.
    const std::string ref = trimmed(reference.text);
    const std::string cand = trimmed(candidate.text);
    if (word_count(ref) <= 2 || is_all_capitals(ref) || is_all_capitals(cand)) return false;
    if (!ref.empty() && std::string_view(".?!\"'").find(ref.back()) != std::string_view::npos) return false;
    return starts_with_lower_or_digit(cand) || ends_with_lower(ref);
}

ItemGroups DescriptionTailRule::apply_all(const ItemGroups& groups) {
    if (!enabled || groups.empty()) return groups;
    ItemGroups out{groups.front()};
    for (std::size_t i = 1; i < groups.size(); ++i) {
        const ItemGroup& group = groups[i];
        // The reference is the last item of the previous output group, which after a merge is the
        // tail just added.
        if (!out.back().empty() && is_tail_candidate(group) && continues(out.back().back(), group.front())) {
            OcrItem tail = group.front();
            // The merged tail carries this rule's MERGE lock and is marked resolved.
            tail._grammar_lock = GrammarLock{name, "MERGE", "description_tail_merged"};
            tail._grammar_resolved = true;
            out.back().push_back(std::move(tail));
        } else {
            out.push_back(group);
        }
    }
    return out;
}

}  // namespace qvo
