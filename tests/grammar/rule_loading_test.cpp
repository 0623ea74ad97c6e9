/*
 * Tests load_and_sort_grammar_rules, which builds the known rules, applies the records in the
 * profiles folder's rule file, drops disabled rules and sorts the rest by priority. The fixture
 * writes that file into a temporary folder and reads back the rule names in run order. The cases
 * cover a missing file or one without records, disabling, priority defaults and ties, and unknown
 * names. They also cover the frame size handed to every rule, unreadable files that are logged and
 * ignored, wrongly typed records that throw, and the fallback to a profiles folder under the
 * working directory.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "grammar/vertical_menu_rule.h"
#include "grammar_fixtures.h"
#include "support/temp_dir.h"

namespace qvo {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// Run order when there is no file; DialogueBoundaryRule is absent because it only runs when a
// record enables it.
const Names kDefaultOrder{"DialogueRule",     "TitleBodyRule",   "RepeatedListRule",
                          "VerticalMenuRule", "ActionLabelRule", "DescriptionTailRule"};

class RuleLoading : public ::testing::Test {
protected:
    void write_rules(const std::string& json) { test::write_file(profiles / GRAMMAR_RULES_FILE, json); }

    Names order() {
        Names names;
        // Each rule is built with 720 as image_height and 1280 as image_width, as the second test
        // checks.
        for (const auto& rule : load_and_sort_grammar_rules(720, 1280, profiles)) names.push_back(rule->name);
        return names;
    }

    test::TempDir dir;
    fs::path profiles = dir.path();
};

TEST_F(RuleLoading, OrderFollowsPriorityAndTheFileReplacesWholeRecords) {
    // The default order with one named rule removed.
    auto without = [](std::string name) {
        Names n = kDefaultOrder;
        std::erase(n, name);
        return n;
    };
    struct Case {
        const char* what;
        const char* file;  // nullptr: no file
        Names expected;
    } cases[] = {
        {"no file", nullptr, kDefaultOrder},
        {"no rules member", R"({"version": 2})", kDefaultOrder},
        {"one rule disabled", R"({"rules": {"TitleBodyRule": {"enabled": false}}})", without("TitleBodyRule")},
        {"a record without priority runs at 50, after every default priority",
         R"({"rules": {"VerticalMenuRule": {"max_vertical_gap": 60}}})",
         {"DialogueRule", "TitleBodyRule", "RepeatedListRule", "ActionLabelRule", "DescriptionTailRule",
          "VerticalMenuRule"}},
        {"the boundary rule enabled at its usual priority runs second",
         R"({"rules": {"DialogueBoundaryRule": {"enabled": true, "priority": 95}}})",
         {"DialogueRule", "DialogueBoundaryRule", "TitleBodyRule", "RepeatedListRule", "VerticalMenuRule",
          "ActionLabelRule", "DescriptionTailRule"}},
        {"equal priorities keep creation order",
         R"({"rules": {"ActionLabelRule": {"priority": 100}, "DialogueRule": {"priority": 100}}})",
         {"DialogueRule", "ActionLabelRule", "TitleBodyRule", "RepeatedListRule", "VerticalMenuRule",
          "DescriptionTailRule"}},
        {"a disabled rule's members are not read",
         R"({"rules": {"DialogueBoundaryRule": {"enabled": false, "markers": ":"},
                       "TitleBodyRule": {"enabled": false, "priority": "high", "title_max_words": "5"}}})",
         without("TitleBodyRule")},
        {"unknown rule names are ignored", R"({"rules": {"NoSuchRule": {"priority": 1000}}})", kDefaultOrder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the previous case's file, so a case with a nullptr file really runs with no
        // file.
        fs::remove(profiles / GRAMMAR_RULES_FILE);
        if (c.file) write_rules(c.file);
        // A record replaces the whole default record. Giving VerticalMenuRule only a gap drops its
        // priority to 50 and moves it to the end, while rules with equal priority keep their
        // kDefaultOrder order.
        EXPECT_EQ(order(), c.expected);
    }
}

TEST_F(RuleLoading, RulesGetTheFrameSizeAndTheirOwnFallbacks) {
    write_rules(R"({"rules": {"VerticalMenuRule": {"max_vertical_gap": 60}}})");
    auto rules = load_and_sort_grammar_rules(720, 1280, profiles);
    for (const auto& rule : rules) {
        EXPECT_EQ(rule->image_height, 720);
        EXPECT_EQ(rule->image_width, 1280);
    }
    // The priority-50 rule sorts after every default, so it is last in the list.
    GrammarRule& menu = *rules.back();
    ASSERT_EQ(menu.name, "VerticalMenuRule");
    EXPECT_EQ(menu.priority, 50);

    // 55 px gaps pass the file's 60; entries of four words fail the rule's own limit of three.
    auto stack = [](const char* text) {
        // Two entries 200 px wide; the second starts at 75, 55 px below the first one's bottom at
        // 20.
        return ItemGroup{test::line(1, text, 0, 0, 200, 20), test::line(2, text, 0, 75, 200, 95)};
    };
    EXPECT_EQ(menu.apply(stack("three word entry")).size(), 2u);
    EXPECT_EQ(menu.apply(stack("a four word entry")).size(), 1u);
}

TEST_F(RuleLoading, UnreadableFileIsLoggedAndTheDefaultsApply) {
    // Each content fails to load as a whole: bad syntax, rules given as an array, a top-level
    // array, and a byte that is not valid UTF-8.
    const char* broken[] = {
        "{ not json",
        R"({"rules": ["TitleBodyRule"]})",
        R"(["rules"])",
        "{\"rules\": {\"TitleBodyRule\": {\"enabled\": false, \"note\": \"\xff\"}}}",  // not UTF-8
    };
    for (const char* content : broken) {
        SCOPED_TRACE(content);
        // app.log keeps lines from earlier cases and tests, so the check is one more line than
        // before.
        const int before = test::count_log_lines("app.log", "Failed to load grammar rules config: ");
        write_rules(content);
        EXPECT_EQ(order(), kDefaultOrder);
        EXPECT_EQ(test::count_log_lines("app.log", "Failed to load grammar rules config: "), before + 1);
    }
}

// Unlike the unreadable files, a file that parses but has a member of the wrong type makes loading
// throw; the grammar pass test sees this as a failed pass.
TEST_F(RuleLoading, WronglyTypedRecordsThrow) {
    const char* files[] = {
        R"({"rules": {"DialogueRule": {"priority": "high"}}})",
        R"({"rules": {"ActionLabelRule": {"enabled": "yes"}}})",
        R"({"rules": {"TitleBodyRule": 5}})",
        R"({"rules": {"VerticalMenuRule": {"max_vertical_gap": "45"}}})",
        R"({"rules": {"DialogueRule": {"name_indicators": [":", 1]}}})",
    };
    for (const char* content : files) {
        write_rules(content);
        EXPECT_THROW(load_and_sort_grammar_rules(1080, 1920, profiles), std::runtime_error) << content;
    }
}

TEST_F(RuleLoading, FallsBackToProfilesUnderTheWorkingDirectory) {
    test::TempDir work;
    fs::create_directories(work / "profiles");
    test::write_file(work / "profiles" / GRAMMAR_RULES_FILE, R"({"rules": {"TitleBodyRule": {"enabled": false}}})");
    const fs::path old_cwd = fs::current_path();
    // Changes the process's working directory; it is restored before any expectation runs.
    fs::current_path(work.path());

    // The fixture's profiles folder has no file yet, so the file under the working directory's
    // profiles folder is used.
    const Names from_cwd = order();
    write_rules(R"({"rules": {"ActionLabelRule": {"enabled": false}}})");
    // Once the fixture's profiles folder has its own file, that file wins over the working
    // directory's.
    const Names from_profiles = order();
    fs::current_path(old_cwd);

    Names no_title = kDefaultOrder, no_label = kDefaultOrder;
    std::erase(no_title, "TitleBodyRule");
    std::erase(no_label, "ActionLabelRule");
    EXPECT_EQ(from_cwd, no_title);
    EXPECT_EQ(from_profiles, no_label) << "the data folder's file comes first";
}

}  // namespace
}  // namespace qvo
