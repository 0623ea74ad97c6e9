#pragma once
// A short title standing above a body of text becomes a group of its own.

#include "grammar/grammar_rule.h"

namespace qvo {

class TitleBodyRule : public GrammarRule {
public:
    TitleBodyRule(std::string name, Json config);
    ItemGroups _apply_rule(const ItemGroup& group) override;

private:
    double title_max_ratio_;
    double title_max_words_;
    double body_min_words_;
};

}  // namespace qvo
