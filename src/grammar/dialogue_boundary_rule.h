#pragma once
// Cuts a group holding the lines of several speakers ("Name: speech") into one group per
// speaker.

#include <optional>

#include "grammar/grammar_rule.h"

namespace qvo {

class DialogueBoundaryRule : public WholeListRule {
public:
    DialogueBoundaryRule(std::string name, Json config);
    ItemGroups apply_all(const ItemGroups& groups) override;

    // How strongly the item looks like the start of a speaker's line; -100 rules it out.
    double speaker_score(const OcrItem& item) const;

private:
    struct PositionHint {
        bool enabled = true;
        double preferred_y_min = 0.45;
        double preferred_y_max = 0.92;
        double soft_score_bonus = 15;
        double hard_reject_above_y = 0.15;
    };

    void cut_by_speakers(const ItemGroup& group, ItemGroups& out);
    bool is_excluded_label(const QString& name) const;
    // Nothing when the item sits too high on the frame to be a speaker line.
    std::optional<double> position_score(const OcrItem& item) const;

    double speaker_threshold_;
    double speaker_max_words_;
    double speaker_max_chars_;
    double min_speaker_count_;
    bool require_body_after_marker_;
    std::vector<QString> markers_;
    std::vector<QString> exclude_prefixes_;
    std::vector<QString> exclude_labels_;  // lower case
    PositionHint position_hint_;
};

}  // namespace qvo
