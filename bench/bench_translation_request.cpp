// A player's translation request at a real model's cost: the program's own path (prompt,
// prefix reuse, generation, the answer read as it is written, parsing, cache write) for a
// browser page of six blocks and for one dialogue line, beside a plain completion of the same
// prompt producing the same answer. Models: every *.gguf in QVO_BENCH_MODELS (the real-shape
// "script" models scripts/bench-models.sh makes), else a tiny script model made on the spot
// so the benchmark always runs.

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "request_blocks.h"
#include "scratch_dir.h"
#include "tiny_gguf.h"
#include "translation/llama_engine.h"
#include "translation/llm_translator.h"
#include "translation/local_model.h"
#include "translation/prompts.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A browser page's six blocks, and one line of dialogue.
const std::vector<qvo::TranslationBlock>& page() {
    static const auto b = qvo::bench::blocks({"Welcome back, traveller", "The northern pass is closed until the snow melts.",
                                  "Talk to the captain of the guard before you leave the city.",
                                  "Inventory", "Quests (3)", "Your reputation with the Guild has increased."});
    return b;
}
const std::vector<qvo::TranslationBlock>& line() {
    static const auto b = qvo::bench::blocks({"I have been waiting for you. We must hurry."});
    return b;
}

double rss_mib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

struct Model {
    std::string name;
    fs::path file;
    std::unique_ptr<qvo::LlmTranslator> translator;
    // Tokens of the program's answer to each request (written and forced), so the plain
    // completion generates as many.
    std::map<const std::vector<qvo::TranslationBlock>*, int> answer_tokens;
    qvo::LlamaEngine& engine() const { return dynamic_cast<qvo::LlamaEngine&>(*translator->llm()); }
};

// Members are destroyed in reverse: the models (and their open files) go before the folder.
struct Scratch {
    qvo::bench::ScratchDir folder;
    const std::filesystem::path& dir = folder.path();
    std::vector<std::unique_ptr<Model>> models;
};

Scratch& scratch() {
    static Scratch s;
    return s;
}

std::unique_ptr<qvo::LlmTranslator> translator_for(const fs::path& file) {
    qvo::TranslatorSettings settings;
    settings.model_path = file.string();
    settings.n_ctx = 4096;
    settings.n_threads = 2;
    static int databases = 0;
    return std::make_unique<qvo::LlmTranslator>(scratch().dir / ("cache-" + std::to_string(++databases) + ".db"),
                                                settings);
}

Model* load(const fs::path& file) {
    auto model = std::make_unique<Model>(Model{file.stem().string(), file, translator_for(file), {}});
    model->translator->init_local_gguf();
    scratch().models.push_back(std::move(model));
    return scratch().models.back().get();
}

void report(benchmark::State& state, const qvo::CompletionStats& stats, double first_text) {
    state.counters["prompt_tokens"] = stats.evaluated_tokens;
    state.counters["generated"] = stats.generated_tokens;
    state.counters["prompt_tps"] = stats.prompt_seconds > 0 ? stats.evaluated_tokens / stats.prompt_seconds : 0;
    state.counters["generate_tps"] = stats.generate_seconds > 0 ? stats.generated_tokens / stats.generate_seconds : 0;
    if (first_text >= 0) state.counters["first_text_s"] = first_text;
    state.counters["rss_mib"] = rss_mib();
}

// Every request starts as a player's new screen does: the shared prefix in the model's memory
// (as after a load or the previous request), its own part not.
void back_to_prefix(benchmark::State& state, Model* m) {
    state.PauseTiming();
    m->translator->warm_prefix();
    state.ResumeTiming();
}

// Seconds from `started` to the first translated text the request hands out.
double timed_request(qvo::LlmTranslator& translator, const std::vector<qvo::TranslationBlock>& request,
                     Clock::time_point started) {
    double first_text = -1;
    benchmark::DoNotOptimize(translator.translate_blocks(request, true, [&](int, const std::string& text) {
        if (first_text < 0 && !text.empty()) first_text = std::chrono::duration<double>(Clock::now() - started).count();
    }));
    return first_text;
}

// The program's path, the cache bypassed.
void program_request(benchmark::State& state, Model* m, const std::vector<qvo::TranslationBlock>* request) {
    double first_text = -1;
    for (auto _ : state) {
        back_to_prefix(state, m);
        first_text = timed_request(*m->translator, *request, Clock::now());
    }
    const qvo::CompletionStats stats = m->engine().last_stats();
    m->answer_tokens[request] = stats.generated_tokens + stats.forced_tokens;
    report(state, stats, first_text);
}

// A player's first request, sent the moment the model reports itself loaded.
void first_request_after_load(benchmark::State& state, Model* m, const std::vector<qvo::TranslationBlock>* request) {
    double first_text = -1;
    qvo::CompletionStats stats;
    for (auto _ : state) {
        state.PauseTiming();
        auto translator = translator_for(m->file);
        std::promise<void> loaded;
        std::thread loader([&] {
            qvo::warmup_and_check_local_gguf(*translator, [&](const std::string& status) {
                if (status == qvo::STATUS_CONNECTED || status == qvo::STATUS_LOAD_FAILED) loaded.set_value();
            });
        });
        loaded.get_future().wait();
        state.ResumeTiming();
        first_text = timed_request(*translator, *request, Clock::now());
        state.PauseTiming();
        loader.join();
        stats = dynamic_cast<qvo::LlamaEngine&>(*translator->llm()).last_stats();
        state.ResumeTiming();
    }
    report(state, stats, first_text);
}

// llama.cpp alone on the same laid-out prompt, generating until the same answer ends.
void plain_completion(benchmark::State& state, Model* m, const std::vector<qvo::TranslationBlock>* request) {
    std::vector<qvo::PromptBlock> payload;
    for (const auto& b : *request) payload.push_back({b.block_id, b.source_text});
    const qvo::ChatFormat format = m->engine().chat_format();
    const std::string prompt = qvo::lay_out(
        format, qvo::batch_conversation(qvo::build_instructions("en", "ko", ""), "", qvo::build_payload(payload)));
    const auto answer = m->answer_tokens.find(request);
    const int max_tokens = answer != m->answer_tokens.end() ? answer->second : qvo::batch_max_tokens(request->size());
    for (auto _ : state) {
        back_to_prefix(state, m);
        benchmark::DoNotOptimize(m->engine().complete({prompt, max_tokens, 0.1f, format.stop}));
    }
    report(state, m->engine().last_stats(), -1);
}

void register_model(Model* m) {
    for (const auto& [label, request] : {std::pair{"six_blocks", &page()}, std::pair{"one_line", &line()}}) {
        benchmark::RegisterBenchmark(("BM_program_request/" + m->name + "/" + label).c_str(), program_request, m,
                                     request)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
        benchmark::RegisterBenchmark(("BM_plain_completion/" + m->name + "/" + label).c_str(), plain_completion, m,
                                     request)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
    benchmark::RegisterBenchmark(("BM_first_request_after_load/" + m->name + "/one_line").c_str(),
                                 first_request_after_load, m, &line())
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
}

std::vector<fs::path> model_files() {
    std::vector<fs::path> files;
    if (const char* dir = std::getenv("QVO_BENCH_MODELS"); dir && fs::is_directory(dir)) {
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().extension() == ".gguf") files.push_back(entry.path());
    }
    if (files.empty()) {
        qvo::tools::TinyGgufOptions options;
        options.script = R"([{"block_id": 1, "translated": "기다리고 있었다. 서둘러야 해."}])";
        options.n_embd = 256;
        options.n_ff = 512;
        const fs::path tiny = scratch().dir / "tiny-script.gguf";
        qvo::tools::write_tiny_gguf(tiny, options);
        files.push_back(tiny);
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (const fs::path& file : model_files()) register_model(load(file));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
