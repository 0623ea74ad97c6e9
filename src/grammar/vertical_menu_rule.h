#pragma once
// A tight stack of short entries is a menu: every entry becomes a group of its own.

#include "grammar/grammar_rule.h"

namespace qvo {

class VerticalMenuRule : public GrammarRule {
public:
    VerticalMenuRule(std::string name, Json config);
    ItemGroups _apply_rule(const ItemGroup& group) override;

private:
    double item_max_words_;
    double max_vertical_gap_;
};

}  // namespace qvo
