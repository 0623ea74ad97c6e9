// One full parameter search (1470 grid candidates plus refinement) over a screenful of 100
// OCR items with one merge constraint, with the grammar pass off and on. A fresh solver per
// iteration, so the constraint cache never answers.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <stdlib.h>

#include "core/config.h"
#include "core/defaults.h"
#include "editor/model/parameter_solver.h"
#include "grammar/grammar_pass.h"
#include "ocr/box_signature.h"
#include "ocr/grouping.h"

namespace {

namespace fs = std::filesystem;
using namespace qvo;

// The grouping as the OCR engine runs it, with the grammar pass hook it would hold.
class HookedGrouping final : public GroupingStage {
public:
    explicit HookedGrouping(GrammarPassHook hook) : hook_(std::move(hook)) {}
    std::vector<TranslationBlock> make_blocks(const std::vector<OcrItem>& items, int frame_height, const Config& config,
                                              int start_id, int frame_width, const MergeGroups* user_merges) override {
        return qvo::make_blocks(items, frame_height, config, start_id, frame_width, user_merges, hook_);
    }

private:
    GrammarPassHook hook_;
};

struct GameScreen {
    std::vector<OcrItem> items;
    MergeGroups merges;
};

// A 1920 x 1080 game screen: a status bar, a side menu, an inventory list, two pages of
// journal paragraphs 70 pixels apart (one line of each recognised in two fragments), a
// dialogue box, single captions and a quest log. The user joined two paragraphs of the left
// page, which the settings keep apart.
GameScreen game_screen() {
    GameScreen screen;
    auto& items = screen.items;
    int id = 1;
    auto add = [&](const std::string& text, int x, int y, int w) {
        items.push_back(make_ocr_item(id++, text, 0.9, {x, y, x + w, y + 22}));
    };
    const char* status[] = {"HP 120/200", "MP 45/80", "Gold 3520", "Level 12", "XP 4410"};
    for (int i = 0; i < 5; ++i) add(status[i], 40 + 200 * i, 20, 140);
    const char* menu[] = {"Inventory", "Journal", "Crafting", "Map", "Options", "Save", "Load", "Quit"};
    for (int i = 0; i < 8; ++i) add(menu[i], 40, 120 + 44 * i, 130);
    const char* goods[] = {"Rusty key", "Healing herb x3", "Old map fragment", "Iron sword", "Leather boots"};
    for (int i = 0; i < 25; ++i) add(goods[i % 5], 1560, 120 + 30 * i, 220);
    const char* prose[] = {"The rain had not stopped for three whole days", "",
                           "nobody in the village believed the old keeper", "when he said the water would reach the gate"};
    std::vector<std::size_t> paragraph_ends, paragraph_starts;
    for (int page = 0; page < 2; ++page) {
        for (int paragraph = 0; paragraph < 4; ++paragraph) {
            const int x = 300 + 600 * page, top = 120 + paragraph * 176;
            if (page == 0) paragraph_starts.push_back(items.size());
            for (int line = 0; line < 4; ++line) {
                const int y = top + line * 28;
                if (line == 1) {
                    add("and the river rose", x, y, 230);
                    add("over the stone bridge", x + 250, y, 260);
                } else {
                    add(prose[line], x, y, 520);
                }
            }
            if (page == 0) paragraph_ends.push_back(items.size() - 1);
        }
    }
    add("[Aria]", 420, 900, 90);
    const char* dialogue[] = {"We must leave before the guards come back", "Take the lantern and follow me quietly",
                              "The tunnel under the mill is our only way out"};
    for (int i = 0; i < 3; ++i) add(dialogue[i], 420, 930 + 30 * i, 600);
    const char* captions[] = {"Chapter Three", "Press any key", "Autosave complete", "North Gate", "Continue", "Back"};
    for (int i = 0; i < 6; ++i) add(captions[i], 60, 560 + 70 * i, 180);
    for (int i = 0; items.size() < 100; ++i) add("Quest updated: find the keeper", 1100 + 8 * (i % 2), 770 + 24 * i, 380);
    screen.merges = {{get_box_signature(items[paragraph_ends[0]]), get_box_signature(items[paragraph_starts[1]])}};
    return screen;
}

void solve_hundred_items(benchmark::State& state) {
    const bool grammar = state.range(0) == 1;
    std::string root_name = (fs::temp_directory_path() / "qvo-bench-solver-XXXXXX").string();
    if (!::mkdtemp(root_name.data())) {
        state.SkipWithError("mkdtemp failed");
        return;
    }
    const fs::path root = root_name;
    HookedGrouping grouping(make_grammar_pass_hook({root / "profiles", root / "dumps"}));
    Config config(DEFAULTS());
    config.set("enable_grammar_pass", grammar);
    const GameScreen screen = game_screen();
    double ratio = 0;
    for (auto _ : state) {
        GridSearchParameterSolver solver(grouping);
        ratio = solver.solve(screen.items, 1080, 1920, config, screen.merges, {}).satisfaction_ratio;
        benchmark::DoNotOptimize(ratio);
    }
    state.counters["items"] = static_cast<double>(screen.items.size());
    state.counters["ratio"] = ratio;
    fs::remove_all(root);
}

}  // namespace

// Argument: 0 grammar pass off, 1 on. CPU time is the whole process's, every worker included.
BENCHMARK(solve_hundred_items)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
