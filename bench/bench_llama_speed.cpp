// Prompt and generation speed of llama.cpp alone (no program code) on the benchmark models
// that scripts/bench-models.sh makes: the numbers to set beside a real model's. Two threads
// and flash attention, as the program runs them. A model's generated text, up to its first
// end-of-generation token, is the benchmark's label, so a script model shows its answer.
//
// Models: every .gguf in $QVO_BENCH_MODELS, else in $QVO_CACHE_DIR/bench-models (the cache
// defaults to ~/.cache/quelvo). Threads: $QVO_BENCH_THREADS, else 2.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <llama.h>

namespace {

namespace fs = std::filesystem;

// Prompt length used for the prompt benchmark.
constexpr int PROMPT_TOKENS = 512;
constexpr int GENERATED_TOKENS = 64;

// Owns its model and context as raw llama pointers, which main frees after every benchmark has
// run.
struct Model {
    std::string name;
    llama_model* model = nullptr;
    llama_context* ctx = nullptr;
    double load_seconds = 0.0;
};

// The registered benchmarks keep raw Model pointers. The unique_ptrs keep each Model at a fixed
// address while the vector grows.
std::vector<std::unique_ptr<Model>>& models() {
    static std::vector<std::unique_ptr<Model>> all;
    return all;
}

// Lookup order is QVO_BENCH_MODELS, then QVO_CACHE_DIR, then XDG_CACHE_HOME, then HOME. With only
// HOME=/home/u set, the result is /home/u/.cache/quelvo/bench-models.
fs::path models_dir() {
    if (const char* dir = std::getenv("QVO_BENCH_MODELS")) return dir;
    if (const char* cache = std::getenv("QVO_CACHE_DIR")) return fs::path(cache) / "bench-models";
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    const fs::path base = xdg ? fs::path(xdg) : fs::path(home ? home : ".") / ".cache";
    return base / "quelvo" / "bench-models";
}

int threads() {
    const char* n = std::getenv("QVO_BENCH_THREADS");
    // A value that is not a number makes atoi return 0, which is raised to 1.
    return n ? std::max(1, std::atoi(n)) : 2;
}

std::vector<llama_token> tokenize(const Model& m, const std::string& text) {
    const llama_vocab* vocab = llama_model_get_vocab(m.model);
    const auto len = static_cast<int32_t>(text.size());
    // A first call with no buffer returns the needed token count as a negative number, which sizes
    // the vector for the second call. Special-token parsing is on, so turn markers in the text
    // become single tokens.
    std::vector<llama_token> out(static_cast<std::size_t>(-llama_tokenize(vocab, text.data(), len, nullptr, 0, true, true)));
    llama_tokenize(vocab, text.data(), len, out.data(), static_cast<int32_t>(out.size()), true, true);
    return out;
}

// The tokens are taken by value, giving a mutable buffer for llama_batch_get_one. They are
// appended after whatever the context already holds, and a failed decode ends the benchmark with
// an exception.
void decode(const Model& m, std::vector<llama_token> tokens) {
    if (llama_decode(m.ctx, llama_batch_get_one(tokens.data(), static_cast<int32_t>(tokens.size()))) != 0)
        throw std::runtime_error("llama_decode failed");
}

// Clears the context's memory, so the next decode starts again at position 0.
void clear(const Model& m) { llama_memory_clear(llama_get_memory(m.ctx), true); }

// 512 prompt tokens in one batch from an empty context.
void prompt_speed(benchmark::State& state, const Model* m) {
    std::vector<llama_token> prompt;
    const std::vector<llama_token> text = tokenize(*m, "The ancient door creaks open slowly, and someone stands in the doorway. ");
    while (prompt.size() < PROMPT_TOKENS) prompt.insert(prompt.end(), text.begin(), text.end());
    prompt.resize(PROMPT_TOKENS);
    for (auto _ : state) {
        state.PauseTiming();
        clear(*m);
        state.ResumeTiming();
        decode(*m, prompt);
    }
    // With the iteration-invariant rate flag, 512 tokens per iteration divided by the measured
    // time gives tokens per second.
    state.counters["tokens_per_second"] = benchmark::Counter(PROMPT_TOKENS, benchmark::Counter::kIsIterationInvariantRate);
}

// 64 tokens generated one by one (greedy) after a request laid out as the program's.
void generation_speed(benchmark::State& state, const Model* m) {
    const std::vector<llama_token> prompt = tokenize(
        *m, "<start_of_turn>user\nTranslate the blocks into Korean.\n\nInput:\n"
            "[{\"block_id\": 1, \"text\": \"The ancient door creaks open slowly.\"}]<end_of_turn>\n<start_of_turn>model\n");
    const llama_vocab* vocab = llama_model_get_vocab(m->model);
    // Greedy sampling is deterministic, so every repetition generates the same tokens and the
    // label is stable.
    llama_sampler* greedy = llama_sampler_init_greedy();
    std::string answer;
    for (auto _ : state) {
        state.PauseTiming();
        clear(*m);
        decode(*m, prompt);
        answer.clear();
        bool ended = false;
        state.ResumeTiming();
        for (int i = 0; i < GENERATED_TOKENS; ++i) {
            // Index -1 samples from the logits of the last token decoded.
            const llama_token next = llama_sampler_sample(greedy, m->ctx, -1);
            // After an end-of-generation token the text stops growing, but decoding goes on, so
            // every run times all 64 tokens.
            ended = ended || llama_vocab_is_eog(vocab, next);
            if (!ended) {
                char piece[256];
                // A piece that does not fit in 256 bytes gives n <= 0 and is left out of the
                // label.
                const int n = llama_token_to_piece(vocab, next, piece, sizeof piece, 0, false);
                if (n > 0) answer.append(piece, static_cast<std::size_t>(n));
            }
            // Each sampled token is decoded to produce the logits for the next one; the 64th
            // decode is also timed.
            decode(*m, {next});
        }
    }
    llama_sampler_free(greedy);
    state.counters["tokens_per_second"] = benchmark::Counter(GENERATED_TOKENS, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["load_seconds"] = m->load_seconds;
    // The label is cut to 120 bytes.
    state.SetLabel(answer.substr(0, 120));
}

void quiet(ggml_log_level level, const char* text, void*) {
    // Only errors reach stderr; all other llama log output is dropped.
    if (level == GGML_LOG_LEVEL_ERROR) std::fputs(text, stderr);
}

// Models are found at run time, so registration happens in main.
void register_models() {
    std::vector<fs::path> paths;
    std::error_code ec;
    // The error_code overload ends the loop on a missing folder instead of throwing, which leads
    // to the "no models" message.
    for (const auto& entry : fs::directory_iterator(models_dir(), ec))
        if (entry.path().extension() == ".gguf") paths.push_back(entry.path());
    // Sorted, so benchmarks are registered and run in file-name order.
    std::sort(paths.begin(), paths.end());
    for (const fs::path& path : paths) {
        auto m = std::make_unique<Model>();
        m->name = path.stem().string();
        const auto start = std::chrono::steady_clock::now();
        m->model = llama_model_load_from_file(path.string().c_str(), llama_model_default_params());
        // A file that fails to load is skipped.
        if (!m->model) continue;
        llama_context_params cp = llama_context_default_params();
        // 4096 tokens of context leaves room for the 512-token prompt or the request plus 64
        // generated tokens.
        cp.n_ctx = 4096;
        cp.n_threads = threads();
        cp.n_threads_batch = threads();
        cp.flash_attn_type = LLAMA_FLASH_ATTN_TYPE_ENABLED;
        cp.swa_full = true;  // as the program runs it, for its prefix reuse
        m->ctx = llama_init_from_model(m->model, cp);
        if (!m->ctx) {
            // Frees the model whose context could not be created, since it is never added to
            // models().
            llama_model_free(m->model);
            continue;
        }
        // Load time covers both model loading and context creation.
        m->load_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Taken before the move. The Model stays where it is on the heap, so the pointer stays
        // valid.
        const Model* p = m.get();
        models().push_back(std::move(m));
        // One timed iteration per run, repeated three times, so Google Benchmark reports each run
        // plus its aggregates.
        benchmark::RegisterBenchmark(("BM_prompt_512/" + p->name).c_str(), prompt_speed, p)
            ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);
        benchmark::RegisterBenchmark(("BM_generate_64/" + p->name).c_str(), generation_speed, p)
            ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);
    }
    if (models().empty()) std::fprintf(stderr, "no models in %s (scripts/bench-models.sh makes them)\n", models_dir().c_str());
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The log callback is set before backend initialisation, so messages from initialisation are
    // filtered too.
    llama_log_set(quiet, nullptr);
    llama_backend_init();
    register_models();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Freed only after Shutdown, context before model, because the registered benchmarks point
    // into these objects.
    for (const auto& m : models()) {
        llama_free(m->ctx);
        llama_model_free(m->model);
    }
    llama_backend_free();
    return 0;
}
