// What a slider drag costs the GUI thread per step: a synchronous save of the whole file
// against a request to the coalescing saver.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "core/config.h"
#include "core/config_file.h"
#include "core/config_saver.h"
#include "core/defaults.h"

namespace {

std::filesystem::path bench_file() {
    const auto dir = std::filesystem::temp_directory_path() / "qvo_bench_config_save";
    std::filesystem::create_directories(dir);
    return dir / "config.json";
}

void BM_SynchronousSavePerStep(benchmark::State& state) {
    qvo::Config config(qvo::DEFAULTS());
    const auto path = bench_file();
    int step = 0;
    for (auto _ : state) {
        config.set("merge_score_threshold", 0.5 + 0.05 * (step++ % 10));
        qvo::save_config(config, path);
    }
}
BENCHMARK(BM_SynchronousSavePerStep)->Unit(benchmark::kMillisecond);

// One iteration is a drag of 50 steps; the time per step is the figure that matters.
void BM_SaverRequestPerStepOfA50StepDrag(benchmark::State& state) {
    qvo::Config config(qvo::DEFAULTS());
    const auto path = bench_file();
    qvo::ConfigSaver saver(config, [&](const qvo::Config& c) { qvo::save_config(c, path); });
    for (auto _ : state) {
        for (int step = 0; step < 50; ++step) {
            config.set("merge_score_threshold", 0.5 + 0.05 * (step % 10));
            saver.request();
        }
        state.PauseTiming();
        saver.flush();
        state.ResumeTiming();
    }
    state.counters["per_step_us"] =
        benchmark::Counter(50.0 * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SaverRequestPerStepOfA50StepDrag)->Unit(benchmark::kMicrosecond);

}  // namespace
