// What the model server engine adds to a request on loopback: the wall time of a streamed
// batch request (body, HTTP, event reading, incremental parsing) minus the time llama.cpp's
// server reports for its own work (prompt and generation). Target: at most 15 ms per
// request. The server is the pinned llama-server with a tiny script model, so its own time
// is small and the difference is ours (and the server's HTTP layer).

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "model_server/llama_server_process.h"
#include "scratch_dir.h"
#include "tiny_gguf.h"
#include "translation/answer_stream.h"
#include "translation/server_engine.h"
#include "translation/server_probe.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string kAnswer =
    R"([{"block_id": 1, "translated": "다시 오신 것을 환영합니다"}, {"block_id": 2, "translated": "북쪽 길은 닫혔습니다"}])";

void BM_ServerRequestOverhead(benchmark::State& state) {
    qvo::bench::ScratchDir dir;
    qvo::tools::TinyGgufOptions options;
    options.script = kAnswer;
    qvo::tools::write_tiny_gguf(dir.path() / "script.gguf", options);
    qvo::test::LlamaServerProcess server(QVO_LLAMA_SERVER, dir.path() / "script.gguf");

    qvo::ServerSettings settings;
    settings.enabled = true;
    settings.base_url = server.base_url();
    settings.send_schema = state.range(0) != 0;
    for (int i = 0; i < 150 && !qvo::probe_server(settings, "", false).models_listed; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));

    qvo::ServerEngine engine(settings, "");
    qvo::CompletionRequest request;
    request.turns = {{qvo::ChatRole::User,
                      "Translate.\n\nInput:\n[{\"block_id\": 1, \"source\": \"Welcome back\"}, {\"block_id\": 2, "
                      "\"source\": \"The northern pass is closed\"}]"}};
    request.shape_ids = {1, 2};
    request.max_tokens = 256;
    request.on_text = [](const std::string& text) {
        benchmark::DoNotOptimize(qvo::streamed_translations(text, {"translated"}));
    };
    double overhead_ms = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const std::string answer = engine.complete(request);
        const double wall_ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        if (answer != kAnswer || !engine.last_server_ms()) state.SkipWithError("unexpected answer");
        overhead_ms += wall_ms - engine.last_server_ms().value_or(0);
    }
    state.counters["overhead_ms"] = benchmark::Counter(overhead_ms / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ServerRequestOverhead)->ArgName("schema")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace
