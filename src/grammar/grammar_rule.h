#pragma once
// The base of every grammar rule. A rule looks at one group of line items (or, for the
// whole-list rules, at all groups) and splits or joins where the group's visual grammar says it
// holds more or fewer translation units. Items a rule has decided are locked so that later
// rules leave them alone.

#include <string>
#include <vector>

#include <QString>

#include "core/config.h"
#include "ocr/grouping.h"
#include "records/records.h"

namespace qvo {

using ItemGroup = std::vector<OcrItem>;

// Locked: an earlier rule split or joined the item, or a whole-list rule settled it.
bool is_locked(const OcrItem& item);

// The items sorted by y1, ties keeping their order.
ItemGroup in_vertical_order(const ItemGroup& group);

class GrammarRule {
public:
    // Throws std::runtime_error when `config` is not a JSON object or a base member has the
    // wrong type.
    GrammarRule(std::string name, Json config);
    virtual ~GrammarRule() = default;
    GrammarRule(const GrammarRule&) = delete;
    GrammarRule& operator=(const GrammarRule&) = delete;

    const std::string name;
    const Json config;
    const double priority;
    const bool enabled;
    std::string last_action = "NONE";
    std::string last_reason;
    int image_height = 1080;
    int image_width = 1920;

    // One group through the rule; locked runs of items are kept out of the rule's reach, and
    // a group the rule leaves alone comes back whole.
    ItemGroups apply(const ItemGroup& group);

    // The rule's own logic on a group whose items are all unlocked.
    virtual ItemGroups _apply_rule(const ItemGroup& group) = 0;

protected:
    // The record's member, or `fallback` when it is missing; a present member of the wrong
    // type throws, which aborts the whole pass.
    double number_param(const std::string& key, double fallback) const;
    bool bool_param(const std::string& key, bool fallback) const;
    std::vector<std::string> strings_param(const std::string& key, const std::vector<std::string>& fallback) const;
    Json object_param(const std::string& key) const;

    void decide(const char* action, std::string reason);
    // Marks the item as decided by this rule.
    void lock(OcrItem& item, const char* action) const;
};

// A rule that rewrites the whole list of groups at once. The pass tells the two kinds apart by
// this type; on a single group such a rule does nothing.
class WholeListRule : public GrammarRule {
public:
    using GrammarRule::GrammarRule;
    ItemGroups _apply_rule(const ItemGroup& group) final { return {group}; }
    virtual ItemGroups apply_all(const ItemGroups& groups) = 0;
};

// Typed readers over any JSON record (also nested ones); `owner` names it in the error.
double number_member(const Json& record, const std::string& key, double fallback, const std::string& owner);
bool bool_member(const Json& record, const std::string& key, bool fallback, const std::string& owner);

}  // namespace qvo
