#pragma once
// A list of numbered, lettered or bulleted choices: every choice becomes a group of its own.

#include "grammar/grammar_rule.h"

namespace qvo {

class RepeatedListRule : public GrammarRule {
public:
    using GrammarRule::GrammarRule;
    ItemGroups _apply_rule(const ItemGroup& group) override;
};

// True when the whole text is one list entry ("2) Defend", "[b] Run", "• Item").
bool is_list_choice(const QString& text);

}  // namespace qvo
