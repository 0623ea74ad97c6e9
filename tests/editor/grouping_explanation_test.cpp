/*
 * Tests the grouping explanation. analyze_grouping_relation compares an upper and a lower OCR line
 * against the Config limits and the user's merge and separate lists. It returns a RelationRecord
 * of pass flags, limits and the score from calculate_merge_score. grouping_report turns a block
 * index and a block list into styled lines: block info, constraint marks, an analysis of each pair
 * of consecutive lines sorted top-down, and, for a single-line block, why it stayed apart from its
 * nearest neighbour. The fixture's config, merges and separates feed both calls, so a test sets
 * them before calling. Many checks compare exact report strings, so changing the report wording
 * breaks them.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "core/config.h"
#include "core/defaults.h"
#include "editor/model/grouping_explanation.h"
#include "ocr/box_signature.h"
#include "ocr/grouping.h"

namespace qvo {
namespace {

// Six words versus three matters: two lines of five words or more get the relaxed start difference
// of 160 instead of 90.
const char* const kLong = "one two three four five six";
const char* const kMid = "one two three";

// Lines default to TEXT; the interface cases pass "UI" to get the different treatment of interface
// lines.
OcrItem typed_line(const std::string& text, int x1, int y1, int x2, int y2, const char* type = "TEXT") {
    OcrItem it = make_ocr_item(0, text, 0.9, {x1, y1, x2, y2});
    it.type = type;
    return it;
}

// Every verdict line in the report ends with one of these two markers.
const std::string kPass = "[통과 (Pass)]";
const std::string kFail = "[실패 (Fail)]";

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The first report line containing `part`, or an empty line.
ReportLine find_line(const std::vector<ReportLine>& report, const std::string& part) {
    auto it = std::find_if(report.begin(), report.end(), [&](const ReportLine& l) { return contains(l.text, part); });
    return it == report.end() ? ReportLine{} : *it;
}

int count_lines(const std::vector<ReportLine>& report, const std::string& part) {
    return static_cast<int>(
        std::count_if(report.begin(), report.end(), [&](const ReportLine& l) { return contains(l.text, part); }));
}

class GroupingExplanationTest : public ::testing::Test {
protected:
    GroupingExplanationTest() : config(DEFAULTS()) {}

    // Both helpers read the fixture's current merges and separates, so a test must assign them
    // before calling.
    RelationRecord analyze(const OcrItem& upper, const OcrItem& lower) {
        return analyze_grouping_relation(upper, lower, config, merges, separates);
    }
    std::vector<ReportLine> report(int index, const std::vector<TranslationBlock>& blocks) {
        return grouping_report(index, blocks, config, merges, separates);
    }

    Config config;
    MergeGroups merges;
    SeparateGroups separates;
};

// Line pairs under the default limits (gap 58 px or 1.8 mean heights, centre tolerance 25,
// start difference 90, or 160 for two lines of five words or more, height ratio 1/1.5).
struct PairCase {
    const char* name;
    OcrItem upper, lower;
    bool y, x, height, width;
};

// Worked numbers: for "gap beyond the limit", top ends at y 130 and the lower line starts at 200,
// a gap of 70 > 58. A 10 px overlap fails the vertical test while exactly 5 px passes. For the 120
// px offset, short lines fail (start 120 > 90, centres 250 vs 370, diff 120 > 25), but long lines
// pass (120 ≤ 160). For "tall lines, wide gap", a gap of 80 exceeds 58 but stays within 1.8 × 50 =
// 90. For "much narrower line", 80 / 500 = 16% fails the width test.
std::vector<PairCase> pair_fixture() {
    const OcrItem top = typed_line(kLong, 100, 100, 500, 130);
    return {
        {"aligned paragraph", top, typed_line(kLong, 100, 140, 480, 170), true, true, true, true},
        {"gap beyond the limit", top, typed_line(kLong, 100, 200, 480, 230), false, true, true, true},
        {"overlap of 10 px", top, typed_line(kLong, 100, 120, 480, 150), false, true, true, true},
        {"overlap of exactly 5 px", top, typed_line(kLong, 100, 125, 480, 155), true, true, true, true},
        {"overlap of 20 px", top, typed_line(kLong, 100, 110, 480, 140), false, true, true, true},
        {"left offset 60 px", typed_line(kMid, 100, 100, 400, 130), typed_line(kMid, 160, 140, 600, 170), true, true, true, true},
        {"left offset 120 px, short lines", typed_line(kMid, 100, 100, 400, 130), typed_line(kMid, 220, 140, 520, 170), true, false,
         true, true},
        {"left offset 120 px, long lines", typed_line(kLong, 100, 100, 400, 130), typed_line(kLong, 220, 140, 520, 170), true, true,
         true, true},
        {"centred with a large start offset", top, typed_line(kLong, 200, 140, 400, 170), true, true, true, true},
        {"font half the height", top, typed_line(kLong, 100, 140, 480, 155), true, true, false, true},
        {"much narrower line", typed_line(kLong, 100, 100, 600, 130), typed_line(kLong, 100, 140, 180, 170), true, true, true, false},
        {"interface lines", typed_line("HP 100", 100, 100, 300, 130, "UI"), typed_line("MP 50", 100, 140, 300, 170, "UI"), true,
         true, true, true},
        {"text above interface", top, typed_line("MP 50", 100, 140, 480, 170, "UI"), true, true, true, true},
        {"single words", typed_line("Yes", 100, 100, 200, 130), typed_line("No", 100, 140, 190, 170), true, true, true, true},
        {"centres far apart", typed_line(kLong, 100, 100, 800, 130), typed_line(kLong, 150, 140, 200, 170), true, true, true, false},
        {"tall lines, wide gap", typed_line(kLong, 100, 100, 500, 150), typed_line(kLong, 100, 230, 500, 280), true, true, true,
         true},
    };
}

// Only a gap above max_y, not a failed y flag, forces the score to zero. A small overlap fails the
// y test yet can still score, because the grouping accepts deeper overlaps.
TEST_F(GroupingExplanationTest, RecordMatchesTheGroupingScoreAndLimits) {
    for (const auto& c : pair_fixture()) {
        SCOPED_TRACE(c.name);
        const RelationRecord r = analyze(c.upper, c.lower);
        EXPECT_EQ(r.prev_text, c.upper.text);
        EXPECT_EQ(r.cur_text, c.lower.text);
        EXPECT_EQ(r.y_passed, c.y);
        EXPECT_EQ(r.x_passed, c.x);
        EXPECT_EQ(r.height_passed, c.height);
        EXPECT_EQ(r.width_passed, c.width);
        EXPECT_EQ(r.score, calculate_merge_score(c.upper, c.lower, config));
        EXPECT_EQ(r.score_passed, r.score >= 0.75);
        // The grouping never chains lines beyond the gap or alignment limits.
        if (!r.x_passed || r.y_gap > r.max_y) {
            EXPECT_EQ(r.score, 0.0);
        }
        EXPECT_FALSE(r.manga_mode);
    }
}

// Upper centre 350 and lower centre 260 differ by 90, beyond even the manga tolerance of 45. The
// start difference of 120 fails 90 but fits within 160, so x passes only in manga mode. max_y
// becomes 30 × 2.2 = 66. The width ratio of 80 / 500 passes only in manga mode, and the score
// stays the same.
TEST_F(GroupingExplanationTest, MangaModeLoosensFourLimitsButNotTheScore) {
    const OcrItem upper = typed_line(kMid, 100, 100, 600, 130), lower = typed_line(kMid, 220, 140, 300, 170);
    const RelationRecord plain = analyze(upper, lower);
    config.set("manga_mode", true);
    const RelationRecord manga = analyze(upper, lower);

    EXPECT_TRUE(manga.manga_mode);
    EXPECT_DOUBLE_EQ(plain.max_y, 58);
    EXPECT_DOUBLE_EQ(manga.max_y, 66) << "30 px lines at ratio 2.2";
    EXPECT_EQ(plain.cx_thresh, 25);
    EXPECT_EQ(manga.cx_thresh, 45);
    EXPECT_EQ(plain.max_x, 90);
    EXPECT_EQ(manga.max_x, 160);
    EXPECT_FALSE(plain.x_passed);
    EXPECT_TRUE(manga.x_passed);
    EXPECT_FALSE(plain.width_passed);
    EXPECT_TRUE(manga.width_passed);
    EXPECT_EQ(manga.score, plain.score);
}

// No merge group holds both sa and sb, so there is no user merge. The separate group puts sa and
// sb in different one-line parts, so they are kept apart.
TEST_F(GroupingExplanationTest, UserConstraintsNeedBothLinesInOneGroup) {
    const OcrItem a = typed_line(kLong, 100, 100, 500, 130), b = typed_line(kLong, 100, 140, 480, 170);
    const std::string sa = get_box_signature(a), sb = get_box_signature(b);
    merges = {{sa, "other"}, {sb}};
    separates = {SeparateGroup::of_lines({"x", sb, sa})};
    const RelationRecord r = analyze(a, b);
    EXPECT_FALSE(r.has_user_merge);
    EXPECT_TRUE(r.has_user_separate);
}

// Keep Separate of whole blocks: lines of one block may stay together, lines of two may not.
TEST_F(GroupingExplanationTest, ASeparateGroupKeepsApartOnlyLinesOfDifferentBlocks) {
    const OcrItem a = typed_line(kLong, 100, 100, 500, 130), b = typed_line(kLong, 100, 140, 480, 170);
    const std::string sa = get_box_signature(a), sb = get_box_signature(b);
    // sa and sb share one part, so the group does not separate them.
    separates = {SeparateGroup{{{sa, sb}, {"c1", "c2"}}}};
    EXPECT_FALSE(analyze(a, b).has_user_separate);
    separates = {SeparateGroup{{{sa, "a2"}, {sb, "c2"}}}};
    EXPECT_TRUE(analyze(a, b).has_user_separate);
}

// Trace: the gap is 140 - 130 = 10 px. Centres 250 and 380 differ by 130 > 25, but the starts
// differ by 60 ≤ 90, so the line counts as left-aligned. Equal heights give 100% against the 1 /
// 1.5 = 66.7% minimum. The score 0.65 < 0.75 fails. The block text joins the two lines with a
// space, and the ID prints as B plus the block id.
TEST_F(GroupingExplanationTest, TwoLineReportInFull) {
    const OcrItem a = typed_line(kMid, 100, 100, 400, 130), b = typed_line("four five", 160, 140, 600, 170);
    const std::vector<ReportLine> expected = {
        {"▶ [기본 정보 (Block Info)]", ReportStyle::header},
        {" - ID: B3", ReportStyle::plain},
        {" - 텍스트 내용: \"one two three four five\"", ReportStyle::text},
        {" - 구성 문장 개수: 2개", ReportStyle::plain},
        {"", ReportStyle::plain},
        {"▶ [내부 문장 병합 세부 분석 (Line Merge Analysis)]", ReportStyle::header},
        {"", ReportStyle::plain},
        {" ➔ 'one two three' + 'four five'", ReportStyle::info},
        {"   * 수직 줄 간격 (Y Gap): 10.0px (허용치 최대: 58.0px) " + kPass, ReportStyle::pass},
        {"   * X축 정렬 오차 (Alignment): 좌측 정렬됨 (중앙차이: 130.0px/허용 25px, 시작차이: 60.0px/허용 90px) " + kPass,
         ReportStyle::pass},
        {"   * 글씨 크기(높이) 비율 (Font Size Ratio): 100.0% (최소 요구: 66.7%) " + kPass, ReportStyle::pass},
        {"   * 최종 레이아웃 점수 (Merge Score): 0.65 (최소 임계치: 0.75) " + kFail, ReportStyle::fail},
    };
    EXPECT_EQ(report(0, {make_block(3, {a, b})}), expected);
}

// The lines are given out of order; the report sorts them by top edge and pairs each line with the
// next one, so three lines yield two pairs.
TEST_F(GroupingExplanationTest, ThreeLinesGiveTwoPairsTopDown) {
    const auto lines = report(0, {make_block(1, {typed_line("third line here", 100, 180, 480, 210),
                                                 typed_line("first line here", 100, 100, 500, 130),
                                                 typed_line("second line here", 100, 140, 480, 170)})});
    std::vector<std::string> pairs;
    for (const auto& l : lines) {
        if (contains(l.text, "➔")) pairs.push_back(l.text);
    }
    EXPECT_EQ(pairs, (std::vector<std::string>{" ➔ 'first line here' + 'second line here'",
                                               " ➔ 'second line here' + 'third line here'"}));
    EXPECT_EQ(count_lines(lines, "Merge Score"), 2);
}

TEST_F(GroupingExplanationTest, PairVerdictsInTheReport) {
    struct Case {
        const char* name;
        OcrItem upper, lower;
        std::string line_part;
        bool passed;
    } cases[] = {
        // The grouping admits overlaps down to -15 px, the report's vertical test only to -5.
        {"overlap of 10 px", typed_line(kLong, 100, 100, 500, 130), typed_line(kLong, 100, 120, 480, 150), "Y Gap", false},
        {"overlap of 10 px", typed_line(kLong, 100, 100, 500, 130), typed_line(kLong, 100, 120, 480, 150), "Merge Score", true},
        {"interface lines", typed_line("HP 100", 100, 100, 300, 130, "UI"), typed_line("MP 50", 100, 140, 300, 170, "UI"), "Y Gap",
         true},
        {"interface lines", typed_line("HP 100", 100, 100, 300, 130, "UI"), typed_line("MP 50", 100, 140, 300, 170, "UI"),
         "Alignment", true},
        {"interface lines", typed_line("HP 100", 100, 100, 300, 130, "UI"), typed_line("MP 50", 100, 140, 300, 170, "UI"),
         "Font Size", true},
        {"interface lines", typed_line("HP 100", 100, 100, 300, 130, "UI"), typed_line("MP 50", 100, 140, 300, 170, "UI"),
         "Merge Score): 0.00", false},
        {"centred", typed_line(kLong, 100, 100, 500, 130), typed_line(kLong, 200, 140, 400, 170), "중앙 정렬됨", true},
        {"beyond range", typed_line(kMid, 100, 100, 400, 130), typed_line(kMid, 220, 140, 520, 170), "정렬 범위 초과", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.line_part);
        const auto l = find_line(report(0, {make_block(1, {c.upper, c.lower})}), c.line_part);
        ASSERT_FALSE(l.text.empty());
        EXPECT_TRUE(contains(l.text, c.passed ? kPass : kFail)) << l.text;
        EXPECT_EQ(l.style, c.passed ? ReportStyle::pass : ReportStyle::fail);
    }

    // make_blocks groups the same 10 px overlap into one block even though the report's Y Gap
    // check fails it.
    OcrItem upper = typed_line(kLong, 100, 100, 500, 130), lower = typed_line(kLong, 100, 120, 480, 150);
    upper.id = 1, lower.id = 2;
    const auto chained = make_blocks({upper, lower}, 1080, config);
    EXPECT_EQ(chained.size(), 1u) << "the overlapping pair above is one block for the grouping";
}

// The penalty line appears only when the narrower line is below 20% of the wider one: 80 / 500 =
// 16% produces it, and 400 / 500 does not.
TEST_F(GroupingExplanationTest, WidthPenaltyLineOnlyWhenTheWidthTestFails) {
    const auto narrow = report(0, {make_block(1, {typed_line(kLong, 100, 100, 600, 130), typed_line(kLong, 100, 140, 180, 170)})});
    const auto wide = report(0, {make_block(1, {typed_line(kLong, 100, 100, 600, 130), typed_line(kLong, 100, 140, 500, 170)})});
    EXPECT_EQ(find_line(narrow, "너비"), (ReportLine{"   * 글씨 너비 비율 페널티 발생: 16.0% (기준: 20.0%)", ReportStyle::fail}));
    EXPECT_EQ(count_lines(wide, "너비"), 0);
}

// Reasons are the text of lines that start with " ❌ ". Far below: 300 - 130 = 170 > 58. In the
// neighbour-above case, own becomes the lower line. Its start is 100 vs 300 (200 > 90), its centre
// is 300 vs 600 (300 > 25), and the heights are 18 vs 30, giving 60% < 66.7%. A neighbour that
// fails no listed check gets the catch-all reason.
TEST_F(GroupingExplanationTest, SingleLineBlockNamesWhyItStayedApart) {
    const OcrItem own = typed_line("Hello there friend", 100, 100, 500, 130);
    const std::string no_other = " 화면 상에 분석할 수 있는 다른 인접 텍스트 블록이 존재하지 않습니다.";
    const std::string catch_all = "기타 옵션 또는 레이아웃 유사도 임계치에 의해 분리 판정되었습니다.";
    struct Case {
        const char* name;
        std::vector<OcrItem> others;  // each its own block
        std::vector<std::string> reasons;
    } cases[] = {
        {"far below", {typed_line(kLong, 100, 300, 480, 330)}, {"• 수직 줄 간격 (Y Gap) 초과: 실제 170.0px > 허용 기준 58.0px"}},
        {"fails only by score",
         {typed_line("Yes", 180, 140, 300, 170)},
         {"• 페널티 누적으로 병합 임계 점수 미달: 점수 0.67 < 기준 0.75"}},
        {"fails nothing", {typed_line(kLong, 100, 140, 480, 170)}, {"• " + catch_all}},
        {"neighbour above, several faults",
         {typed_line(kLong, 300, 52, 900, 70)},
         {"• X축 정렬 오차 범위 초과: 시작X 편차 200.0px > 허용치 90px 및 중앙X 편차 300.0px > 허용치 25px",
          "• 폰트 크기 비율 기준 미달: 두 줄의 높이비가 60.0%로 기준치(66.7%)보다 작음 (글씨 크기 차이가 너무 큼)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TranslationBlock> blocks = {make_block(1, {own})};
        for (const auto& other : c.others) blocks.push_back(make_block(static_cast<int>(blocks.size()) + 1, {other}));
        std::vector<std::string> reasons;
        for (const auto& l : report(0, blocks)) {
            if (l.text.starts_with(" ❌ ")) {
                EXPECT_EQ(l.style, ReportStyle::fail);
                reasons.push_back(l.text.substr(std::string(" ❌ ").size()));
            }
        }
        EXPECT_EQ(reasons, c.reasons);
    }

    // With no other block on screen, the report ends with the separation header followed by the
    // no-neighbour line.
    const auto alone = report(0, {make_block(4, {own})});
    ASSERT_GE(alone.size(), 2u);
    EXPECT_EQ(alone[alone.size() - 2],
              (ReportLine{"▶ [인접 블록과의 병합 실패 원인 분석 (Separation Reason Analysis)]", ReportStyle::header}));
    EXPECT_EQ(alone.back().text, no_other);
}

// near_block is chosen as nearest, and its label quotes the start of its text. The pair is built
// from its lower line, which sits 300 - 290 = 10 px above own. Because that gap passes, no Y Gap
// reason is listed.
TEST_F(GroupingExplanationTest, NearestBlockAndPartnerLine) {
    const OcrItem own = typed_line("alone", 100, 300, 300, 330);
    const TranslationBlock far_block = make_block(2, {typed_line("far away", 900, 900, 1000, 930)});
    // Its lower line is nearer to `own` than its upper line.
    const TranslationBlock near_block =
        make_block(3, {typed_line("upper part", 100, 200, 300, 230), typed_line("lower part", 100, 260, 300, 290)});
    const auto lines = report(0, {make_block(1, {own}), far_block, near_block});
    EXPECT_EQ(find_line(lines, "가장 인접한"),
              (ReportLine{"가장 인접한 블록 B3 (내용: \"upper part...\")과 묶이지 않은 사유:", ReportStyle::info}));
    // The partner is "lower part" (gap 10 px to `own`), so the gap test passes.
    EXPECT_EQ(count_lines(lines, "Y Gap"), 0);
}

TEST_F(GroupingExplanationTest, ConstraintMarksMergeFirst) {
    const OcrItem a = typed_line(kLong, 100, 100, 500, 130), b = typed_line(kLong, 100, 140, 480, 170);
    const std::string sa = get_box_signature(a), sb = get_box_signature(b);
    const std::string merge_mark = "★ 사용자의 우클릭 [묶기(Merge)] 명령에 의해 강제 수동 병합된 상태입니다.";
    const std::string separate_mark = "★ 사용자의 우클릭 [분리 유지(Keep Separate)] 명령에 의해 강제 분리된 상태입니다.";
    const std::vector<TranslationBlock> blocks = {make_block(1, {a, b})};

    merges = {{sa, sb}};
    separates = {SeparateGroup{{{sb}, {"elsewhere"}}}};
    auto lines = report(0, blocks);
    ASSERT_GE(lines.size(), 9u);
    EXPECT_EQ(lines[5], (ReportLine{merge_mark, ReportStyle::pass}));
    EXPECT_EQ(lines[6].text, "");
    EXPECT_EQ(lines[7], (ReportLine{separate_mark, ReportStyle::fail}));
    EXPECT_EQ(lines[8].text, "");

    merges = {{sa, "elsewhere"}};  // one shared signature is not a merge of this block
    separates = {};
    lines = report(0, blocks);
    EXPECT_EQ(count_lines(lines, "★"), 0);
}

// An empty block list, and an index before or past the end, each give an empty report rather than
// an error.
TEST_F(GroupingExplanationTest, NoBlockNoReport) {
    EXPECT_TRUE(report(0, {}).empty());
    EXPECT_TRUE(report(-1, {make_block(1, {typed_line("x", 0, 0, 10, 10)})}).empty());
    EXPECT_TRUE(report(1, {make_block(1, {typed_line("x", 0, 0, 10, 10)})}).empty());
}

}  // namespace
}  // namespace qvo
