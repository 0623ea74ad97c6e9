#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/config.h"
#include "overlay/model/overlay_model.h"

namespace {

using namespace qvo;

// 50 dialogue-like lines laid out in two columns, as a busy game screen shows them.
std::vector<TranslationBlock> screen_blocks(const std::string& variant) {
    std::vector<TranslationBlock> blocks;
    for (int i = 0; i < 50; ++i) {
        TranslationBlock b;
        b.source_text = "Quest line number " + std::to_string(i) + ": bring the old key to the keeper " + variant;
        const double x = (i % 2) * 900.0 + 20.0, y = (i / 2) * 40.0 + 10.0;
        b.bbox = {x, y, x + 700.0, y + 28.0};
        b.kind = "single";
        blocks.push_back(std::move(b));
    }
    return blocks;
}

// Every block is the item already shown: the common steady-state cycle.
void BM_MatchUnchangedScreen(benchmark::State& state) {
    Config config{Json::object()};
    OverlayModel model{config};
    auto [kept, next] = model.match_and_assign_ids(screen_blocks("today"), 1);
    model.render_translations(kept, {});
    const auto blocks = screen_blocks("today");
    for (auto _ : state) benchmark::DoNotOptimize(model.match_and_assign_ids(blocks, next));
}
BENCHMARK(BM_MatchUnchangedScreen)->Unit(benchmark::kMillisecond);

// Every text changed slightly: all stages and the similarity tests run for each pair.
void BM_MatchChangedScreen(benchmark::State& state) {
    Config config{Json::object()};
    OverlayModel model{config};
    auto [kept, next] = model.match_and_assign_ids(screen_blocks("today"), 1);
    model.render_translations(kept, {});
    const auto blocks = screen_blocks("tomorrow");
    for (auto _ : state) benchmark::DoNotOptimize(model.match_and_assign_ids(blocks, next));
}
BENCHMARK(BM_MatchChangedScreen)->Unit(benchmark::kMillisecond);

void BM_RenderScreen(benchmark::State& state) {
    Config config{Json::object()};
    OverlayModel model{config};
    const std::vector<TranslationBlock> screen = screen_blocks("today");
    int next_id = 1;
    for (auto _ : state) {
        // Every cycle matches before it renders; rendering the same unmatched blocks again
        // would add them as new items each time.
        state.PauseTiming();
        auto [kept, next] = model.match_and_assign_ids(screen, next_id);
        next_id = next;
        state.ResumeTiming();
        model.render_translations(kept, {});
    }
}
BENCHMARK(BM_RenderScreen)->Unit(benchmark::kMillisecond);

}  // namespace
