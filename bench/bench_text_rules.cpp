// Text rules run for every block of every cycle, and mask_text for every logged text.

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "log/log_utils.h"
#include "translation/text_utils.h"

namespace {

// Forty-character texts of the kinds a game screen shows.
const std::vector<std::string>& samples() {
    static const std::vector<std::string> texts{
        "  The ancient door creaks open slowly...",  // dialogue: every rule runs, none fires
        "Press any key to continue: E            ",
        "HP 100 / MP 50    X: 1024  Y: 768  60fps",
        "古い扉がゆっくりと開いた。誰かがそこに立っている。",
        "오래된 문이 천천히 열렸다. 누군가 서 있다.",
    };
    return texts;
}

void BM_should_skip_translation(benchmark::State& state) {
    const auto& text = samples()[static_cast<std::size_t>(state.range(0))];
    for (auto _ : state) benchmark::DoNotOptimize(qvo::should_skip_translation(text));
    state.SetLabel(std::to_string(text.size()) + " bytes");
}
BENCHMARK(BM_should_skip_translation)->DenseRange(0, 4);

void BM_normalize_for_matching(benchmark::State& state) {
    const auto& text = samples()[static_cast<std::size_t>(state.range(0))];
    for (auto _ : state) benchmark::DoNotOptimize(qvo::normalize_for_matching(text));
}
BENCHMARK(BM_normalize_for_matching)->DenseRange(0, 4);

void BM_mask_text(benchmark::State& state) {
    const std::string text = "Contact support@example.com or visit https://example.com/help for the patch notes";
    for (auto _ : state) benchmark::DoNotOptimize(qvo::mask_text(text));
}
BENCHMARK(BM_mask_text);

void BM_mask_text_plain(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(qvo::mask_text(samples()[0]));
}
BENCHMARK(BM_mask_text_plain);

}  // namespace
