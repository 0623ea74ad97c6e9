#pragma once
// Turns OCR fragments into translation blocks: edge bands dropped, fragments of one line
// joined, lines tagged as interface ("UI") or running text ("TEXT"), the user's manual merge
// groups applied, the rest chained downwards into paragraphs, then ordered and numbered.
// Pure and stateless: the same input always gives the same blocks, so the parameter search
// can call it thousands of times.

#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "records/records.h"

namespace qvo {

class Config;

// The grouping settings, read from the configuration once per call.
struct GroupingParams {
    bool top_edge_exclusion_enabled = false;
    double top_edge_exclusion_ratio = 0.08;
    bool bottom_edge_exclusion_enabled = false;
    double bottom_edge_exclusion_ratio = 0.05;
    bool left_edge_exclusion_enabled = false;
    double left_edge_exclusion_ratio = 0.05;
    bool right_edge_exclusion_enabled = false;
    double right_edge_exclusion_ratio = 0.05;
    double same_line_max_x_gap = 50;
    double same_line_x_gap_ratio = 1.5;
    double merge_score_threshold = 0.75;
    double group_max_y_gap = 58;
    double group_y_gap_ratio = 1.8;
    double center_diff_tolerance = 25;
    double group_max_x_diff = 90;
    int min_words_for_paragraph = 5;
    double long_text_relax_x_diff = 160;
    double height_ratio_max = 1.5;
    bool enable_grammar_pass = false;

    static GroupingParams from_config(const Config& cfg);
};

using ItemGroups = std::vector<std::vector<OcrItem>>;

// The grammar pass, plugged in by the program: refines the groups after chaining. It may
// throw; grouping then keeps the groups from before the pass.
using GrammarPassHook = std::function<ItemGroups(const ItemGroups& groups, int image_height, int image_width)>;

std::vector<OcrItem> same_line_merge(const std::vector<OcrItem>& items, const GroupingParams& params);
std::vector<OcrItem> same_line_merge(const std::vector<OcrItem>& items, const Config& cfg);

std::string classify_text_type(const OcrItem& item, int image_height);

double calculate_merge_score(const OcrItem& upper, const OcrItem& lower, const GroupingParams& params);
double calculate_merge_score(const OcrItem& upper, const OcrItem& lower, const Config& cfg);

// Appends one group per usable merge group to `groups` and marks the ids it consumes.
void _apply_user_merges(const std::vector<OcrItem>& sorted_lines, const MergeGroups& merge_groups,
                        std::unordered_set<int>& used_ids, ItemGroups& groups);

std::vector<TranslationBlock> make_blocks(const std::vector<OcrItem>& items, int image_height, const Config& cfg,
                                          int start_id = 1, int image_width = 1920,
                                          const MergeGroups* user_merges = nullptr,
                                          const GrammarPassHook& grammar_pass = {});

}  // namespace qvo
