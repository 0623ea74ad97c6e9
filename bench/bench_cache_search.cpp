// The cache tab's search on a large cache: a 3-character query over 100 000 rows of one
// pair, giving the newest 100 matches and the number of all of them.
#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "translation/translation_cache.h"

namespace {

namespace fs = std::filesystem;

// Keep this a multiple of the 10 000-row batch in filled_cache, which saves only full batches;
// with 100 000 that is ten saves and no rows left over.
constexpr int kRows = 100000;

// Removes the folder first, so each process starts from an empty database and the row count is
// exactly kRows, not added to an earlier run's rows.
fs::path filled_cache() {
    const fs::path dir = fs::temp_directory_path() / "qvo_bench_cache_search";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path db = dir / "translation_cache.db";
    qvo::TranslationCache cache(db, "en", "ko");
    // Row i pairs words[i % 12] with words[(i / 12) % 12], so i = 13 gives "Take the shield to the
    // shield gate 13". Of these words only "explorer" contains the query "lor".
    static constexpr std::array<const char*, 12> words{"sword",  "shield", "potion", "explorer", "dragon", "castle",
                                                       "forest", "armour", "quest",  "colour",   "village", "river"};
    std::vector<qvo::CachePair> batch;
    for (int i = 0; i < kRows; ++i) {
        const std::string n = std::to_string(i);
        batch.push_back({"Take the " + std::string(words[i % words.size()]) + " to the " + words[(i / 12) % words.size()] +
                             " gate " + n,
                         "번역된 문장 " + n});
        // Rows go to the cache ten thousand at a time rather than one save per row.
        if (batch.size() == 10000) {
            cache.save_cache_batch(batch);
            batch.clear();
        }
    }
    return db;
}

const fs::path& bench_db() {
    // A function-local static, so the database is filled once per process, by whichever benchmark
    // runs first, and outside every timed loop.
    static const fs::path db = filled_cache();
    return db;
}

void BM_SearchFirstHundredAndCount(benchmark::State& state) {
    // Opens the same file with the same language pair it was filled with, so the search sees the
    // filled rows.
    qvo::TranslationCache cache(bench_db(), "en", "ko");
    std::size_t total = 0;
    for (auto _ : state) {
        auto rows = cache.get_cached_entries("lor", 100);
        total = cache.count_cached_entries("lor");
        benchmark::DoNotOptimize(rows);
    }
    // The count from the last iteration, shown beside the timing as "matches".
    state.counters["matches"] = static_cast<double>(total);
}
BENCHMARK(BM_SearchFirstHundredAndCount)->Unit(benchmark::kMillisecond);

// The two halves apart: the list stops early on the index, the count reads every row.
void BM_SearchFirstHundredOnly(benchmark::State& state) {
    qvo::TranslationCache cache(bench_db(), "en", "ko");
    for (auto _ : state) benchmark::DoNotOptimize(cache.get_cached_entries("lor", 100));
}
BENCHMARK(BM_SearchFirstHundredOnly)->Unit(benchmark::kMillisecond);

void BM_CountOnly(benchmark::State& state) {
    qvo::TranslationCache cache(bench_db(), "en", "ko");
    for (auto _ : state) benchmark::DoNotOptimize(cache.count_cached_entries("lor"));
}
BENCHMARK(BM_CountOnly)->Unit(benchmark::kMillisecond);

}  // namespace
