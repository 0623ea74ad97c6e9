// Prompt processing of two consecutive batch requests with different blocks: the second
// should only evaluate the tokens after the instructions both share. Runs on tiny models made
// on the spot, and on every real GGUF found in a models/ folder (none: skipped).

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/paths.h"
#include "request_blocks.h"
#include "scratch_dir.h"
#include "tiny_gguf.h"
#include "translation/llama_engine.h"
#include "translation/llm_translator.h"
#include "translation/prompts.h"

namespace {

namespace fs = std::filesystem;

struct Setup {
    std::unique_ptr<qvo::LlmTranslator> translator;
};

// Everything the benchmarks write goes below one temporary folder, removed at exit.
// Members are destroyed in reverse: the setups (and their open files) go before the folder.
struct Scratch {
    qvo::bench::ScratchDir folder;
    const std::filesystem::path& dir = folder.path();
    std::vector<std::unique_ptr<Setup>> setups;
};

Scratch& scratch() {
    static Scratch s;
    return s;
}

const Setup* make_setup(const fs::path& model, int threads) {
    qvo::TranslatorSettings settings;
    settings.model_path = model.string();
    settings.n_ctx = 4096;
    settings.n_threads = threads;
    const fs::path db = scratch().dir / ("cache-" + std::to_string(scratch().setups.size()) + ".db");
    auto setup = std::make_unique<Setup>(Setup{std::make_unique<qvo::LlmTranslator>(db, settings)});
    setup->translator->init_local_gguf();
    scratch().setups.push_back(std::move(setup));
    return scratch().setups.back().get();
}

const std::vector<qvo::TranslationBlock>& first_request() {
    static const auto b = qvo::bench::blocks({"The ancient door creaks open slowly."});
    return b;
}
const std::vector<qvo::TranslationBlock>& second_request() {
    static const auto b = qvo::bench::blocks({"Someone is standing in the doorway."});
    return b;
}

qvo::LlamaEngine& engine(const Setup& s) { return dynamic_cast<qvo::LlamaEngine&>(*s.translator->llm()); }

void report(benchmark::State& state, const qvo::LlamaEngine& e) {
    const qvo::CompletionStats stats = e.last_stats();
    state.counters["prompt_tokens"] = stats.prompt_tokens;
    state.counters["reused_tokens"] = stats.reused_tokens;
    state.counters["evaluated_tokens"] = stats.evaluated_tokens;
    state.counters["generated_tokens"] = stats.generated_tokens;
}

// First request on an empty context: every prompt token is evaluated.
void first_request_cold(benchmark::State& state, const Setup* s) {
    for (auto _ : state) {
        state.PauseTiming();
        engine(*s).clear_context();
        state.ResumeTiming();
        benchmark::DoNotOptimize(s->translator->translate_blocks(first_request(), true));
    }
    report(state, engine(*s));
}

// The next request with other blocks: only the tokens after the shared prefix.
void second_request_after_first(benchmark::State& state, const Setup* s) {
    for (auto _ : state) {
        state.PauseTiming();
        engine(*s).clear_context();
        s->translator->translate_blocks(first_request(), true);
        state.ResumeTiming();
        benchmark::DoNotOptimize(s->translator->translate_blocks(second_request(), true));
    }
    report(state, engine(*s));
}

// Prompt processing alone (one generated token, no parsing or cache write): the part that
// prefix reuse shortens.
std::string prompt_of(const std::vector<qvo::TranslationBlock>& b) {
    return qvo::build_batch_request(qvo::build_instructions("en", "ko", ""), "",
                                    qvo::build_payload({{b[0].block_id, b[0].source_text}}));
}

void prompt_eval(benchmark::State& state, const Setup* s, bool after_first) {
    qvo::LlamaEngine& e = engine(*s);
    for (auto _ : state) {
        state.PauseTiming();
        e.clear_context();
        if (after_first) e.complete({prompt_of(first_request()), 1, 0.0f, {}});
        state.ResumeTiming();
        benchmark::DoNotOptimize(e.complete({prompt_of(after_first ? second_request() : first_request()), 1, 0.0f, {}}));
    }
    report(state, e);
}

void register_model(const std::string& name, const Setup* s) {
    benchmark::RegisterBenchmark(("BM_batch_first_request_cold/" + name).c_str(), first_request_cold, s)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_batch_second_request_shared_prefix/" + name).c_str(), second_request_after_first, s)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_prompt_eval_cold/" + name).c_str(), prompt_eval, s, false)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_prompt_eval_shared_prefix/" + name).c_str(), prompt_eval, s, true)
        ->Unit(benchmark::kMillisecond);
}

// The models are found (and the tiny one written) at run time, so registration happens in
// main rather than in static initialisers, which run before the GGUF library's own tables.
void register_models() {
    auto add = [](const std::string& name, const fs::path& model, int threads) {
        try {
            register_model(name, make_setup(model, threads));
        } catch (const std::exception&) {
            // A model that does not load is simply not measured.
        }
    };
    // The tiny model shows the token counts; its width-512 sibling (head size 128, as in real
    // models) shows what skipping the shared prefix saves in time.
    qvo::tools::TinyGgufOptions options;
    options.script = R"([{"block_id": 1, "translated": "오래된 문이 천천히 열린다."}])";
    for (const int width : {64, 512}) {
        options.n_embd = width;
        options.n_ff = 2 * width;
        const std::string name = width == 64 ? "tiny" : "tiny-wide" + std::to_string(width);
        const fs::path path = scratch().dir / (name + ".gguf");
        qvo::tools::write_tiny_gguf(path, options);
        add(name, path, 1);
    }

    // Models sit beside the program (build/bin/models) or in the folder the bench runs from.
    const fs::path program = qvo::program_dir();
    for (const fs::path& folder : {program / "models", program.parent_path() / "bin" / "models", fs::current_path() / "models"}) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder, ec))
            if (entry.path().extension() == ".gguf") add(entry.path().filename().string(), entry.path(), 0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    register_models();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
