// The bug-report button blocks the GUI thread while it writes the archive: a package with
// 30 MB of logs, a configuration and two profiles.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "log/support_package.h"

namespace {

namespace fs = std::filesystem;

// 30u << 20 is 31,457,280 bytes, shared evenly by the six log files below, so each file gets
// 5,242,880 bytes.
constexpr std::size_t kLogBytes = 30u << 20;

// The folder is removed before it is refilled, so files left by an earlier run cannot add to the
// package's size.
fs::path filled_data_folder() {
    const fs::path dir = fs::temp_directory_path() / "qvo_bench_support_package";
    fs::remove_all(dir);
    fs::create_directories(dir / "logs");
    fs::create_directories(dir / "profiles");
    std::ofstream(dir / "config.json") << R"({"ui_lang": "ko", "hotkey_translate": "scroll lock", "n_ctx": 2048})";
    for (const char* name : {"a.json", "b.json"}) std::ofstream(dir / "profiles" / name) << R"({"api_key": "x"})";
    const char* files[] = {"app.log", "app.log.1", "app.log.2", "ocr.log", "translator.log", "verbose_blocks.log"};
    for (std::size_t f = 0; f < std::size(files); ++f) {
        std::ofstream out(dir / "logs" / files[f]);
        // The loop stops at the first line that reaches the file's share, so each file ends
        // slightly over 5,242,880 bytes.
        for (std::size_t written = 0, i = 0; written < kLogBytes / std::size(files); ++i) {
            // The counters make each line differ from its neighbours: i % 900 gives milliseconds
            // 100 to 999, and the block number grows with every line.
            const std::string line = "[2026-12-14 10:30:00," + std::to_string(100 + i % 900) +
                                     "] [INFO] [CycleThread] [Cycle] block " + std::to_string(i) +
                                     " matched item 'Start Game' iou=0.8" + std::to_string(i % 97) + "\n";
            out << line;
            written += line.size();
        }
    }
    return dir;
}

void BM_SupportPackageWith30MbOfLogs(benchmark::State& state) {
    // The static builds the 30 MB folder once per process, not on each call the library makes
    // while it settles the iteration count.
    static const fs::path dir = filled_data_folder();
    const fs::path out = dir / "out";
    fs::create_directories(out);
    for (auto _ : state) {
        const fs::path zip = qvo::generate_support_package({dir, dir / "logs"}, out);
        state.PauseTiming();
        // Deleting the archive untimed leaves out empty again before the next iteration, and out
        // lies inside the folder being packaged.
        fs::remove(zip);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SupportPackageWith30MbOfLogs)->Unit(benchmark::kMillisecond);

}  // namespace
