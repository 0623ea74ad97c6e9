/*
 * Holds the shared machinery of grammar rules: typed reading of a rule's JSON record, the last
 * decision a rule made, item locking, and apply, which shields locked items from a rule's own
 * _apply_rule. A rule's constructor reads its parameters once; each apply call resets last_action
 * and last_reason, and a rule calls decide before lock because lock copies last_reason into the
 * item.
 */
#include "grammar/grammar_rule.h"

#include <algorithm>
#include <stdexcept>

namespace qvo {

namespace {

[[noreturn]] void wrong_type(const std::string& owner, const std::string& key, const char* expected) {
    throw std::runtime_error(owner + ": '" + key + "' must be " + expected);
}

const Json* member(const Json& record, const std::string& key) {
    const auto it = record.find(key);
    return it == record.end() ? nullptr : &*it;
}

// Takes and returns the record by value so it can sit in the member initializer list; a non-object
// record throws before any member is read.
Json checked_record(const std::string& name, Json config) {
    if (!config.is_object()) throw std::runtime_error(name + ": rule configuration must be an object");
    return config;
}

}  // namespace

bool is_locked(const OcrItem& item) { return item._grammar_lock.has_value() || item._grammar_resolved; }

ItemGroup in_vertical_order(const ItemGroup& group) {
    ItemGroup sorted = group;
    std::stable_sort(sorted.begin(), sorted.end(), [](const OcrItem& a, const OcrItem& b) { return a.y1 < b.y1; });
    return sorted;
}

double number_member(const Json& record, const std::string& key, double fallback, const std::string& owner) {
    const Json* value = member(record, key);
    if (!value) return fallback;
    if (!value->is_number()) wrong_type(owner, key, "a number");
    return value->get<double>();
}

bool bool_member(const Json& record, const std::string& key, bool fallback, const std::string& owner) {
    const Json* value = member(record, key);
    if (!value) return fallback;
    if (!value->is_boolean()) wrong_type(owner, key, "true or false");
    return value->get<bool>();
}

GrammarRule::GrammarRule(std::string rule_name, Json rule_config)
    : name(std::move(rule_name)),
      config(checked_record(name, std::move(rule_config))),
      priority(number_member(config, "priority", 50, name)),
      enabled(bool_member(config, "enabled", true, name)) {}

double GrammarRule::number_param(const std::string& key, double fallback) const {
    return number_member(config, key, fallback, name);
}

bool GrammarRule::bool_param(const std::string& key, bool fallback) const {
    return bool_member(config, key, fallback, name);
}

std::vector<std::string> GrammarRule::strings_param(const std::string& key,
                                                    const std::vector<std::string>& fallback) const {
    const Json* value = member(config, key);
    if (!value) return fallback;
    if (!value->is_array()) wrong_type(name, key, "a list of texts");
    std::vector<std::string> out;
    for (const auto& entry : *value) {
        if (!entry.is_string()) wrong_type(name, key, "a list of texts");
        out.push_back(entry.get<std::string>());
    }
    return out;
}

Json GrammarRule::object_param(const std::string& key) const {
    const Json* value = member(config, key);
    if (!value) return Json::object();
    if (!value->is_object()) wrong_type(name, key, "an object");
    return *value;
}

void GrammarRule::decide(const char* action, std::string reason) {
    last_action = action;
    last_reason = std::move(reason);
}

void GrammarRule::lock(OcrItem& item, const char* action) const {
    item._grammar_lock = GrammarLock{name, action, last_reason};
}

ItemGroups GrammarRule::apply(const ItemGroup& group) {
    // Reset first, so the pass never reads a decision left over from the previous group.
    last_action = "NONE";
    last_reason.clear();
    if (!enabled || group.empty()) return {group};
    const auto locked = std::count_if(group.begin(), group.end(), is_locked);
    if (locked == static_cast<std::ptrdiff_t>(group.size())) return {group};
    if (locked == 0) return _apply_rule(group);

    // Mixed group: the rule sees only the unlocked runs; locked runs stand as they are.
    const ItemGroup sorted = in_vertical_order(group);
    ItemGroups out;
    bool applied = false;
    // Walks maximal runs of equally locked items; e.g. sorted items A (free), B (locked), C (free)
    // give the runs [A], [B] and [C], and the rule sees [A] and [C] separately.
    for (auto start = sorted.begin(); start != sorted.end();) {
        const bool run_locked = is_locked(*start);
        const auto end = std::find_if(start, sorted.end(), [&](const OcrItem& it) { return is_locked(it) != run_locked; });
        ItemGroup segment(start, end);
        if (run_locked) {
            out.push_back(std::move(segment));
        } else {
            ItemGroups result = _apply_rule(segment);
            // last_action is not reset between runs, so a SPLIT or MERGE decided on one run still
            // counts after later runs.
            applied = applied || result.size() > 1 || last_action == "SPLIT" || last_action == "MERGE";
            for (auto& g : result) out.push_back(std::move(g));
        }
        start = end;
    }
    // If no run changed, the original group comes back in its original order rather than as run
    // pieces, so locked and free items stay together.
    return applied ? out : ItemGroups{group};
}

}  // namespace qvo
