#pragma once
// Keep Separate corrections. The command keeps the selected blocks apart, not every line: a
// group records each selected block as a part (the signatures of its selected lines), and
// only lines of two different parts in one block break it. Lines of one part may stay
// together, so two whole paragraphs can be kept apart without splitting either.
//
// A group of single lines (one per part) means what the older flat lists meant, and those
// lists still load as such: `of_lines`.

#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "records/records.h"

namespace qvo {

struct SeparateGroup {
    std::vector<std::vector<std::string>> parts;

    // Every line a part of its own: no two of them may share a block.
    static SeparateGroup of_lines(const std::vector<std::string>& signatures);
    // All signatures, part after part.
    std::vector<std::string> signatures() const;
    bool operator==(const SeparateGroup&) const = default;
};

using SeparateGroups = std::vector<SeparateGroup>;

// The part each signature belongs to; a signature named by several parts belongs to the
// first, so it never conflicts with itself.
std::unordered_map<std::string, std::size_t> part_of_each_signature(const SeparateGroup& group);

// Whether some group puts the two lines into different parts.
bool kept_apart(const SeparateGroups& groups, const std::string& a, const std::string& b);

// The group Keep Separate records for a selection: per block, in block order, its selected
// lines; a selected signature no block holds stays a part of its own. Parts without a line
// are left out.
SeparateGroup separate_group_of_selection(const std::vector<TranslationBlock>& blocks,
                                          const std::set<std::string>& selected);

}  // namespace qvo
