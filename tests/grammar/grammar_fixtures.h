#pragma once
// Small builders for grammar-rule tests: line items, rules with adjusted records, and the
// texts of a grouping for readable comparisons.

#include <string>
#include <vector>

#include "core/config.h"
#include "grammar/grammar_rule.h"
#include "grammar/rule_loader.h"
#include "records/records.h"

namespace qvo::test {

inline OcrItem line(int id, const std::string& text, int x1, int y1, int x2, int y2) {
    OcrItem it = make_ocr_item(id, text, 0.9, {x1, y1, x2, y2});
    it.type = "TEXT";
    return it;
}

// The built-in record of `name` with `changes` laid over it.
inline Json rule_record(const std::string& name, const Json& changes = Json::object()) {
    Json record = default_grammar_rules_config().at(name);
    record.update(changes);
    return record;
}

template <class Rule>
Rule make_rule(const std::string& name, const Json& changes = Json::object()) {
    return Rule(name, rule_record(name, changes));
}

using TextGroups = std::vector<std::vector<std::string>>;

inline TextGroups texts_of(const ItemGroups& groups) {
    TextGroups out;
    for (const auto& g : groups) {
        out.emplace_back();
        for (const auto& it : g) out.back().push_back(it.text);
    }
    return out;
}

// Which items carry a lock record, group by group.
inline std::vector<std::vector<bool>> locks_of(const ItemGroups& groups) {
    std::vector<std::vector<bool>> out;
    for (const auto& g : groups) {
        out.emplace_back();
        for (const auto& it : g) out.back().push_back(it._grammar_lock.has_value());
    }
    return out;
}

}  // namespace qvo::test
