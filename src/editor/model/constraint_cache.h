#pragma once
// Search results by constraint set, for as long as the solver lives. The key ignores the
// items, the frame size and the settings on purpose: undoing an edit and making it again
// answers at once even when the sliders or the frame changed in between.

#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "editor/model/separate_groups.h"
#include "editor/model/solver_result.h"
#include "records/records.h"

namespace qvo {

class ConstraintCacheManager {
public:
    // 32 lowercase hex digits of the MD5 of "merges:<groups>|seps:<groups>". A merge group is
    // "[" + its signatures sorted and joined by "|" + "]"; a separate group the same with its
    // parts, each part's signatures sorted and joined by "|", the parts sorted and joined by
    // "/"; the groups sorted and joined by ",". Neither the order of the groups nor of what
    // lies inside one changes the key; the brackets keep an empty group from vanishing.
    static std::string get_cache_key(const MergeGroups& merges, const SeparateGroups& separates);

    std::optional<SolverResult> lookup(const std::string& key) const;
    void store(const std::string& key, const SolverResult& result);

private:
    mutable std::mutex mutex_;
    std::unordered_map<std::string, SolverResult> results_;
};

}  // namespace qvo
