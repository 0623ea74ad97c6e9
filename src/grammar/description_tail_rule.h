#pragma once
// Joins the short trailing fragment of a wrapped description, left on its own by the geometric
// grouping, to the group above it.

#include "grammar/grammar_rule.h"

namespace qvo {

class DescriptionTailRule : public WholeListRule {
public:
    DescriptionTailRule(std::string name, Json config);
    ItemGroups apply_all(const ItemGroups& groups) override;

private:
    bool is_tail_candidate(const ItemGroup& group) const;
    bool continues(const OcrItem& reference, const OcrItem& candidate) const;

    double max_tail_words_;
    double max_tail_gap_;
    double max_tail_align_;
};

}  // namespace qvo
