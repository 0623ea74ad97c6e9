/*
 * Tests each grammar rule on its own through apply, which takes one ItemGroup, returns the groups
 * it becomes and records last_action and last_reason. Each case builds items with test::line, gets
 * a fresh rule from make_rule, and compares the result through texts_of and locks_of. A group that
 * comes back as one piece must equal the input, and split pieces carry a GrammarLock that names
 * the rule, the action and the reason. The tables pin down each rule's thresholds: the speaker
 * gap, the title width and word limits, the choice ratio, the menu gap and overlap, and the
 * action-label list.
 */
#include <gtest/gtest.h>

#include "grammar/action_label_rule.h"
#include "grammar/dialogue_rule.h"
#include "grammar/repeated_list_rule.h"
#include "grammar/title_body_rule.h"
#include "grammar/vertical_menu_rule.h"
#include "grammar_fixtures.h"

namespace qvo {
namespace {

using test::line;
using test::locks_of;
using test::make_rule;
using test::texts_of;
using test::TextGroups;

TEST(DialogueRule, SpeakerLineKeptWhenCloseAndSplitOffWhenApart) {
    struct Case {
        const char* name_line;
        // Pixels from the bottom of the name line (y 120) to the top of the speech line (120 +
        // gap).
        int gap;
        const char* action;
        std::size_t groups;
    } cases[] = {
        {"[Aria]", 8, "KEEP", 1},
        {"[Aria]", 40, "KEEP", 1},
        {"[Aria]", 41, "SPLIT", 2},
        {"【Aria】", 41, "SPLIT", 2},
        {"Captain Morgan:", 41, "SPLIT", 2},   // 15 characters: still a name
        {"Captain Morgana:", 8, "NONE", 1},    // 16 characters: too long for a name
        {"Aria looks around", 8, "NONE", 1},   // no indicator
    };
    // The cases put the boundary between 40 and 41 px: a recognised name line gives KEEP at 40 or
    // less and SPLIT at 41 or more. A line the rule does not take for a name gives NONE at any
    // gap.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name_line + std::string(" gap ") + std::to_string(c.gap));
        auto rule = make_rule<DialogueRule>("DialogueRule");
        // Stored speech first: the rule must look at vertical order, not list order.
        const ItemGroup group{line(2, "We must leave before dawn.", 100, 120 + c.gap, 600, 140 + c.gap),
                              line(1, c.name_line, 100, 100, 200, 120)};
        const ItemGroups out = rule.apply(group);
        EXPECT_EQ(rule.last_action, c.action);
        ASSERT_EQ(out.size(), c.groups);
        if (c.groups == 1) {
            // KEEP and NONE both return the group exactly as given, stored order included.
            EXPECT_EQ(out[0], group) << "unchanged and unlocked";
            continue;
        }
        // The split pieces come out name first, even though the speech was stored first.
        EXPECT_EQ(texts_of(out), (TextGroups{{c.name_line}, {"We must leave before dawn."}}));
        EXPECT_EQ(locks_of(out), (std::vector<std::vector<bool>>{{true}, {true}}));
        // Both pieces are locked; the name piece's lock is checked field by field.
        EXPECT_EQ(*out[0][0]._grammar_lock, (GrammarLock{"DialogueRule", "SPLIT", "dialogue_name_large_gap"}));
    }
    auto rule = make_rule<DialogueRule>("DialogueRule");
    // Name bottom 120, speech top 128: an 8 px gap gives KEEP with the reason that appears in the
    // dump history.
    rule.apply({line(1, "[Aria]", 100, 100, 200, 120), line(2, "Hello.", 100, 128, 200, 148)});
    EXPECT_EQ(rule.last_reason, "dialogue_pattern_detected");
}

TEST(TitleBodyRule, ShortTitlesCutFromTheirBodies) {
    // Group width 600 (x 0..600); a title is at most 0.6 of it and at most five words.
    const OcrItem title = line(1, "Ancient Ruins", 0, 100, 200, 120);
    const OcrItem body1 = line(2, "The ruins hold many old secrets", 0, 130, 600, 150);
    const OcrItem body2 = line(3, "and six more words are found here", 0, 160, 600, 180);
    const OcrItem title2 = line(4, "Old Forest", 0, 190, 200, 210);
    // Full width but only three words, which the cases show is too few for a body.
    const OcrItem short_body = line(5, "wide short line", 0, 220, 600, 240);

    struct Case {
        const char* what;
        ItemGroup group;
        TextGroups expected;
        // For each output piece, whether each of its items is locked, in output order.
        std::vector<std::vector<bool>> locks;
    } cases[] = {
        {"title above a two-line body: only the title is locked",
         {title, body1, body2},
         {{"Ancient Ruins"}, {body1.text, body2.text}},
         {{true}, {false, false}}},
        {"a one-line body is locked with its title",
         {title, body1},
         {{"Ancient Ruins"}, {body1.text}},
         {{true}, {true}}},
        {"a body of too few words is not cut",
         {title, short_body},
         {{"Ancient Ruins", "wide short line"}},
         {{false, false}}},
        {"a second title starts a new section even where its body is too short",
         {title, body1, body2, title2, short_body},
         {{"Ancient Ruins"}, {body1.text, body2.text}, {"Old Forest", "wide short line"}},
         {{true}, {false, false}, {false, false}}},
        {"cut at a title without any body test passing: nothing locked",
         {body1, title2, short_body},
         {{body1.text}, {"Old Forest", "wide short line"}},
         {{false}, {false, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto rule = make_rule<TitleBodyRule>("TitleBodyRule");
        const ItemGroups out = rule.apply(c.group);
        EXPECT_EQ(texts_of(out), c.expected);
        EXPECT_EQ(locks_of(out), c.locks);
        // Any cut counts as SPLIT with the same reason, even in the last case where nothing is
        // locked; without a cut the reason is empty.
        EXPECT_EQ(rule.last_action, c.expected.size() > 1 ? "SPLIT" : "NONE");
        EXPECT_EQ(rule.last_reason, c.expected.size() > 1 ? "short_title_long_body" : "");
    }
}

// is_list_choice judges a single line; the table covers number, letter, bracket and bullet
// markers, full-width and Arabic-Indic digits, and the space after the delimiter.
TEST(RepeatedListRule, RecognisesChoicesWithUnicodeDigitsAndSpaces) {
    struct Case {
        const char* text;
        bool choice;
    } cases[] = {
        {"1. Attack", true},
        {"2) Defend", true},
        {"» 3: Flee", true},
        {"> 4 ] Talk", true},
        {"[3] Run", true},
        {"a) Yes", true},
        {"[b] No", true},
        {"• Potion", true},
        {"★★ Rare sword", true},
        {"１． Attack", false},        // full-width full stop is not a number delimiter
        {"１. Attack", true},          // full-width digit
        {"٣. Attack", true},           // Arabic-Indic digit
        {"1.\u3000Attack", true},      // ideographic space
        {"1.Attack", false},           // no space after the delimiter
        {"12:30", false},
        {"Attack", false},
        {"-", false},                  // a bullet needs something after it
        {"ab. Attack", false},
    };
    for (const auto& c : cases) {
        // Converts from UTF-8 so the non-ASCII markers reach the function as characters, not as
        // raw bytes.
        EXPECT_EQ(is_list_choice(QString::fromUtf8(c.text)), c.choice) << c.text;
    }
}

TEST(RepeatedListRule, SplitsAListFromSeventyPercentOfChoices) {
    // Three of the four lines are choices, a ratio of 0.75, which is at or above the 0.7 the test
    // name gives.
    const OcrItem question = line(1, "What will you do?", 100, 100, 400, 120);
    const OcrItem attack = line(2, "1. Attack", 100, 130, 250, 150);
    const OcrItem defend = line(3, "2. Defend", 100, 160, 250, 180);
    const OcrItem flee = line(4, "3. Flee", 100, 190, 250, 210);

    auto rule = make_rule<RepeatedListRule>("RepeatedListRule");
    // The plain line stored last still comes out first: groups are ordered by position.
    const ItemGroups out = rule.apply({attack, defend, flee, question});
    EXPECT_EQ(texts_of(out), (TextGroups{{"What will you do?"}, {"1. Attack"}, {"2. Defend"}, {"3. Flee"}}));
    // Only the choices are locked; the question becomes its own unlocked group.
    EXPECT_EQ(locks_of(out), (std::vector<std::vector<bool>>{{false}, {true}, {true}, {true}}));
    EXPECT_EQ(rule.last_action, "SPLIT");
    // The ratio appears in the reason with two decimals: 3 of 4 reads 0.75, and 2 of 2 below reads
    // 1.00.
    EXPECT_EQ(rule.last_reason, "repeated_list_detected_ratio_0.75");
    EXPECT_EQ(out[1][0]._grammar_lock->reason, "repeated_list_detected_ratio_0.75");

    const ItemGroup two_of_three{question, attack, defend};  // ratio 0.67
    // 2 of 3 is 0.67, below 0.7, so the group comes back unchanged as a single piece.
    EXPECT_EQ(rule.apply(two_of_three), ItemGroups{two_of_three});
    EXPECT_EQ(rule.last_action, "NONE");

    const ItemGroups all = rule.apply({attack, defend});
    EXPECT_EQ(texts_of(all), (TextGroups{{"1. Attack"}, {"2. Defend"}})) << "no empty group for the plain lines";
    EXPECT_EQ(rule.last_reason, "repeated_list_detected_ratio_1.00");
}

TEST(VerticalMenuRule, TightStackOfShortEntriesBecomesOneGroupEach) {
    // Builds four entries, each 160 px wide and 20 px tall, all one word except possibly the
    // second. A non-zero overlap_gap replaces only the gap after the second entry. E.g. with -10
    // the tops are at 100, 140, 150 and 190, so the second entry ends at 160, 10 px below the
    // third's top.
    auto stack = [](int gap, const char* second, int overlap_gap = 0) {
        ItemGroup g;
        const char* texts[] = {"Inventory", second, "Journal", "Quit"};
        int y = 100;
        for (int i = 0; i < 4; ++i) {
            g.push_back(line(i + 1, texts[i], 100, y, 260, y + 20));
            y += 20 + (i == 1 && overlap_gap ? overlap_gap : gap);
        }
        return g;
    };
    struct Case {
        const char* what;
        ItemGroup group;
        std::size_t groups;
    } cases[] = {
        {"one-word entries 20 px apart", stack(20, "Map"), 4},
        {"gap at the limit", stack(45, "Map"), 4},
        {"one gap of 46 px", stack(20, "Map", 46), 1},
        {"one entry of four words", stack(20, "Map of the world"), 1},
        {"overlap of 10 px still counts", stack(20, "Map", -10), 4},
        {"overlap of 11 px does not", stack(20, "Map", -11), 1},
    };
    // Gaps up to 45 px and overlaps up to 10 px give one group per entry. A 46 px gap, an 11 px
    // overlap or a four-word entry leaves the whole stack as one group.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto rule = make_rule<VerticalMenuRule>("VerticalMenuRule");
        const ItemGroups out = rule.apply(c.group);
        ASSERT_EQ(out.size(), c.groups);
        if (c.groups == 1) {
            EXPECT_EQ(out[0], c.group);
            continue;
        }
        EXPECT_EQ(rule.last_reason, "vertical_menu_detected");
        // Every piece carries the same lock.
        for (const auto& g : out) EXPECT_EQ(*g[0]._grammar_lock, (GrammarLock{"VerticalMenuRule", "SPLIT", "vertical_menu_detected"}));
    }
}

TEST(ActionLabelRule, ButtonLabelUnderATextStandsApart) {
    const OcrItem text = line(1, "Do you want to sell the sword?", 100, 100, 500, 120);
    struct Case {
        const char* label;
        // Extra configuration passed to make_rule. In the last case, the lowercase label list
        // together with a word limit of 0 keeps "Cancel" from splitting.
        Json changes;
        bool split;
    } cases[] = {
        {"Cancel", Json::object(), true},
        {"  OK ", Json::object(), true},
        {"Cancel all", Json::object(), false},
        {"Cancel", Json{{"action_labels", Json::array({"cancel"})}, {"max_words", 0}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto rule = make_rule<ActionLabelRule>("ActionLabelRule", c.changes);
        // The label, 80 px wide and 20 px below the question, is stored before it.
        const ItemGroup group{line(2, c.label, 250, 140, 330, 160), text};
        const ItemGroups out = rule.apply(group);
        if (!c.split) {
            EXPECT_EQ(out, ItemGroups{group});
            continue;
        }
        // The question comes out first, following vertical order. The expected label text also
        // goes through line, so it matches whatever form line stores the padded label in.
        EXPECT_EQ(texts_of(out), (TextGroups{{text.text}, {line(0, c.label, 0, 0, 1, 1).text}}));
        EXPECT_EQ(locks_of(out), (std::vector<std::vector<bool>>{{true}, {true}}));
        EXPECT_EQ(rule.last_reason, "action_label_isolated");
    }

    // A record without a label list recognises nothing.
    ActionLabelRule bare("ActionLabelRule", Json{{"priority", 70}});
    const ItemGroup group{text, line(2, "Cancel", 250, 140, 330, 160)};
    EXPECT_EQ(bare.apply(group), ItemGroups{group});
}

}  // namespace
}  // namespace qvo
