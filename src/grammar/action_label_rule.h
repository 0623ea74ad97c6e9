#pragma once
// A button label ("Cancel", "Buy") under a text is drawn apart from that text.

#include "grammar/grammar_rule.h"

namespace qvo {

class ActionLabelRule : public GrammarRule {
public:
    ActionLabelRule(std::string name, Json config);
    ItemGroups _apply_rule(const ItemGroup& group) override;

private:
    std::vector<QString> action_labels_;
    double max_words_;
};

}  // namespace qvo
