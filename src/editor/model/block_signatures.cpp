/*
 * Reduces a translation block to the set of box signatures of its line items, then answers from
 * that set whether the block holds a selected item, was merged by a user merge group or is touched
 * by a separate group. Callers can build the set once and ask several questions of it.
 */
#include "editor/model/block_signatures.h"

#include <algorithm>

#include "ocr/box_signature.h"

namespace qvo {

namespace {

// Counts, per group, the group's entries found in the signature set; an entry repeated inside a
// group counts each time. Returns true as soon as one group reaches at_least.
bool some_group_shares(const MergeGroups& groups, const std::set<std::string>& signatures, long at_least) {
    return std::any_of(groups.begin(), groups.end(), [&](const std::vector<std::string>& group) {
        return std::count_if(group.begin(), group.end(), [&](const std::string& s) { return signatures.count(s) > 0; }) >=
               at_least;
    });
}

}  // namespace

std::set<std::string> block_signatures(const TranslationBlock& block) {
    std::set<std::string> signatures;
    for (const OcrItem& item : block.items) signatures.insert(get_box_signature(item));
    return signatures;
}

bool has_selected_item(const TranslationBlock& block, const std::set<std::string>& selected) {
    if (selected.empty()) return false;
    return std::any_of(block.items.begin(), block.items.end(),
                       [&](const OcrItem& item) { return selected.count(get_box_signature(item)) > 0; });
}

bool merged_by_user(const std::set<std::string>& signatures, const MergeGroups& merges) {
    return some_group_shares(merges, signatures, 2);
}

bool separated_by_user(const std::set<std::string>& signatures, const SeparateGroups& separates) {
    return std::any_of(separates.begin(), separates.end(), [&](const SeparateGroup& group) {
        const auto named = group.signatures();
        return std::any_of(named.begin(), named.end(), [&](const std::string& s) { return signatures.count(s) > 0; });
    });
}

}  // namespace qvo
