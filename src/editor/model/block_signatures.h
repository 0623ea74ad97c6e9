#pragma once
// A block as the manual edits see it: the box signatures of its line items. The preview's
// colours, the menu, the explanation and the selection all ask the same questions of it.

#include <set>
#include <string>

#include "editor/model/separate_groups.h"
#include "records/records.h"

namespace qvo {

std::set<std::string> block_signatures(const TranslationBlock& block);

bool has_selected_item(const TranslationBlock& block, const std::set<std::string>& selected);

// A merge group marks a block when it holds at least two of the block's signatures; a
// separate group when any of its parts holds any one of them.
bool merged_by_user(const std::set<std::string>& signatures, const MergeGroups& merges);
bool separated_by_user(const std::set<std::string>& signatures, const SeparateGroups& separates);

}  // namespace qvo
