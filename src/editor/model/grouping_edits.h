#pragma once
// The user's manual grouping constraints and their undo/redo history. Constraints name line
// items by box signature, so they survive every recomputation of the grouping.
//
// Threads: everything here runs on the GUI thread except the readers of the three lists;
// the translation cycle calls `user_merges()` from its own thread while an edit, undo or
// profile load may replace the lists, so the lists sit behind one lock and the readers
// return copies. The history stacks are GUI-thread only.
//
// Restoring a snapshot (undo, redo, silent undo) writes the seven grouping parameters into
// the configuration with `Config::set` and stops there: the caller saves the configuration,
// moves the sliders to the new values and redraws the preview.

#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/config.h"
#include "editor/model/separate_groups.h"
#include "records/records.h"

namespace qvo {

// The state one undo step brings back: copies of the three lists and the seven grouping
// parameters (key -> value, as the configuration held them).
struct GroupingSnapshot {
    MergeGroups user_merges;
    SeparateGroups user_separates;
    MergeGroups locked_groups;
    Json parameters = Json::object();
};

// The grouping parameters an edit's parameter search may change (and a structure profile
// keeps), each with the value used when the configuration lacks it.
const Json& grouping_parameter_fallbacks();

// Those parameters as the configuration holds them.
Json grouping_parameters(const Config& config);

class GroupingEdits {
public:
    enum class UnmergeOutcome { rejected, nothing_removed, removed };

    explicit GroupingEdits(Config& config);

    GroupingEdits(const GroupingEdits&) = delete;
    GroupingEdits& operator=(const GroupingEdits&) = delete;

    MergeGroups user_merges() const;
    SeparateGroups user_separates() const;
    MergeGroups locked_groups() const;

    // Structure profiles bring lists back wholesale; that is not an edit, so no snapshot.
    void replace_constraints(MergeGroups merges, SeparateGroups separates, MergeGroups locked);

    // Needs at least two signatures; otherwise nothing changes and it returns false.
    bool merge(const std::set<std::string>& selected);
    // Needs at least two parts holding a line (one part alone keeps nothing apart); empty
    // parts are dropped.
    bool separate(SeparateGroup group);
    // A merge group whose signatures keep the order they were named in (the overlay's rubber
    // band names them box by box, line by line).
    bool merge_in_order(std::vector<std::string> signatures);
    // Drops every merge and separate group holding a selected signature. The snapshot is
    // taken even when nothing matches, so one undo always answers one unmerge.
    UnmergeOutcome unmerge(const std::set<std::string>& selected);

    void push_action_history();
    bool undo();
    bool redo();
    // Takes the last edit back without keeping it for redo (a refused parameter search).
    bool undo_silent();
    bool can_undo() const { return !undo_stack_.empty(); }
    bool can_redo() const { return !redo_stack_.empty(); }

    // Called on the editing thread after any change of the lists.
    void set_change_callback(std::function<void()> callback) { on_change_ = std::move(callback); }

private:
    GroupingSnapshot current_state() const;
    void restore(const GroupingSnapshot& snapshot);
    // Records a snapshot, then appends under the lock.
    template <class List, class Group>
    void append_group(List& list, Group group);
    void notify_change() const;

    Config& config_;
    mutable std::mutex mutex_;
    MergeGroups user_merges_;
    SeparateGroups user_separates_;
    MergeGroups locked_groups_;
    std::vector<GroupingSnapshot> undo_stack_;
    std::vector<GroupingSnapshot> redo_stack_;
    std::function<void()> on_change_;
};

// How many blocks have at least one line item whose box signature is selected.
int count_selected_blocks(const std::vector<TranslationBlock>& blocks, const std::set<std::string>& selected);

// Which entries of the preview's context menu are enabled; saving a profile and clearing
// the selection always are.
struct GroupingMenuState {
    bool merge = false;
    bool keep_separate = false;
    bool unmerge = false;
    bool show_reason = false;
    bool operator==(const GroupingMenuState&) const = default;
};

GroupingMenuState grouping_menu_state(int selected_blocks);

}  // namespace qvo
