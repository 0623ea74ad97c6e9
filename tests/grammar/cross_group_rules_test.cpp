/*
 * Tests two grammar rules that act across item groups. DescriptionTailRule appends a short
 * one-line group to the group above it, and DialogueBoundaryRule scores lines as speakers and cuts
 * a group before each one. make_rule builds each rule from its built-in record with per-test
 * overrides, and apply_all takes a list of groups. Outputs are compared as whole groups, as texts,
 * or by which items carry a lock. A joined or split item is expected to carry a GrammarLock naming
 * the rule, action and reason, and items that are already locked or resolved are left alone.
 */
#include <gtest/gtest.h>

#include "grammar/description_tail_rule.h"
#include "grammar/dialogue_boundary_rule.h"
#include "grammar_fixtures.h"

namespace qvo {
namespace {

using test::line;
using test::locks_of;
using test::make_rule;
using test::texts_of;
using test::TextGroups;

TEST(DescriptionTailRule, JoinsAShortContinuationToTheGroupAbove) {
    // Every case keeps the description's first line fixed and varies only its last line and the
    // candidate tail.
    const std::string ancient = "Deep in the cave, the ancient";
    struct Case {
        const char* what;
        std::string last_line;
        OcrItem tail;
        bool joined;
    } cases[] = {
        {"same left edge, 10 px lower", ancient, line(3, "sword lies.", 100, 160, 220, 180), true},
        {"gap of 20 px", ancient, line(3, "sword lies.", 100, 170, 220, 190), true},
        {"centred under the line", ancient, line(3, "sword lies.", 340, 160, 460, 180), true},
        {"upper-case start after a lower-case end", ancient, line(3, "Sword lies.", 100, 160, 220, 180), true},
        {"digit start after a comma", "You will need at least,", line(3, "3 keys.", 100, 160, 180, 180), true},
        {"line above ends with a full stop", "Deep in the cave, the sword.", line(3, "sword lies.", 100, 160, 220, 180), false},
        {"line above ends with a comma, tail capitalised", "Deep in the cave, the ancient,",
         line(3, "Sword lies.", 100, 160, 220, 180), false},
        {"gap of 21 px", ancient, line(3, "sword lies.", 100, 171, 220, 191), false},
        {"tail overlaps the line above", ancient, line(3, "sword lies.", 100, 145, 220, 165), false},
        {"four words", ancient, line(3, "sword lies in wait.", 100, 160, 300, 180), false},
        {"not aligned", ancient, line(3, "sword lies.", 130, 160, 250, 180), false},
        {"under an all-capitals heading", "QUEST LOG ENTRY", line(3, "sword lies.", 100, 160, 220, 180), false},
        {"all-capitals tail", ancient, line(3, "SWORD LIES", 100, 160, 220, 180), false},
        {"two words above", "The ancient", line(3, "sword lies.", 100, 160, 220, 180), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The description's lines span x 100-700 at y 100-120 and 130-150. Tails are placed
        // against the last line: y1 160 is 10 px below its bottom, y1 170 is a 20 px gap and
        // joins, y1 171 does not, and x 340-460 shares its centre of 400.
        const ItemGroup description{line(1, "An old legend tells of a place where", 100, 100, 700, 120),
                                    line(2, c.last_line, 100, 130, 700, 150)};
        auto rule = make_rule<DescriptionTailRule>("DescriptionTailRule");
        // The tail is passed as a group of its own, after the description.
        const ItemGroups out = rule.apply_all({description, {c.tail}});
        if (!c.joined) {
            // A refused join must return the input unchanged.
            EXPECT_EQ(out, (ItemGroups{description, {c.tail}}));
            continue;
        }
        ASSERT_EQ(out.size(), 1u);
        ASSERT_EQ(out[0].size(), 3u);
        // The tail becomes the third item, keeping its text and gaining a MERGE lock.
        const OcrItem& joined = out[0][2];
        EXPECT_EQ(joined.text, c.tail.text);
        EXPECT_EQ(*joined._grammar_lock, (GrammarLock{"DescriptionTailRule", "MERGE", "description_tail_merged"}));
        EXPECT_TRUE(joined._grammar_resolved);
    }
}

TEST(DescriptionTailRule, LeavesLockedTailsAndMultiLineGroupsAlone) {
    const ItemGroup description{line(1, "Deep in the cave, the ancient", 100, 130, 700, 150)};
    OcrItem tail = line(2, "sword lies.", 100, 160, 220, 180);
    // A lock from another rule keeps this tail where it is.
    tail._grammar_lock = GrammarLock{"VerticalMenuRule", "SPLIT", "vertical_menu_detected"};
    auto rule = make_rule<DescriptionTailRule>("DescriptionTailRule");
    EXPECT_EQ(rule.apply_all({description, {tail}}).size(), 2u);

    // A group of two lines is not treated as a tail.
    const ItemGroup two_lines{line(2, "sword lies", 100, 160, 220, 180), line(3, "here.", 100, 190, 200, 210)};
    EXPECT_EQ(rule.apply_all({description, two_lines}).size(), 2u);

    // A grown group is measured by its new last line, so a second tail can follow the first.
    const ItemGroups chained = rule.apply_all({{line(1, "An old legend tells of the", 100, 100, 700, 120)},
                                               {line(2, "great and", 100, 130, 220, 150)},
                                               {line(3, "sword.", 100, 160, 200, 180)}});
    EXPECT_EQ(texts_of(chained), (TextGroups{{"An old legend tells of the", "great and"}, {"sword."}}))
        << "'great and' has two words, too few to carry a further tail";
}

TEST(DialogueBoundaryRule, SpeakerScore) {
    struct Case {
        const char* text;
        int y1;
        double score;
    } cases[] = {
        {"Aria: We must go.", 600, 65},      // 20 marker + 10 name + 20 body + 15 preferred band
        {"【Aria】 We must go.", 600, 80},   // bracketed name: 15 more
        {"[Aria] We must go.", 600, 80},
        {"Aria: We must go.", 200, 60},      // outside the preferred band: 10
        {"Aria: We must go.", 100, -100},    // top 15 % of the frame
        {"Aria:", 600, -100},                // no speech after the marker
        {"Quest: Find the key", 600, -100},
        {"Tip: Press E", 600, -100},
        {"Main Quest: Go north", 600, -100},
        {"12:30 Meeting", 600, -100},
        {"https://example.org: see here", 600, -100},
        {"Sir Aria the Brave: Hello", 600, -100},  // four words: not a name
        {"The guards are near.", 600, 0},           // no marker
        {"", 600, 0},
        {"Aria：急げ", 600, 65},                     // full-width colon
    };
    // Scores are compared exactly for a line box from y1 to y1 + 20; moving the same line from y
    // 600 to 200 costs 5 points, and at y 100 it is rejected with -100.
    auto rule = make_rule<DialogueBoundaryRule>("DialogueBoundaryRule", Json{{"enabled", true}});
    for (const auto& c : cases) {
        EXPECT_EQ(rule.speaker_score(line(1, c.text, 100, c.y1, 500, c.y1 + 20)), c.score) << c.text << " at " << c.y1;
    }

    auto relaxed = make_rule<DialogueBoundaryRule>(
        "DialogueBoundaryRule", Json{{"require_body_after_marker", false}, {"position_hint", {{"enabled", false}}}});
    // With no body required and no position hint, "Aria:" at y 100 scores 40 instead of being
    // rejected.
    EXPECT_EQ(relaxed.speaker_score(line(1, "Aria:", 100, 100, 300, 120)), 40);
}

TEST(DialogueBoundaryRule, CutsAGroupBeforeEverySpeaker) {
    const OcrItem aria = line(1, "Aria: We must go.", 100, 600, 500, 620);
    const OcrItem narration = line(2, "The guards are near.", 100, 630, 500, 650);
    const OcrItem bren = line(3, "Bren: Then run!", 100, 660, 500, 680);
    const OcrItem intro = line(4, "Night falls on the city.", 100, 570, 500, 590);
    auto rule = make_rule<DialogueBoundaryRule>("DialogueBoundaryRule", Json{{"enabled", true}});

    // The input is not in reading order; the output puts aria and the narration first and cuts
    // before bren.
    const ItemGroups out = rule.apply_all({{bren, aria, narration}});
    EXPECT_EQ(texts_of(out), (TextGroups{{aria.text, narration.text}, {bren.text}}));
    // Every item in both resulting groups carries a lock.
    EXPECT_EQ(locks_of(out), (std::vector<std::vector<bool>>{{true, true}, {true}}));
    EXPECT_TRUE(out[0][1]._grammar_resolved);
    EXPECT_EQ(*out[1][0]._grammar_lock, (GrammarLock{"DialogueBoundaryRule", "SPLIT", "dialogue_boundary_detected"}));
    EXPECT_EQ(rule.last_action, "SPLIT");

    // A line above the first speaker stays in a group of its own, and each speaker starts a new
    // group.
    EXPECT_EQ(texts_of(rule.apply_all({{intro, aria, bren}})), (TextGroups{{intro.text}, {aria.text}, {bren.text}}));

    const ItemGroups one_speaker{{aria, narration}, {bren}};
    // A grouping already cut at each speaker comes back unchanged.
    EXPECT_EQ(rule.apply_all(one_speaker), one_speaker);

    OcrItem settled = bren;
    settled._grammar_resolved = true;
    const ItemGroups with_settled{{aria, narration, settled}};
    EXPECT_EQ(rule.apply_all(with_settled), with_settled) << "a settled line is no speaker";

    // The default record leaves the rule off, so nothing is split.
    auto disabled = make_rule<DialogueBoundaryRule>("DialogueBoundaryRule");
    const ItemGroups dialogue{{aria, narration, bren}};
    EXPECT_EQ(disabled.apply_all(dialogue), dialogue);

    // A rule file asking for no speakers at all, with none found: nothing to cut at.
    auto no_minimum = make_rule<DialogueBoundaryRule>(
        "DialogueBoundaryRule", Json{{"enabled", true}, {"min_speaker_count", 0}, {"speaker_threshold", 1000}});
    EXPECT_EQ(no_minimum.apply_all(dialogue), dialogue);
}

TEST(DialogueBoundaryRule, WrongTypesInTheRecordAreRejected) {
    // Each override gives a field the wrong JSON type, and construction must throw runtime_error.
    EXPECT_THROW(make_rule<DialogueBoundaryRule>("DialogueBoundaryRule", Json{{"markers", ":"}}), std::runtime_error);
    EXPECT_THROW(make_rule<DialogueBoundaryRule>("DialogueBoundaryRule", Json{{"position_hint", {{"enabled", "yes"}}}}),
                 std::runtime_error);
    EXPECT_THROW(make_rule<DialogueBoundaryRule>("DialogueBoundaryRule", Json{{"speaker_threshold", nullptr}}),
                 std::runtime_error);
}

}  // namespace
}  // namespace qvo
