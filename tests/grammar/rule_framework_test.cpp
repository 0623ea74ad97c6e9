/*
 * Checks how GrammarRule::apply treats items that earlier rules have already settled, using
 * VerticalMenuRule as the probe because it splits any tight stack of short entries. Items with a
 * _grammar_lock or with _grammar_resolved set form runs the rule does not see, and each run comes
 * back as a group of its own. The unlocked runs between them are passed to the rule, and the
 * results are returned in vertical order. The second test checks that last_action and last_reason
 * reset on each call, and that a disabled rule returns its input as one group.
 */
#include <gtest/gtest.h>

#include "grammar/vertical_menu_rule.h"
#include "grammar_fixtures.h"

namespace qvo {
namespace {

using test::line;
using test::make_rule;
using test::texts_of;
using test::TextGroups;

// Gives an item the kind of lock an earlier rule leaves.
OcrItem locked(OcrItem item) {
    item._grammar_lock = GrammarLock{"EarlierRule", "SPLIT", "earlier"};
    return item;
}

// Marks an item resolved without a lock; the cases show it is treated the same as a locked item.
OcrItem resolved(OcrItem item) {
    item._grammar_resolved = true;
    return item;
}

// The menu rule splits any tight stack of short entries, so what it sees is easy to tell.
TEST(GrammarRuleApply, LockedRunsAreKeptOutOfTheRulesReach) {
    const OcrItem a = line(1, "Alpha", 100, 100, 200, 120);
    const OcrItem b = line(2, "Beta", 100, 130, 200, 150);
    const OcrItem c = line(3, "Gamma", 100, 160, 200, 180);
    const OcrItem d = line(4, "Delta", 100, 190, 200, 210);
    // Occupies the same rows as Delta but is ten words long, so it fails the menu rule's word
    // limit.
    const OcrItem prose = line(5, "a line far too long to be a menu entry", 100, 190, 500, 210);

    struct Case {
        const char* what;
        ItemGroup group;
        TextGroups expected;
    } cases[] = {
        {"no lock: the rule sees the whole group", {a, b, c, d}, {{"Alpha"}, {"Beta"}, {"Gamma"}, {"Delta"}}},
        {"every item locked: untouched", {locked(a), resolved(b)}, {{"Alpha", "Beta"}}},
        {"unlocked run split, locked runs stand as groups of their own",
         {locked(a), b, c, locked(d)},
         {{"Alpha"}, {"Beta"}, {"Gamma"}, {"Delta"}}},
        {"runs follow vertical order, not stored order",
         {c, locked(a), b},
         {{"Alpha"}, {"Beta"}, {"Gamma"}}},
        {"two locked neighbours stay one group", {locked(a), resolved(b), c, d}, {{"Alpha", "Beta"}, {"Gamma"}, {"Delta"}}},
        {"the rule changes nothing: the group comes back whole, in its own order",
         {prose, locked(a), b, c},
         {{prose.text, "Alpha", "Beta", "Gamma"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto rule = make_rule<VerticalMenuRule>("VerticalMenuRule");
        // In the last case the unlocked run includes the prose line, so the rule finds no menu and
        // apply returns the group in its stored order, not sorted.
        EXPECT_EQ(texts_of(rule.apply(c.group)), c.expected);
    }
}

TEST(GrammarRuleApply, StartsEachCallFreshAndHonoursDisabledRules) {
    auto rule = make_rule<VerticalMenuRule>("VerticalMenuRule");
    // One-word entries 10 px apart give SPLIT, which sets last_action on this instance.
    rule.apply({line(1, "Alpha", 0, 0, 90, 20), line(2, "Beta", 0, 30, 90, 50)});
    ASSERT_EQ(rule.last_action, "SPLIT");
    // The first line is four words, so the same instance now finds no menu and must clear the
    // earlier action and reason.
    const ItemGroup prose{line(1, "one two three four", 0, 0, 90, 20), line(2, "Beta", 0, 30, 90, 50)};
    EXPECT_EQ(rule.apply(prose), ItemGroups{prose});
    EXPECT_EQ(rule.last_action, "NONE");
    EXPECT_EQ(rule.last_reason, "");

    auto disabled = make_rule<VerticalMenuRule>("VerticalMenuRule", Json{{"enabled", false}});
    const ItemGroup menu{line(1, "Alpha", 0, 0, 90, 20), line(2, "Beta", 0, 30, 90, 50)};
    EXPECT_EQ(disabled.apply(menu), ItemGroups{menu});
    // An empty group comes back as one empty group, not as no groups at all.
    EXPECT_EQ(disabled.apply({}), ItemGroups{ItemGroup{}});
}

}  // namespace
}  // namespace qvo
