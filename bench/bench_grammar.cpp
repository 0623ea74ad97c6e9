// make_blocks with the grammar pass on, on a screenful of 100 OCR items: menus, numbered
// choices, paragraphs and dialogue. Every call reads the rule file and writes the debug dump.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <stdlib.h>

#include "core/config.h"
#include "grammar/grammar_pass.h"
#include "grammar/rule_loader.h"
#include "ocr/grouping.h"

namespace {

namespace fs = std::filesystem;

// Lays out 20 clusters of five lines each (100 items) on a grid four clusters wide. The clusters
// cycle through menu, numbered list, prose and dialogue.
std::vector<qvo::OcrItem> hundred_items() {
    const char* menu[] = {"Inventory", "Journal", "Crafting", "Travel", "Quit"};
    const char* list[] = {"1. Attack", "2. Defend", "3. Flee", "4. Talk", "5. Wait"};
    const char* prose = "the rain had not stopped for three whole days";
    std::vector<qvo::OcrItem> items;
    int id = 1;
    for (int cluster = 0; cluster < 20; ++cluster) {
        // Columns are 460 px apart and rows 210 px apart. Cluster 6, for example, gets x = 60 + 2
        // * 460 = 980 and top = 60 + 1 * 210 = 270, and is a prose cluster.
        const int x = 60 + (cluster % 4) * 460, top = 60 + (cluster / 4) * 210;
        for (int row = 0; row < 5; ++row) {
            std::string text;
            int width = 380;
            switch (cluster % 4) {
                // The comma operator sets both the text and the narrower width in one statement.
                case 0: text = menu[row], width = 150; break;
                case 1: text = list[row], width = 150; break;
                case 2: text = prose; break;
                // Dialogue: a 120 px speaker tag on the first line, then 380 px lines of speech.
                default: text = row == 0 ? "[Aria]" : "We must leave before the guards come"; width = row == 0 ? 120 : 380;
            }
            // Lines are 28 px apart and 20 px tall, leaving an 8 px gap between them.
            const int y = top + row * 28;
            // Ids start at 1. Every item has confidence 0.9 and a box from (x, y) to (x + width, y
            // + 20).
            items.push_back(qvo::make_ocr_item(id++, text, 0.9, {x, y, x + width, y + 20}));
        }
    }
    return items;
}

void make_blocks_with_grammar_pass(benchmark::State& state) {
    std::string root_name = (fs::temp_directory_path() / "qvo-bench-grammar-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, through the string's own buffer, so root_name
    // afterwards holds the created folder's name.
    if (!::mkdtemp(root_name.data())) {
        state.SkipWithError("mkdtemp failed");
        return;
    }
    const fs::path root = root_name;
    const qvo::GrammarPassPaths paths{root / "profiles", root / "dumps"};
    // With argument 1, a rule file holding a single rule entry is written; with 0, no profiles
    // folder exists.
    if (state.range(0) == 1) {
        fs::create_directories(paths.profiles_dir);
        std::ofstream(paths.profiles_dir / "grammar_rules_config.json")
            << R"({"rules": {"DialogueBoundaryRule": {"enabled": true, "priority": 95}}})";
    }
    qvo::Config cfg;
    cfg.set("enable_grammar_pass", true);
    const auto hook = qvo::make_grammar_pass_hook(paths);
    const auto items = hundred_items();
    for (auto _ : state) benchmark::DoNotOptimize(qvo::make_blocks(items, 1080, cfg, 1, 1920, nullptr, hook));
    // Removed after the loop, together with every dump the passes wrote.
    fs::remove_all(root);
}

void make_blocks_without_grammar_pass(benchmark::State& state) {
    qvo::Config cfg;
    const auto items = hundred_items();
    // The same items and output size with no hook, as the baseline for the pass's cost.
    for (auto _ : state) benchmark::DoNotOptimize(qvo::make_blocks(items, 1080, cfg, 1, 1920));
}

// The parts of one pass, to see where its time goes.
void load_rules(benchmark::State& state) {
    // This folder is never created here, so rule loading takes the case with no profile file.
    const fs::path none = fs::temp_directory_path() / "qvo-bench-grammar-no-profiles";
    for (auto _ : state) benchmark::DoNotOptimize(qvo::load_and_sort_grammar_rules(1080, 1920, none));
}

void build_dump_text(benchmark::State& state) {
    qvo::ItemGroups groups;
    // Each item becomes a group of its own.
    for (const auto& item : hundred_items()) groups.push_back({item});
    qvo::GrammarHistory history;
    // A reason is recorded on every fifth group, 20 entries in all, so the dump has history to
    // write out.
    for (std::size_t i = 0; i < groups.size(); i += 5) qvo::record_grammar_reason(history, groups[i], "VerticalMenuRule", "SPLIT", "vertical_menu_detected");
    for (auto _ : state) benchmark::DoNotOptimize(qvo::debug_dump_json(history, groups));
}

}  // namespace

BENCHMARK(load_rules)->Unit(benchmark::kMicrosecond);
BENCHMARK(build_dump_text)->Unit(benchmark::kMicrosecond);
// Argument: 0 without a rule file (defaults), 1 with one.
BENCHMARK(make_blocks_with_grammar_pass)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(make_blocks_without_grammar_pass)->Unit(benchmark::kMillisecond);
