/*
 * Pins the rules that turn OCR fragments into translation blocks: same_line_merge joins pieces of
 * one line, classify_text_type tells interface labels from running text, and calculate_merge_score
 * rates whether a line continues the one above. make_blocks ties these together with the edge
 * bands, user merge groups found by box signature, and an optional grammar hook whose failure is
 * logged. Box signatures pair a short hash prefix of the text with edges rounded to multiples of
 * five, which lets a user merge find items that moved slightly or were read a little differently.
 */
#include <gtest/gtest.h>

#include "core/config.h"
#include "core/defaults.h"
#include "ocr/box_signature.h"
#include "ocr/grouping.h"
#include "support/temp_dir.h"

namespace qvo {
namespace {

// Builds an item from an id, text and x1, y1, x2, y2 corners, with score 0.9 unless one is given.
OcrItem item(int id, const std::string& text, int x1, int y1, int x2, int y2, double score = 0.9) {
    return make_ocr_item(id, text, score, {x1, y1, x2, y2});
}

// Item with id 0 and a type set by hand, so merge scoring sees that type without running
// classification.
OcrItem line(const std::string& text, int x1, int y1, int x2, int y2, const char* type = "TEXT") {
    OcrItem it = item(0, text, x1, y1, x2, y2);
    it.type = type;
    return it;
}

const std::string kSix = "one two three four five six";

TEST(SameLineMerge, FragmentsOfOneLineJoinAndOthersStayApart) {
    GroupingParams p;
    // The right fragment is given first, yet Hello leads the text, so fragments are ordered left
    // to right. The box is the union of both, and 0.8 is (0.9 + 0.7) / 2.
    auto merged = same_line_merge({item(2, "world", 200, 102, 260, 121, 0.7), item(1, "Hello", 100, 100, 160, 120, 0.9)}, p);
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0].text, "Hello world");
    EXPECT_EQ(merged[0].box(), (std::array<int, 4>{100, 100, 260, 121}));
    EXPECT_EQ(merged[0].word_count, 2);
    EXPECT_EQ(merged[0].id, 1) << "keeps the leftmost fragment's id";
    EXPECT_DOUBLE_EQ(merged[0].score, 0.8);

    // A much smaller fragment touching the line stays separate (height ratio below 0.7).
    auto separate = same_line_merge({item(1, "Big", 100, 100, 160, 130), item(2, "tiny", 161, 110, 200, 125)}, p);
    // Heights 30 and 15 give a ratio of 0.5.
    EXPECT_EQ(separate.size(), 2u);

    // Lines are decided against their first item only: C overlaps B by more than half its
    // height, but the line's first item A by one pixel, so it opens a line of its own.
    auto chained = same_line_merge(
        {item(1, "A", 100, 100, 140, 120), item(2, "B", 145, 110, 185, 130), item(3, "C", 190, 119, 230, 139)}, p);
    // B overlaps A by 10 of its 20 rows, and C overlaps B by 11 but A by only one.
    ASSERT_EQ(chained.size(), 2u);
    EXPECT_EQ(chained[0].text, "A B");
    EXPECT_EQ(chained[1].text, "C");

    // Each absorption halves the weight of what came before.
    auto scores = same_line_merge({item(1, "a", 0, 0, 20, 20, 1.0), item(2, "b", 25, 0, 45, 20, 0.0),
                                   item(3, "c", 50, 0, 70, 20, 0.0)}, p);
    ASSERT_EQ(scores.size(), 1u);
    // The score runs ((1.0 + 0.0) / 2 + 0.0) / 2 = 0.25, so the first fragment ends with a quarter
    // of the weight.
    EXPECT_DOUBLE_EQ(scores[0].score, 0.25);
}

TEST(ClassifyTextType, InterfaceTextVersusRunningText) {
    struct Case {
        const char* text;
        std::array<int, 4> box;
        const char* expected;
    } cases[] = {
        {"100/200", {500, 500, 600, 520}, "UI"},
        {"12:30", {500, 500, 600, 520}, "UI"},
        {"!!!", {500, 500, 600, 520}, "UI"},
        {"Score: 10", {500, 500, 600, 520}, "UI"},
        {"HP 120", {500, 500, 600, 520}, "UI"},
        {"Level: 5", {500, 500, 600, 520}, "UI"},
        {"gold+3", {500, 500, 600, 520}, "UI"},
        {"Scoreboard", {500, 500, 600, 520}, "TEXT"},
        {"Defeat the guard", {500, 500, 700, 520}, "TEXT"},
        {"Continue", {500, 500, 600, 520}, "UI"},
        {"OK", {500, 500, 540, 520}, "UI"},       // all capitals, wide and narrow enough
        {"OK", {500, 500, 520, 520}, "TEXT"},     // all capitals but square, mid-screen
        {"OK", {500, 50, 520, 70}, "UI"},         // all capitals near the top edge
        {"NEW GAME", {500, 500, 900, 520}, "TEXT"},  // too wide for a label, mid-screen
        {"Über", {500, 500, 600, 520}, "TEXT"},
        {"第三章", {500, 500, 600, 520}, "TEXT"},  // letters without case are running text
    };
    // Digit pairs with separators, clock times, bare punctuation, a label followed by a number,
    // and some single command words count as UI; Scoreboard staying TEXT shows that a label word
    // counts only when it stands apart.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(classify_text_type(item(1, c.text, c.box[0], c.box[1], c.box[2], c.box[3]), 1000), c.expected);
    }
}

TEST(MergeScore, GapAlignmentAndShapeRules) {
    GroupingParams p;
    struct Case {
        const char* name;
        OcrItem upper, lower;
        double expected;
    } cases[] = {
        {"close six-word lines", line(kSix, 100, 100, 500, 120), line(kSix, 100, 130, 500, 150), 1.0},
        {"59 px apart, height 20", line(kSix, 100, 100, 500, 120), line(kSix, 100, 179, 500, 199), 0.0},
        {"59 px apart, height 40", line(kSix, 100, 100, 500, 140), line(kSix, 100, 199, 500, 239), 1.0},
        {"heights 20 and 12", line(kSix, 100, 100, 500, 120), line(kSix, 100, 125, 500, 137), 0.88},
        {"heights 20 and 12, short", line(kSix, 100, 100, 500, 120), line("two words", 100, 125, 500, 137), 0.68},
        {"UI and TEXT", line(kSix, 100, 100, 500, 120), line(kSix, 100, 130, 500, 150, "UI"), 0.0},
        {"both UI", line("HP 1", 100, 100, 500, 120, "UI"), line("MP 2", 100, 130, 500, 150, "UI"), 0.0},
        {"overlapping by 16 px", line(kSix, 100, 100, 500, 120), line(kSix, 100, 104, 500, 124), 0.0},
        {"left edges 100 apart", line(kSix, 100, 100, 500, 120), line("a b c", 200, 130, 700, 150), 0.0},
        {"long lines relax the edge limit", line(kSix, 100, 100, 500, 120), line(kSix, 200, 130, 600, 150),
         1.0 - 0.15 * 100 / 160 - 0.1 * 100 / 250},
    };
    // Gap 59 scores 0 for lines of height 20 but 1.0 for height 40, so the gap limit grows with
    // line height. In the last case the left edges are 100 apart on 400-pixel lines: 1 − 0.09375 −
    // 0.04 = 0.86625.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(calculate_merge_score(c.upper, c.lower, p), c.expected, 1e-9);
    }
}

// A hand-edited maximum ratio of 0 must not divide by zero; it turns the penalty off.
TEST(MergeScore, NonPositiveHeightRatioMeansNoHeightPenalty) {
    GroupingParams p;
    p.height_ratio_max = 0;
    // With the penalty turned off, heights 20 and 12 score a full 1.0 instead of 0.88.
    EXPECT_DOUBLE_EQ(calculate_merge_score(line(kSix, 100, 100, 500, 120), line(kSix, 100, 125, 500, 137), p), 1.0);
}

class MakeBlocks : public ::testing::Test {
protected:
    // Default configuration, fresh for each test; a test may change it with set.
    Config cfg{DEFAULTS()};
};

TEST_F(MakeBlocks, ParagraphsChainAndBlocksAreNumberedInReadingOrder) {
    std::vector<OcrItem> items{
        item(1, "Right column note about the quest", 1200, 300, 1600, 324),
        item(2, "The old keeper looks at you and says", 200, 600, 800, 630),
        item(3, "that the bridge fell in the storm last", 200, 640, 810, 670),
        item(4, "night and nobody can cross it now.", 200, 680, 790, 710),
        item(5, "Left note above the dialogue box here", 100, 300, 500, 324),
    };
    // Frame height 1080. The notes share y 300 and come back left before right, then the three
    // dialogue lines chained into one paragraph whose bbox is the union of all three.
    const auto blocks = make_blocks(items, 1080, cfg);
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].source_text, "Left note above the dialogue box here");
    EXPECT_EQ(blocks[1].source_text, "Right column note about the quest");
    EXPECT_EQ(blocks[2].kind, "paragraph");
    EXPECT_EQ(blocks[2].items.size(), 3u);
    EXPECT_EQ(blocks[2].bbox, (std::array<double, 4>{200, 600, 810, 710}));
    for (std::size_t i = 0; i < blocks.size(); ++i) EXPECT_EQ(blocks[i].block_id, int(i) + 1);
    // The last argument is the first block id, and numbering continues from it.
    EXPECT_EQ(make_blocks(items, 1080, cfg, 7)[0].block_id, 7);
}

TEST_F(MakeBlocks, LinesStartingAtTheSameHeightAreNeverChained) {
    // Both lines start at y 500 side by side; chaining needs one line to lie below the other.
    const auto blocks = make_blocks({item(1, kSix, 100, 500, 500, 520), item(2, kSix, 600, 500, 900, 520)}, 1080, cfg);
    EXPECT_EQ(blocks.size(), 2u);
}

TEST_F(MakeBlocks, EdgeBandsDropItemsStrictly) {
    // Top band on a 1000-pixel frame ends at 80: y1 = 79 is inside, y1 = 80 is not.
    const auto blocks = make_blocks({item(1, "inside the band", 100, 79, 400, 99), item(2, "just below it", 100, 200, 400, 220)},
                                    1000, cfg);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].source_text, "just below it");
    EXPECT_EQ(make_blocks({item(1, "kept", 100, 80, 400, 99)}, 1000, cfg).size(), 1u);

    cfg.set("right_edge_exclusion_enabled", true);
    // Right-edge exclusion is off by default; once it is on, an item at x 1850 to 1900 on a
    // 1920-wide frame is dropped. Empty input gives no blocks.
    EXPECT_TRUE(make_blocks({item(1, "at the right", 1850, 500, 1900, 520)}, 1080, cfg, 1, 1920).empty());
    EXPECT_TRUE(make_blocks({}, 1080, cfg).empty());
}

TEST_F(MakeBlocks, UserMergesComeFirstAndClaimTheirItems) {
    const OcrItem a = item(1, "Sword", 100, 300, 200, 320);
    const OcrItem b = item(2, "Deals heavy damage to armoured foes", 100, 400, 600, 420);
    const OcrItem c = item(3, "and never breaks in battle at all", 100, 430, 600, 450);
    // b and c would chain by themselves; the user joined a with b instead.
    const MergeGroups merges{{get_box_signature(a), get_box_signature(b)}};
    // A matching group becomes a block before chaining and its items are no longer available to
    // it, which leaves c on its own.
    const auto blocks = make_blocks({a, b, c}, 1080, cfg, 1, 1920, &merges);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].source_text, "Sword Deals heavy damage to armoured foes");
    EXPECT_EQ(blocks[1].source_text, "and never breaks in battle at all");
    EXPECT_EQ(blocks[1].kind, "single");

    // One found member: a single block, and that line is kept out of the chaining.
    const MergeGroups lonely{{get_box_signature(b), "deadbeef_1_1_2_2"}};
    const auto single = make_blocks({b, c}, 1080, cfg, 1, 1920, &lonely);
    ASSERT_EQ(single.size(), 2u);
    EXPECT_EQ(single[0].kind, "single");
}

TEST_F(MakeBlocks, UserMergesFollowItemsThatMovedAndChangedText) {
    const OcrItem a = item(1, "Potion of healing", 100, 300, 400, 330);
    const OcrItem b = item(2, "Restores fifty health points", 100, 500, 500, 530);
    // The first signature is built from misspelled text and edges a few pixels off, yet it still
    // finds a; the malformed entries in the same group do not stop the match.
    const MergeGroups merges{{get_box_signature("Potion of heeling", 103, 302, 398, 331), get_box_signature(b),
                              "not-a-signature", "abc_1_2_x_4"}};
    const auto blocks = make_blocks({a, b}, 1080, cfg, 1, 1920, &merges);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].kind, "paragraph");
}

// Signatures come back from hand-edited files: edges anywhere in the int range must give the
// geometric answer, not an overflowed one.
TEST(UserMerges, ExtremeEdgesInASignatureMatchByTrueGeometry) {
    const std::vector<OcrItem> lines{item(7, "Title", 100, 2, 300, 8)};
    struct Case {
        const char* signature;
        bool matches;
    } cases[] = {
        {"0_-2000000000_0_2000000000_9", true},
        {"0_-2147483648_-2147483648_2147483647_2147483647", true},
        {"0_0_0_-2147483648_9", false},
        {"0_0_-2147483648_2147483647_-2147483648", false},
    };
    // The item spans x 100 to 300 and y 2 to 8, and signature fields after the hash are x1, y1,
    // x2, y2. The first two cases enclose it with extreme values; the last two describe boxes that
    // are inverted or of zero height.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signature);
        std::unordered_set<int> used;
        ItemGroups groups;
        // used collects the ids of claimed items and groups the groups that result; both start
        // empty in each case.
        _apply_user_merges(lines, {{c.signature}}, used, groups);
        EXPECT_EQ(groups.size(), c.matches ? 1u : 0u);
        EXPECT_EQ(used.count(7), c.matches ? 1u : 0u);
    }
}

TEST_F(MakeBlocks, GrammarPassRefinesGroupsAndAFailureKeepsThem) {
    cfg.set("enable_grammar_pass", true);
    const std::vector<OcrItem> items{item(1, kSix, 100, 100, 500, 120), item(2, kSix, 100, 130, 500, 150)};
    // Hook that puts every item into its own group, undoing the chaining.
    GrammarPassHook split = [](const ItemGroups& groups, int, int) {
        ItemGroups out;
        for (const auto& g : groups) for (const auto& it : g) out.push_back({it});
        return out;
    };
    EXPECT_EQ(make_blocks(items, 1080, cfg, 1, 1920, nullptr, split).size(), 2u);

    GrammarPassHook broken = [](const ItemGroups&, int, int) -> ItemGroups { throw std::runtime_error("bad rule"); };
    // A throwing hook leaves the chained group as it was, so one block results, and the error is
    // logged to ocr.log.
    EXPECT_EQ(make_blocks(items, 1080, cfg, 1, 1920, nullptr, broken).size(), 1u);
    EXPECT_EQ(test::count_log_lines("ocr.log", "Failed to execute standalone grammar pass: bad rule"), 1);
}

TEST(BoxSignature, TextHashAndEdgesRoundedToFive) {
    const OcrItem it = item(1, "Hello", 118, 47, 381, 69);
    const std::string sig = get_box_signature(it);
    // Edges round to the nearest multiple of five: 118 to 120, 47 to 45, 381 to 380, 69 to 70;
    // negative edges round the same way, −3 to −5 and −2 to 0.
    EXPECT_EQ(sig, "8b1a9953_120_45_380_70");
    EXPECT_EQ(get_box_signature("", -3, -2, 2, 3), "d41d8cd9_-5_0_0_5");
}

}  // namespace
}  // namespace qvo
