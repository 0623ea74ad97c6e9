/*
 * Runs the grammar pass end to end through make_blocks and checks the resulting blocks, their
 * locks and the JSON debug dump the pass writes. A screen of six OCR lines is grouped twice, once
 * by geometry alone and once with the hook from make_grammar_pass_hook, and each result is
 * compared with the fixture's two expected groupings. The fixture holds a Config with the pass
 * enabled and a temporary directory for the profiles and dump folders, so each test reads back
 * exactly what it wrote. Other tests break the rule file, the pass or the dump location and check
 * what gets logged and which grouping comes out. One test runs two passes in parallel against a
 * reading thread to check that the dump is only ever seen whole.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/config.h"
#include "core/paths.h"
#include "grammar/grammar_pass.h"
#include "grammar_fixtures.h"
#include "ocr/grouping.h"
#include "support/temp_dir.h"

namespace qvo {
namespace {

namespace fs = std::filesystem;
using test::TextGroups;

// Builds an OCR item with a fixed confidence of 0.9 and a box given as x1, y1, x2, y2; e.g.
// item(1, "Inventory", 100, 300, 260, 320) is 160 px wide and 20 px tall.
OcrItem item(int id, const std::string& text, int x1, int y1, int x2, int y2) {
    return make_ocr_item(id, text, 0.9, {x1, y1, x2, y2});
}

// A menu of four one-word entries, which the geometry chains into one paragraph, and a
// speaker line close above its speech.
std::vector<OcrItem> screen() {
    // The menu boxes are 20 px tall with 20 px gaps (320 to 340, 360 to 380, 400 to 420). The
    // speaker line ends at 620 and its speech starts at 630, 10 px below. The 160 px between 440
    // and 600 keeps the menu and the dialogue apart in the geometric grouping.
    return {item(1, "Inventory", 100, 300, 260, 320), item(2, "Journal", 100, 340, 250, 360),
            item(3, "Crafting", 100, 380, 255, 400),  item(4, "Épée", 100, 420, 240, 440),
            item(5, "[Aria]", 100, 600, 200, 620),    item(6, "We must leave now.", 100, 630, 500, 650)};
}

// Reduces blocks to their item texts in block and item order, so a grouping can be compared with a
// TextGroups literal without ids or boxes getting in the way.
TextGroups block_texts(const std::vector<TranslationBlock>& blocks) {
    TextGroups out;
    for (const auto& b : blocks) {
        out.emplace_back();
        for (const auto& it : b.items) out.back().push_back(it.text);
    }
    return out;
}

class GrammarPass : public ::testing::Test {
protected:
    // Every fixture test runs with the pass switched on; the test outside the fixture sets the
    // flag itself.
    GrammarPass() { cfg.set("enable_grammar_pass", true); }

    std::vector<TranslationBlock> blocks(const GrammarPassHook& hook) {
        // The hook is the only argument that differs from the geometry-only call in the first
        // test, so any change in the grouping comes from the pass.
        return make_blocks(screen(), 1080, cfg, 1, 1920, nullptr, hook);
    }
    // Builds a fresh hook on each call from the fixture's temporary paths, so these tests never
    // write into the real data folder.
    GrammarPassHook hook() { return make_grammar_pass_hook(paths); }
    fs::path dump_file() const { return paths.dump_dir / DEBUG_DUMP_FILE; }
    // Reads the file back from disk rather than any in-memory result, so the assertions see what
    // was actually written.
    Json dump() const { return Json::parse(test::read_file(dump_file())); }

    Config cfg;
    test::TempDir dir;
    // Profiles and dumps live in separate folders, so the dump-failure cases can delete and block
    // "dumps" without touching a rule file.
    GrammarPassPaths paths{dir / "profiles", dir / "dumps" / "ui_layout"};
    // geometric is what make_blocks yields without the hook: the menu chained into one group and
    // the speaker kept with the speech. refined is the expected result with the pass: each menu
    // entry on its own and the dialogue unchanged.
    const TextGroups geometric{{"Inventory", "Journal", "Crafting", "Épée"}, {"[Aria]", "We must leave now."}};
    const TextGroups refined{{"Inventory"}, {"Journal"}, {"Crafting"}, {"Épée"}, {"[Aria]", "We must leave now."}};
};

TEST_F(GrammarPass, RefinesTheGroupingAndDumpsWhatItDecided) {
    // Checks the starting point first, so a change in the geometric grouping fails here instead of
    // looking like a fault in the pass.
    ASSERT_EQ(block_texts(make_blocks(screen(), 1080, cfg, 1, 1920)), geometric) << "the geometry alone";
    const auto out = blocks(hook());
    EXPECT_EQ(block_texts(out), refined);
    // Returned blocks are numbered from 1, while the dump below numbers the same blocks from 0.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(out[i].block_id, i + 1);
    EXPECT_EQ(out[0].kind, "single");
    EXPECT_EQ(out[4].kind, "paragraph");
    // Only items a rule split carry a lock; the dialogue rule's KEEP leaves its items unlocked.
    EXPECT_EQ(out[0].items[0]._grammar_lock->rule, "VerticalMenuRule");
    EXPECT_FALSE(out[4].items[0]._grammar_lock.has_value()) << "a kept dialogue is not locked";

    // final_blocks follows the output order, and grammar_pass_history lists the dialogue rule's
    // decision before the menu rule's. Every final block reports single_item_default with no split
    // reasons.
    const Json expected = Json::parse(R"({
      "configuration": {"enable_grammar_pass": true, "rule_version": 3},
      "regions_analysis": [],
      "final_blocks": [
        {"block_id": 0, "texts": ["Inventory"], "items": [{"id": 1, "box": [100, 300, 260, 320]}],
         "merge_reasons": ["single_item_default"], "split_reasons": []},
        {"block_id": 1, "texts": ["Journal"], "items": [{"id": 2, "box": [100, 340, 250, 360]}],
         "merge_reasons": ["single_item_default"], "split_reasons": []},
        {"block_id": 2, "texts": ["Crafting"], "items": [{"id": 3, "box": [100, 380, 255, 400]}],
         "merge_reasons": ["single_item_default"], "split_reasons": []},
        {"block_id": 3, "texts": ["Épée"], "items": [{"id": 4, "box": [100, 420, 240, 440]}],
         "merge_reasons": ["single_item_default"], "split_reasons": []},
        {"block_id": 4, "texts": ["[Aria]", "We must leave now."],
         "items": [{"id": 5, "box": [100, 600, 200, 620]}, {"id": 6, "box": [100, 630, 500, 650]}],
         "merge_reasons": ["single_item_default"], "split_reasons": []}
      ],
      "grammar_pass_history": [
        {"rule": "DialogueRule", "action": "KEEP", "reason": "dialogue_pattern_detected",
         "item_ids": [5, 6], "texts": ["[Aria]", "We must leave now."]},
        {"rule": "VerticalMenuRule", "action": "SPLIT", "reason": "vertical_menu_detected",
         "item_ids": [1, 2, 3, 4], "texts": ["Inventory", "Journal", "Crafting", "Épée"]}
      ]
    })");
    EXPECT_EQ(dump(), expected) << "ordered comparison: members in their documented order";
    const std::string raw = test::read_file(dump_file());
    // rfind with a start position of 0 returns 0 only when the text begins with the given prefix.
    // That pins down two-space pretty printing with configuration as the first member.
    EXPECT_EQ(raw.rfind("{\n  \"configuration\": {\n    \"enable_grammar_pass\": true,", 0), 0u) << raw;
    EXPECT_NE(raw.find("\"Épée\""), std::string::npos) << "non-ASCII written as is";
    // app.log is shared across tests; the expected count of exactly one ties the success line to
    // this dump's full path.
    EXPECT_EQ(test::count_log_lines("app.log", "Successfully saved QVO UI Layout report to " + dump_file().string()), 1);
}

TEST_F(GrammarPass, DumpIsWrittenWhenNothingChanges) {
    const std::vector<OcrItem> prose{item(1, "The rain had not stopped for three whole days", 100, 100, 700, 120),
                                     item(2, "and the river was rising past the old bridge", 100, 130, 690, 150)};
    const auto out = make_blocks(prose, 1080, cfg, 1, 1920, nullptr, hook());
    ASSERT_EQ(out.size(), 1u);
    const Json written = dump();
    EXPECT_EQ(written["final_blocks"].size(), 1u);
    // When no rule acted, the history is written as an empty array rather than left out.
    EXPECT_EQ(written["grammar_pass_history"], Json::array());
}

TEST_F(GrammarPass, MalformedRuleFileFallsBackToTheDefaults) {
    fs::create_directories(paths.profiles_dir);
    // Truncated JSON: loading logs one failure and the built-in rules still produce the refined
    // grouping.
    test::write_file(paths.profiles_dir / "grammar_rules_config.json", "{\"rules\": {");
    EXPECT_EQ(block_texts(blocks(hook())), refined);
    EXPECT_EQ(test::count_log_lines("app.log", "Failed to load grammar rules config: "), 1);
    // The failure stays inside rule loading; the pass itself is not reported as failed.
    EXPECT_EQ(test::count_log_lines("ocr.log", "Failed to execute standalone grammar pass"), 0);
}

TEST_F(GrammarPass, AFailingPassKeepsTheGeometricGrouping) {
    fs::create_directories(paths.profiles_dir);
    // This file parses, but the gap is a string instead of a number. Unlike the malformed file
    // above, that makes the whole pass fail.
    test::write_file(paths.profiles_dir / "grammar_rules_config.json",
                     R"({"rules": {"VerticalMenuRule": {"max_vertical_gap": "45"}}})");
    const auto out = blocks(hook());
    // When the pass fails, the geometric grouping is returned and no item carries a lock.
    EXPECT_EQ(block_texts(out), geometric);
    for (const auto& b : out) {
        for (const auto& it : b.items) EXPECT_FALSE(it._grammar_lock.has_value());
    }
    EXPECT_EQ(test::count_log_lines(
                  "ocr.log", "Failed to execute standalone grammar pass: VerticalMenuRule: 'max_vertical_gap' must be a number"),
              1);
}

TEST_F(GrammarPass, DumpFailuresAreLoggedAndDoNotAffectTheBlocks) {
    // Each case damages the dump location in a different way and names the app.log line its
    // failure must produce exactly once.
    struct Case {
        const char* what;
        std::function<void()> sabotage;
        const char* log_line;
    } cases[] = {
        {"folder cannot be created", [&] { test::write_file(dir / "dumps", "a file in the way"); },
         "Failed to create QVO UI Layout debug directory: "},
        {"file cannot be replaced", [&] { fs::create_directories(dump_file()); },
         "Failed to write QVO UI Layout debug log: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case with no dumps folder, so the previous case's obstacle is gone.
        fs::remove_all(dir / "dumps");
        c.sabotage();
        // The blocks come out refined whether or not the dump was written.
        EXPECT_EQ(block_texts(blocks(hook())), refined);
        EXPECT_EQ(test::count_log_lines("app.log", c.log_line), 1);
    }
    // After the last case the directory at the dump path must still be there, and the loop below
    // checks that the dump folder holds nothing else.
    EXPECT_TRUE(fs::is_directory(dump_file())) << "nothing left in place of the blocked file";
    for (const auto& entry : fs::directory_iterator(paths.dump_dir)) {
        EXPECT_EQ(entry.path().filename(), DEBUG_DUMP_FILE) << "no temporary file left behind";
    }
}

TEST_F(GrammarPass, ConcurrentPassesNeverLeaveAMixedDump) {
    // The cycle thread and the GUI thread group different frames at the same moment.
    const std::vector<OcrItem> other{item(1, "1. Attack", 100, 100, 250, 120), item(2, "2. Defend", 100, 130, 250, 150),
                                     item(3, "3. Flee", 100, 160, 250, 180)};
    std::atomic<bool> running{true};
    // Each writer runs 40 passes over its own items with a fresh hook each time, and all of them
    // write the same dump file.
    auto pass = [&](const std::vector<OcrItem>& items) {
        for (int i = 0; i < 40; ++i) make_blocks(items, 1080, cfg, 1, 1920, nullptr, hook());
    };
    int torn = 0, seen = 0;
    // Polls the dump until both writers finish; an empty read, when the file is absent or empty,
    // is skipped and not counted.
    std::thread reader([&] {
        while (running) {
            const std::string text = test::read_file(dump_file());
            if (text.empty()) continue;
            ++seen;
            // Parsing with exceptions turned off yields a discarded value for text that is not
            // complete JSON, and that counts as a torn read.
            const Json parsed = Json::parse(text, nullptr, false);
            if (parsed.is_discarded()) {
                ++torn;
                continue;
            }
            const auto n = parsed["final_blocks"].size();
            // The test expects 5 final blocks from the screen and 3 from the choice list; any
            // other count means two writes got mixed together.
            if (n != 5 && n != 3) ++torn;
        }
    });
    std::thread a(pass, screen());
    std::thread b(pass, other);
    a.join();
    b.join();
    // Stops the reader only after both writers have joined, so it can still observe the final
    // write.
    running = false;
    reader.join();
    EXPECT_EQ(torn, 0) << "of " << seen << " reads";
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(paths.dump_dir)) ++files;
    EXPECT_EQ(files, 1u) << "no temporary file left behind";
}

// Uses the default paths, so this test writes into the real data folder rather than a temporary
// one.
TEST(GrammarPassDefaults, UsesTheDataFolder) {
    const GrammarPassPaths paths = default_grammar_pass_paths();
    EXPECT_EQ(paths.profiles_dir, profiles_dir());
    EXPECT_EQ(paths.dump_dir, get_app_data_dir() / "debug_dumps" / "ui_layout");

    Config cfg;
    cfg.set("enable_grammar_pass", true);
    make_blocks({item(1, "Hello there, traveller.", 100, 100, 400, 120)}, 1080, cfg, 1, 1920, nullptr,
                make_grammar_pass_hook());
    // Only the file's existence is checked, not its content.
    EXPECT_TRUE(fs::exists(paths.dump_dir / DEBUG_DUMP_FILE));
}

}  // namespace
}  // namespace qvo
