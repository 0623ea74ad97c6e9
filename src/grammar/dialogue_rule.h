#pragma once
// A speaker's name line above its speech: kept together when close, split off when it stands
// apart.

#include "grammar/grammar_rule.h"

namespace qvo {

class DialogueRule : public GrammarRule {
public:
    DialogueRule(std::string name, Json config);
    ItemGroups _apply_rule(const ItemGroup& group) override;

private:
    bool is_speaker_line(const std::string& text) const;

    double name_max_len_;
    std::vector<std::string> name_indicators_;
    double max_name_gap_;
};

}  // namespace qvo
