/*
 * Builds a diagnostic report, as styled lines, of why the grouping formed one block.
 * analyze_grouping_relation measures one upper/lower pair of line items against the vertical,
 * alignment, height and width limits, computes the merge score and checks the user's constraints.
 * ReportWriter calls it for each pair of consecutive lines in a block of two or more lines; for a
 * one-line block it calls it against the nearest line of the nearest other block. grouping_report
 * checks the index and runs a fresh writer once.
 */
#include "editor/model/grouping_explanation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/config.h"
#include "editor/model/block_signatures.h"
#include "ocr/box_signature.h"
#include "ocr/grouping.h"

namespace qvo {

namespace {

// Comic layouts space their balloons more loosely than game dialogue.
constexpr double kMangaYGapRatio = 2.2;
constexpr double kMangaCenterTolerance = 45;
constexpr double kMangaMaxXDiff = 160;
constexpr double kMinWidthRatio = 0.2;
constexpr double kMaxOverlap = -5;

// Ratio of the smaller value to the larger, in 0..1 for non-negative input: heights 20 and 40 give
// 0.5. When the larger value is not positive it returns 1.0, so such a pair counts as equal.
double smaller_over_larger(double a, double b) {
    const double larger = std::max(a, b);
    return larger > 0 ? std::min(a, b) / larger : 1.0;
}

// True only when one single group holds both signatures; the two lying in different groups does
// not count.
bool group_holds_both(const MergeGroups& groups, const std::string& a, const std::string& b) {
    return std::any_of(groups.begin(), groups.end(), [&](const std::vector<std::string>& group) {
        return std::find(group.begin(), group.end(), a) != group.end() &&
               std::find(group.begin(), group.end(), b) != group.end();
    });
}

std::string status(bool passed) { return passed ? "[통과 (Pass)]" : "[실패 (Fail)]"; }
ReportStyle verdict_style(bool passed) { return passed ? ReportStyle::pass : ReportStyle::fail; }
// Turns the maximum height ratio into the smallest accepted percentage: a maximum of 2.5 gives
// 40.0%.
double min_height_percent(const GroupingParams& p) { return 100.0 / p.height_ratio_max; }

class ReportWriter {
public:
    // Holds references to the configuration and both constraint lists, so it must not outlive
    // them; grouping_report builds it as a temporary.
    ReportWriter(const Config& cfg, const MergeGroups& merges, const SeparateGroups& separates)
        : cfg_(cfg), params_(GroupingParams::from_config(cfg)), merges_(merges), separates_(separates) {}

    // Moves its lines out on return, so each writer yields one report. A block with no items gets
    // only the block information and the constraint marks.
    std::vector<ReportLine> write(std::size_t index, const std::vector<TranslationBlock>& blocks) {
        const TranslationBlock& block = blocks[index];
        block_info(block);
        constraint_marks(block);
        if (block.items.size() >= 2) line_pairs(block);
        else if (!block.items.empty()) separation(index, blocks);
        return std::move(lines_);
    }

private:
    void add(std::string text, ReportStyle style = ReportStyle::plain) { lines_.push_back({std::move(text), style}); }

    RelationRecord analyze(const OcrItem& upper, const OcrItem& lower) const {
        return analyze_grouping_relation(upper, lower, cfg_, merges_, separates_);
    }

    void block_info(const TranslationBlock& block) {
        std::vector<std::string> texts;
        for (const auto& item : block.items) texts.push_back(item.text);
        add("▶ [기본 정보 (Block Info)]", ReportStyle::header);
        add(fmt::format(" - ID: B{}", block.block_id));
        add(fmt::format(" - 텍스트 내용: \"{}\"", fmt::join(texts, " ")), ReportStyle::text);
        add(fmt::format(" - 구성 문장 개수: {}개", block.items.size()));
        add("");
    }

    // Both marks appear when the block's signatures meet both a merge group and a separate group.
    void constraint_marks(const TranslationBlock& block) {
        const auto signatures = block_signatures(block);
        if (merged_by_user(signatures, merges_)) {
            add("★ 사용자의 우클릭 [묶기(Merge)] 명령에 의해 강제 수동 병합된 상태입니다.", ReportStyle::pass);
            add("");
        }
        if (separated_by_user(signatures, separates_)) {
            add("★ 사용자의 우클릭 [분리 유지(Keep Separate)] 명령에 의해 강제 분리된 상태입니다.", ReportStyle::fail);
            add("");
        }
    }

    void line_pairs(const TranslationBlock& block) {
        add("▶ [내부 문장 병합 세부 분석 (Line Merge Analysis)]", ReportStyle::header);
        // Pairs follow the block's item order, and the earlier item is always passed as the upper
        // one.
        for (std::size_t i = 1; i < block.items.size(); ++i) {
            const RelationRecord r = analyze(block.items[i - 1], block.items[i]);
            add("");
            add(fmt::format(" ➔ '{}' + '{}'", r.prev_text, r.cur_text), ReportStyle::info);
            pair_tests(r);
        }
    }

    void pair_tests(const RelationRecord& r) {
        add(fmt::format("   * 수직 줄 간격 (Y Gap): {:.1f}px (허용치 최대: {:.1f}px) {}", r.y_gap, r.max_y,
                        status(r.y_passed)),
            verdict_style(r.y_passed));
        // Centre alignment takes precedence over start alignment; a pair failing both is labelled
        // as out of range.
        const char* alignment = r.is_center_aligned ? "중앙 정렬됨" : r.x_diff <= r.max_x ? "좌측 정렬됨" : "정렬 범위 초과";
        add(fmt::format("   * X축 정렬 오차 (Alignment): {} (중앙차이: {:.1f}px/허용 {}px, 시작차이: {:.1f}px/허용 {}px) {}",
                        alignment, r.cx_diff, r.cx_thresh, r.x_diff, r.max_x, status(r.x_passed)),
            verdict_style(r.x_passed));
        add(fmt::format("   * 글씨 크기(높이) 비율 (Font Size Ratio): {:.1f}% (최소 요구: {:.1f}%) {}",
                        r.height_ratio * 100, min_height_percent(params_), status(r.height_passed)),
            verdict_style(r.height_passed));
        // The 20.0% written into the text matches kMinWidthRatio, so change the two together. This
        // line appears only when the width test fails.
        if (!r.width_passed) {
            add(fmt::format("   * 글씨 너비 비율 페널티 발생: {:.1f}% (기준: 20.0%)", r.width_ratio * 100), ReportStyle::fail);
        }
        add(fmt::format("   * 최종 레이아웃 점수 (Merge Score): {:.2f} (최소 임계치: {:.2f}) {}", r.score, r.thresh,
                        status(r.score_passed)),
            verdict_style(r.score_passed));
    }

    void separation(std::size_t index, const std::vector<TranslationBlock>& blocks) {
        add("▶ [인접 블록과의 병합 실패 원인 분석 (Separation Reason Analysis)]", ReportStyle::header);
        const TranslationBlock* neighbour = nearest_block(index, blocks);
        if (!neighbour) {
            add(" 화면 상에 분석할 수 있는 다른 인접 텍스트 블록이 존재하지 않습니다.");
            return;
        }
        // Compares the block's only line with the closest line of the nearest other block. The
        // pair is ordered by vertical centre, so the higher line goes in as upper, and on a tie
        // this block's line stays on top.
        const OcrItem& own = blocks[index].items.front();
        const OcrItem& partner = nearest_item(*neighbour, own);
        const bool own_on_top = own.cy() <= partner.cy();
        const RelationRecord r = own_on_top ? analyze(own, partner) : analyze(partner, own);
        add(fmt::format("가장 인접한 블록 B{} (내용: \"{}...\")과 묶이지 않은 사유:", neighbour->block_id,
                        neighbour->items.front().text),
            ReportStyle::info);
        add("");
        for (const auto& reason : separation_reasons(r)) add(" ❌ " + reason, ReportStyle::fail);
    }

    std::vector<std::string> separation_reasons(const RelationRecord& r) const {
        std::vector<std::string> reasons;
        if (!r.y_passed) {
            reasons.push_back(
                fmt::format("• 수직 줄 간격 (Y Gap) 초과: 실제 {:.1f}px > 허용 기준 {:.1f}px", r.y_gap, r.max_y));
        }
        if (!r.x_passed) {
            reasons.push_back(fmt::format("• X축 정렬 오차 범위 초과: 시작X 편차 {:.1f}px > 허용치 {}px 및 중앙X 편차 "
                                          "{:.1f}px > 허용치 {}px",
                                          r.x_diff, r.max_x, r.cx_diff, r.cx_thresh));
        }
        if (!r.height_passed) {
            reasons.push_back(fmt::format("• 폰트 크기 비율 기준 미달: 두 줄의 높이비가 {:.1f}%로 기준치({:.1f}%)보다 작음 "
                                          "(글씨 크기 차이가 너무 큼)",
                                          r.height_ratio * 100, min_height_percent(params_)));
        }
        // A low score is listed only when the vertical and alignment tests both passed; a failed
        // height test does not suppress it.
        if (!r.score_passed && r.y_passed && r.x_passed) {
            reasons.push_back(
                fmt::format("• 페널티 누적으로 병합 임계 점수 미달: 점수 {:.2f} < 기준 {:.2f}", r.score, r.thresh));
        }
        if (r.has_user_separate) reasons.push_back("• 사용자가 지정한 분리 유지(Keep Separate) 강제 규칙이 설정되어 있음");
        // The generic line is added only when no test failed and no separate rule applies, so the
        // list is never empty.
        if (reasons.empty()) reasons.push_back("• 기타 옵션 또는 레이아웃 유사도 임계치에 의해 분리 판정되었습니다.");
        return reasons;
    }

    static double distance(double ax, double ay, double bx, double by) { return std::hypot(ax - bx, ay - by); }

    // Uses centres built from the midpoints of bbox[0], bbox[2] and bbox[1], bbox[3]. It skips the
    // block itself and empty blocks, so any returned block has an item. On equal distances the
    // earlier block stays, because only a strictly smaller distance replaces the best.
    static const TranslationBlock* nearest_block(std::size_t index, const std::vector<TranslationBlock>& blocks) {
        const auto centre = [](const TranslationBlock& b) {
            return std::pair{(b.bbox[0] + b.bbox[2]) / 2, (b.bbox[1] + b.bbox[3]) / 2};
        };
        const auto [cx, cy] = centre(blocks[index]);
        const TranslationBlock* best = nullptr;
        double best_distance = std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            if (i == index || blocks[i].items.empty()) continue;
            const auto [bx, by] = centre(blocks[i]);
            if (const double d = distance(cx, cy, bx, by); d < best_distance) best = &blocks[i], best_distance = d;
        }
        return best;
    }

    static const OcrItem& nearest_item(const TranslationBlock& block, const OcrItem& to) {
        // The block is non-empty here because nearest_block skips empty blocks, so dereferencing
        // min_element's result is defined.
        return *std::min_element(block.items.begin(), block.items.end(), [&](const OcrItem& a, const OcrItem& b) {
            return distance(a.cx(), a.cy(), to.cx(), to.cy()) < distance(b.cx(), b.cy(), to.cx(), to.cy());
        });
    }

    const Config& cfg_;
    GroupingParams params_;
    const MergeGroups& merges_;
    const SeparateGroups& separates_;
    std::vector<ReportLine> lines_;
};

}  // namespace

RelationRecord analyze_grouping_relation(const OcrItem& upper, const OcrItem& lower, const Config& cfg,
                                         const MergeGroups& merges, const SeparateGroups& separates) {
    const GroupingParams p = GroupingParams::from_config(cfg);
    RelationRecord r;
    r.manga_mode = cfg.get_bool("manga_mode", false);
    r.prev_text = upper.text;
    r.cur_text = lower.text;

    // The gap is negative when the lower box starts above the upper box's bottom; the test admits
    // this down to kMaxOverlap.
    r.y_gap = lower.y1 - upper.y2;
    // The limit grows with the mean line height. Heights 20 and 24 with ratio 1.8 give 22 x 1.8 =
    // 39.6 px, so a configured minimum of 58 px wins. Manga mode uses its own ratio in place of
    // the configured one.
    r.max_y = std::max(p.group_max_y_gap,
                       (upper.h() + lower.h()) / 2.0 * (r.manga_mode ? kMangaYGapRatio : p.group_y_gap_ratio));
    r.y_passed = kMaxOverlap <= r.y_gap && r.y_gap <= r.max_y;

    r.cx_diff = std::abs(upper.cx() - lower.cx());
    r.cx_thresh = r.manga_mode ? kMangaCenterTolerance : p.center_diff_tolerance;
    r.is_center_aligned = r.cx_diff <= r.cx_thresh;
    r.x_diff = std::abs(upper.x1 - lower.x1);
    // Both lines need at least min_words_for_paragraph words before the wider start-offset limit
    // applies.
    const bool long_lines =
        upper.word_count >= p.min_words_for_paragraph && lower.word_count >= p.min_words_for_paragraph;
    // With the fallback values, a pair of long lines gets max(90, 190) = 190 px, a short pair gets
    // 90 px, and manga mode gets at least 160 px.
    r.max_x = r.manga_mode ? std::max(p.group_max_x_diff, kMangaMaxXDiff)
              : long_lines ? std::max(p.group_max_x_diff, p.long_text_relax_x_diff)
                           : p.group_max_x_diff;
    r.x_passed = r.is_center_aligned || r.x_diff <= r.max_x;

    r.height_ratio = smaller_over_larger(upper.h(), lower.h());
    // A non-positive maximum ratio is a broken configuration; report it as a failed test.
    r.height_passed = p.height_ratio_max > 0 && r.height_ratio >= 1.0 / p.height_ratio_max;
    r.width_ratio = smaller_over_larger(upper.w(), lower.w());
    // Manga mode passes the width test whatever the ratio.
    r.width_passed = r.manga_mode || r.width_ratio >= kMinWidthRatio;

    r.score = calculate_merge_score(upper, lower, p);
    r.thresh = p.merge_score_threshold;
    r.score_passed = r.score >= r.thresh;

    const std::string upper_signature = get_box_signature(upper), lower_signature = get_box_signature(lower);
    r.has_user_merge = group_holds_both(merges, upper_signature, lower_signature);
    r.has_user_separate = kept_apart(separates, upper_signature, lower_signature);
    return r;
}

std::vector<ReportLine> grouping_report(int block_index, const std::vector<TranslationBlock>& blocks, const Config& cfg,
                                        const MergeGroups& merges, const SeparateGroups& separates) {
    // Negative indices are rejected before the unsigned conversion, so -1 returns an empty report
    // instead of wrapping to a huge index.
    if (block_index < 0 || static_cast<std::size_t>(block_index) >= blocks.size()) return {};
    return ReportWriter(cfg, merges, separates).write(static_cast<std::size_t>(block_index), blocks);
}

}  // namespace qvo
