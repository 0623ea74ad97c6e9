// OCR and generation on the same two cores: a whole-frame OCR alone, generation alone, and the
// OCR of the next frame while a translation is being written (automatic mode, or a hotkey
// pressed during a long answer), at one and two model threads. The figures behind the thread
// policy in the README.
//
// Model: $QVO_BENCH_MODEL (a .gguf, for example a real-shape model scripts/bench-models.sh
// made), else a tiny script model made on the spot.

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "core/config.h"
#include "core/defaults.h"
#include "frame_fixtures.h"
#include "ocr/ocr_engine.h"
#include "scratch_dir.h"
#include "tiny_gguf.h"
#include "translation/chat_format.h"
#include "translation/llama_engine.h"
#include "translation/prompts.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int ANSWER_TOKENS = 48;

qvo::Config& ocr_config() {
    static qvo::Config cfg(qvo::DEFAULTS());
    return cfg;
}

qvo::OcrEngine& ocr() {
    static qvo::OcrEngine instance("gpu", ocr_config(), {}, QVO_PROGRAM_DIR);
    return instance;
}

const cv::Mat& frame() {
    static const auto f = qvo::fixtures::render_game_frame(qvo::fixtures::Script::English, 1);
    return f.bgr;
}

fs::path model_file() {
    if (const char* file = std::getenv("QVO_BENCH_MODEL")) return file;
    static qvo::bench::ScratchDir dir;
    qvo::tools::TinyGgufOptions options;
    options.n_embd = 256;
    options.n_ff = 512;
    qvo::tools::write_tiny_gguf(dir.path() / "tiny.gguf", options);
    return dir.path() / "tiny.gguf";
}

// One engine per thread count, loaded once.
qvo::LlamaEngine& engine(int threads) {
    static std::shared_ptr<qvo::LlamaEngine> engines[3];
    auto& e = engines[threads];
    if (!e) e = qvo::LlamaEngine::load({model_file().string(), 4096, 0, true, threads, {}});
    return *e;
}

// A one-line request whose prefix stays in the model's memory between runs.
qvo::CompletionRequest request(const qvo::LlamaEngine& e) {
    const std::string prompt = qvo::lay_out(
        e.chat_format(), qvo::batch_conversation(qvo::build_instructions("en", "ko", ""), "",
                                                 qvo::build_payload({{1, "I have been waiting for you. We must hurry."}})));
    return {prompt, ANSWER_TOKENS, 0.1f, {}};
}

// Generates answer after answer on its own thread until destroyed, counting tokens as they come.
class Generation {
public:
    explicit Generation(qvo::LlamaEngine& e) : engine_(e), thread_([this] { run(); }) {}
    ~Generation() {
        stopping_ = true;
        thread_.join();
    }
    long tokens() const { return tokens_; }

private:
    void run() {
        qvo::CompletionRequest r = request(engine_);
        r.on_text = [this](const std::string&) { ++tokens_; };
        while (!stopping_) engine_.complete(r);
    }

    qvo::LlamaEngine& engine_;
    std::atomic<bool> stopping_{false};
    std::atomic<long> tokens_{0};
    std::thread thread_;
};

void BM_ocr_alone(benchmark::State& state) {
    ocr().extract_ocr_items(frame(), 0.6);
    for (auto _ : state) benchmark::DoNotOptimize(ocr().extract_ocr_items(frame(), 0.6));
}
BENCHMARK(BM_ocr_alone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_generation_alone(benchmark::State& state) {
    qvo::LlamaEngine& e = engine(static_cast<int>(state.range(0)));
    const qvo::CompletionRequest r = request(e);
    e.complete(r);
    long tokens = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(e.complete(r));
        tokens += e.last_stats().generated_tokens;
    }
    state.counters["generate_tps"] = benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_generation_alone)->ArgName("model_threads")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The OCR's time is the benchmark's; the generation's speed while it runs is a counter.
void BM_ocr_beside_generation(benchmark::State& state) {
    qvo::LlamaEngine& e = engine(static_cast<int>(state.range(0)));
    ocr().extract_ocr_items(frame(), 0.6);
    Generation generation(e);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const long tokens_before = generation.tokens();
    const Clock::time_point started = Clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(ocr().extract_ocr_items(frame(), 0.6));
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    state.counters["generate_tps"] = static_cast<double>(generation.tokens() - tokens_before) / seconds;
}
BENCHMARK(BM_ocr_beside_generation)->ArgName("model_threads")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
