/*
 * Builds and queries separate groups, each a list of parts whose lines must not share a block.
 * Groups come either from single lines or from the current selection, split along the blocks that
 * hold it. kept_apart answers per pair across all groups.
 */
#include "editor/model/separate_groups.h"

#include <algorithm>

#include "ocr/box_signature.h"

namespace qvo {

// Each signature becomes its own one-line part, so every pair is kept apart.
SeparateGroup SeparateGroup::of_lines(const std::vector<std::string>& signatures) {
    SeparateGroup group;
    for (const auto& signature : signatures) group.parts.push_back({signature});
    return group;
}

std::vector<std::string> SeparateGroup::signatures() const {
    std::vector<std::string> out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// emplace keeps the first part for a signature listed twice.
std::unordered_map<std::string, std::size_t> part_of_each_signature(const SeparateGroup& group) {
    std::unordered_map<std::string, std::size_t> part_of;
    for (std::size_t i = 0; i < group.parts.size(); ++i) {
        for (const auto& signature : group.parts[i]) part_of.emplace(signature, i);
    }
    return part_of;
}

// A pair counts only when some group holds both signatures in different parts. Being in the same
// part, or missing from the group, does not. The map is rebuilt for each group on every call.
bool kept_apart(const SeparateGroups& groups, const std::string& a, const std::string& b) {
    return std::any_of(groups.begin(), groups.end(), [&](const SeparateGroup& group) {
        const auto part_of = part_of_each_signature(group);
        const auto pa = part_of.find(a), pb = part_of.find(b);
        return pa != part_of.end() && pb != part_of.end() && pa->second != pb->second;
    });
}

// Parts follow block order and item order. A signature that shows up in several blocks goes only
// to the first. Selected signatures found in no block are added last, one part each, in set order.
SeparateGroup separate_group_of_selection(const std::vector<TranslationBlock>& blocks,
                                          const std::set<std::string>& selected) {
    SeparateGroup group;
    std::set<std::string> placed;
    for (const auto& block : blocks) {
        std::vector<std::string> part;
        for (const auto& item : block.items) {
            const std::string signature = get_box_signature(item);
            if (selected.count(signature) && placed.insert(signature).second) part.push_back(signature);
        }
        if (!part.empty()) group.parts.push_back(std::move(part));
    }
    for (const auto& signature : selected) {
        if (!placed.count(signature)) group.parts.push_back({signature});
    }
    return group;
}

}  // namespace qvo
