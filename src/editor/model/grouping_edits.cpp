/*
 * Keeps the user's merge, separate and locked lists behind one mutex and records a snapshot before
 * each edit. An edit runs push_action_history, then the change under the lock, then notify_change
 * after the lock is released. Undo and redo move whole snapshots between the two stacks, and
 * restoring one also writes the seven grouping parameters back into the configuration. The free
 * functions turn a selection into a count of blocks, and that count into the context menu's
 * enabled entries.
 */
#include "editor/model/grouping_edits.h"

#include <algorithm>
#include <utility>

#include "editor/model/block_signatures.h"

namespace qvo {

namespace {

bool holds_any(const std::vector<std::string>& group, const std::set<std::string>& signatures) {
    return std::any_of(group.begin(), group.end(), [&](const std::string& s) { return signatures.count(s) > 0; });
}

std::size_t erase_groups_holding(MergeGroups& groups, const std::set<std::string>& signatures) {
    return std::erase_if(groups, [&](const std::vector<std::string>& group) { return holds_any(group, signatures); });
}

std::size_t erase_groups_holding(SeparateGroups& groups, const std::set<std::string>& signatures) {
    return std::erase_if(groups, [&](const SeparateGroup& group) { return holds_any(group.signatures(), signatures); });
}

}  // namespace

const Json& grouping_parameter_fallbacks() {
    // Built once on first use; its keys decide which parameters a snapshot stores and restores.
    static const Json keys = {
        {"group_max_x_diff", 90},       {"group_max_y_gap", 58},       {"group_y_gap_ratio", 1.8},
        {"center_diff_tolerance", 25},  {"min_words_for_paragraph", 2}, {"long_text_relax_x_diff", 190},
        {"same_line_max_x_gap", 30},
    };
    return keys;
}

Json grouping_parameters(const Config& config) {
    Json parameters = Json::object();
    // The result holds exactly the fallback table's keys, each taking the configured value when
    // one is present.
    for (const auto& [key, fallback] : grouping_parameter_fallbacks().items()) parameters[key] = config.get(key, fallback);
    return parameters;
}

GroupingEdits::GroupingEdits(Config& config) : config_(config) {}

MergeGroups GroupingEdits::user_merges() const {
    std::lock_guard lock(mutex_);
    return user_merges_;
}

SeparateGroups GroupingEdits::user_separates() const {
    std::lock_guard lock(mutex_);
    return user_separates_;
}

MergeGroups GroupingEdits::locked_groups() const {
    std::lock_guard lock(mutex_);
    return locked_groups_;
}

void GroupingEdits::replace_constraints(MergeGroups merges, SeparateGroups separates, MergeGroups locked) {
    {
        std::lock_guard lock(mutex_);
        user_merges_ = std::move(merges);
        user_separates_ = std::move(separates);
        locked_groups_ = std::move(locked);
    }
    // Notified after the lock is released, so a callback that calls one of the readers does not
    // block on a mutex this thread still holds.
    notify_change();
}

template <class List, class Group>
void GroupingEdits::append_group(List& list, Group group) {
    // The snapshot is taken before locking, because current_state locks the same non-recursive
    // mutex itself.
    push_action_history();
    {
        std::lock_guard lock(mutex_);
        list.push_back(std::move(group));
    }
    notify_change();
}

bool GroupingEdits::merge(const std::set<std::string>& selected) {
    // The set hands its signatures over sorted, so the stored group keeps sorted order rather than
    // the order in which they were picked.
    return merge_in_order({selected.begin(), selected.end()});
}

bool GroupingEdits::merge_in_order(std::vector<std::string> signatures) {
    // Fewer than two signatures returns before any snapshot, so a refused merge leaves the history
    // untouched.
    if (signatures.size() < 2) return false;
    append_group(user_merges_, std::move(signatures));
    return true;
}

bool GroupingEdits::separate(SeparateGroup group) {
    // Empty parts are removed before counting: parts {a}, {}, {b} leave two parts, and the group
    // is kept.
    std::erase_if(group.parts, [](const std::vector<std::string>& part) { return part.empty(); });
    if (group.parts.size() < 2) return false;
    append_group(user_separates_, std::move(group));
    return true;
}

GroupingEdits::UnmergeOutcome GroupingEdits::unmerge(const std::set<std::string>& selected) {
    if (selected.empty()) return UnmergeOutcome::rejected;
    push_action_history();
    std::size_t removed = 0;
    {
        std::lock_guard lock(mutex_);
        // Counts the groups removed from both lists together; any group in either list that holds
        // a selected signature goes.
        removed = erase_groups_holding(user_merges_, selected) + erase_groups_holding(user_separates_, selected);
    }
    if (removed == 0) return UnmergeOutcome::nothing_removed;
    notify_change();
    return UnmergeOutcome::removed;
}

void GroupingEdits::push_action_history() {
    undo_stack_.push_back(current_state());
    // A new edit starts a fresh branch, so any steps that could have been redone before it are
    // discarded.
    redo_stack_.clear();
}

bool GroupingEdits::undo() {
    if (undo_stack_.empty()) return false;
    // The present state goes onto the redo stack only after the empty check, so an undo with
    // nothing to undo leaves redo untouched.
    redo_stack_.push_back(current_state());
    return undo_silent();
}

bool GroupingEdits::redo() {
    if (redo_stack_.empty()) return false;
    undo_stack_.push_back(current_state());
    GroupingSnapshot snapshot = std::move(redo_stack_.back());
    redo_stack_.pop_back();
    restore(snapshot);
    return true;
}

bool GroupingEdits::undo_silent() {
    if (undo_stack_.empty()) return false;
    GroupingSnapshot snapshot = std::move(undo_stack_.back());
    undo_stack_.pop_back();
    restore(snapshot);
    return true;
}

GroupingSnapshot GroupingEdits::current_state() const {
    GroupingSnapshot snapshot;
    {
        std::lock_guard lock(mutex_);
        snapshot.user_merges = user_merges_;
        snapshot.user_separates = user_separates_;
        snapshot.locked_groups = locked_groups_;
    }
    snapshot.parameters = grouping_parameters(config_);
    return snapshot;
}

void GroupingEdits::restore(const GroupingSnapshot& snapshot) {
    {
        std::lock_guard lock(mutex_);
        user_merges_ = snapshot.user_merges;
        user_separates_ = snapshot.user_separates;
        locked_groups_ = snapshot.locked_groups;
    }
    for (const auto& [key, value] : snapshot.parameters.items()) config_.set(key, value);
    notify_change();
}

void GroupingEdits::notify_change() const {
    if (on_change_) on_change_();
}

int count_selected_blocks(const std::vector<TranslationBlock>& blocks, const std::set<std::string>& selected) {
    return static_cast<int>(std::count_if(blocks.begin(), blocks.end(),
                                          [&](const TranslationBlock& block) { return has_selected_item(block, selected); }));
}

GroupingMenuState grouping_menu_state(int selected_blocks) {
    // With one selected block only unmerge and show_reason are enabled. From two blocks up, merge,
    // keep_separate and unmerge are enabled and show_reason is not.
    return {.merge = selected_blocks >= 2,
            .keep_separate = selected_blocks >= 2,
            .unmerge = selected_blocks >= 1,
            .show_reason = selected_blocks == 1};
}

}  // namespace qvo
