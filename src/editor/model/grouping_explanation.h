#pragma once
// Why the grouping formed a block the way it did: each geometric test between two lines with
// its measured value, its limit and its verdict, plus the merge score the grouping really
// uses. Read-only diagnostics; the report body is Korean in every interface language.

#include <string>
#include <vector>

#include "editor/model/separate_groups.h"
#include "records/records.h"

namespace qvo {

class Config;

// The tests for chaining `lower` below `upper`, one by one. They mirror the merge score's
// tests but are reported separately; the vertical test admits overlaps down to -5 px only,
// and the "UI" type test shows only through `score`.
struct RelationRecord {
    std::string prev_text;
    std::string cur_text;
    double y_gap = 0;
    double max_y = 0;
    bool y_passed = false;
    double cx_diff = 0;
    double cx_thresh = 0;
    bool is_center_aligned = false;
    double x_diff = 0;
    double max_x = 0;
    bool x_passed = false;
    double height_ratio = 0;
    bool height_passed = false;
    double width_ratio = 0;
    bool width_passed = false;
    double score = 0;
    double thresh = 0;
    bool score_passed = false;
    bool has_user_merge = false;
    bool has_user_separate = false;
    // A configuration-only switch for comic layouts: looser limits, same merge score.
    bool manga_mode = false;
};

RelationRecord analyze_grouping_relation(const OcrItem& upper, const OcrItem& lower, const Config& cfg,
                                         const MergeGroups& merges, const SeparateGroups& separates);

enum class ReportStyle { header, pass, fail, info, text, plain };

struct ReportLine {
    std::string text;
    ReportStyle style = ReportStyle::plain;
    bool operator==(const ReportLine&) const = default;
};

// The report for blocks[block_index]; empty when the index names no block.
std::vector<ReportLine> grouping_report(int block_index, const std::vector<TranslationBlock>& blocks, const Config& cfg,
                                        const MergeGroups& merges, const SeparateGroups& separates);

}  // namespace qvo
