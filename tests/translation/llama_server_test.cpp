// The whole translation path through a real llama.cpp server (the pinned library's own
// llama-server, on loopback, with a tiny script model): the streamed answer is read, drawn as
// it grows, and cached exactly as with the local engine.

#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "model_server/llama_server_process.h"
#include "request_block.h"
#include "support/temp_dir.h"
#include "tiny_gguf.h"
#include "translation/llm_translator.h"
#include "translation/server_engine.h"
#include "translation/server_probe.h"

namespace qvo {
namespace {

const std::string kScript = R"([{"block_id": 1, "translated": "안녕하세요"}])";

TEST(LlamaServerTest, ABatchIsTranslatedStreamedAndCachedThroughTheServer) {
    if (!std::filesystem::exists(QVO_LLAMA_SERVER)) GTEST_SKIP() << "llama-server is not built: " << QVO_LLAMA_SERVER;
    test::TempDir dir;
    tools::TinyGgufOptions options;
    options.script = kScript;
    tools::write_tiny_gguf(dir / "script.gguf", options);
    test::LlamaServerProcess server(QVO_LLAMA_SERVER, dir / "script.gguf");

    ServerSettings settings;
    settings.enabled = true;
    settings.base_url = server.base_url();
    settings.timeout_s = 30;
    // The server answers once its model is loaded; until then its port refuses or says 503.
    ServerProbeReport ready;
    for (int i = 0; i < 150 && !ready.models_listed; ++i) {
        ready = probe_server(settings, "", false);
        if (!ready.models_listed) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(ready.models_listed) << ready.error;
    EXPECT_EQ(ready.models.size(), 1u);

    for (ServerApi api : {ServerApi::chat, ServerApi::completions}) {
        SCOPED_TRACE(api == ServerApi::chat ? "chat" : "completions");
        test::TempDir cache_dir;
        TranslatorSettings s;
        s.server = settings;
        s.server.api = api;
        LlmTranslator translator(cache_dir / "translation_cache.db", s);
        std::mutex m;
        std::vector<std::string> drawn;
        const BatchResult r = translator.translate_blocks({test::block(1, "Hello")}, false,
                                                          [&](int id, const std::string& text) {
                                                              std::lock_guard lock(m);
                                                              if (id == 1) drawn.push_back(text);
                                                          });
        EXPECT_EQ(r, (BatchResult{{1, "안녕하세요"}}));
        ASSERT_FALSE(drawn.empty());
        EXPECT_EQ(drawn.back(), "안녕하세요");
        EXPECT_GE(drawn.size(), 2u) << "drawn as the answer streamed in";
        EXPECT_EQ(translator.get_cache("Hello"), "안녕하세요");
        const auto* engine = dynamic_cast<const ServerEngine*>(translator.llm().get());
        ASSERT_NE(engine, nullptr);
        EXPECT_TRUE(engine->last_server_ms()) << "llama.cpp reports its own timings";
    }
}

}  // namespace
}  // namespace qvo
