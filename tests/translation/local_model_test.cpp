// Finding, loading, sharing and dropping the model instance, and the warm-up's status
// reports. The loader is replaced by fakes here; the real library is exercised in
// llama_engine_test.cpp.

#include "translation/local_model.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fake_model.h"
#include "support/temp_dir.h"
#include "translation/llm_translator.h"

namespace {

using qvo::LlmTranslator;
using qvo::ModelLoadParams;
using qvo::test::count_log_lines;
using qvo::test::ScriptedModel;

// An empty path gives the default file under the program's models folder. Backslashes become
// slashes before a relative path is joined onto the program folder, so the Windows-style default
// resolves to the same file. An absolute path is returned unchanged.
TEST(ModelPathTest, RelativeDefaultAndWindowsStylePaths) {
    const std::filesystem::path program = "/opt/quelvo";
    EXPECT_EQ(qvo::resolve_model_path("", program), "/opt/quelvo/models/gemma-4-E2B-it-QAT-Q4_0.gguf");
    EXPECT_EQ(qvo::resolve_model_path("models\\gemma-4-E2B-it-QAT-Q4_0.gguf", program),
              "/opt/quelvo/models/gemma-4-E2B-it-QAT-Q4_0.gguf");
    EXPECT_EQ(qvo::resolve_model_path("other/m.gguf", program), "/opt/quelvo/other/m.gguf");
    EXPECT_EQ(qvo::resolve_model_path("/data/m.gguf", program), "/data/m.gguf");
}

// Members initialise in declaration order, so dir_ must come before model_file_ and translator_;
// both build their paths from it. Every test starts with a real file at model_file_ and the
// translator pointed at it.
class LocalModelTest : public testing::Test {
protected:
    void SetUp() override {
        qvo::test::write_file(model_file_, "stands in for a model");
        translator_.set_model_path(model_file_.string());
    }

    qvo::test::TempDir dir_;
    std::filesystem::path model_file_ = dir_ / "model.gguf";
    LlmTranslator translator_{dir_ / "translation_cache.db"};
};

// The missing file is caught before the loader is called, so loads stays at zero. The same
// translator then succeeds once the path is fixed, so a failure leaves nothing behind that blocks
// a retry.
TEST_F(LocalModelTest, MissingFileFailsTheWarmUpAndALaterCallTriesAgain) {
    const std::filesystem::path missing = dir_ / "nowhere.gguf";
    translator_.set_model_path(missing.string());
    int loads = 0;
    translator_.set_model_loader([&](const ModelLoadParams&) {
        ++loads;
        return std::make_shared<ScriptedModel>();
    });
    std::vector<std::string> statuses;
    const auto report = [&](const std::string& s) { statuses.push_back(s); };
    // Log lines are counted before the warm-up and compared as differences, so lines already in
    // the logs do not affect the test.
    const int failed = count_log_lines("translator.log", "Failed to load local GGUF translator");
    const int not_found = count_log_lines("translator.log", "GGUF model file not found at: " + missing.string());
    const int app = count_log_lines("app.log", "[App] Local model check failed: GGUF model file not found at: ");

    qvo::warmup_and_check_local_gguf(translator_, report);
    EXPECT_EQ(statuses, (std::vector<std::string>{"Loading Local Model...", "Load Failed"}));
    EXPECT_EQ(count_log_lines("translator.log", "Failed to load local GGUF translator") - failed, 1);
    EXPECT_EQ(count_log_lines("translator.log", "GGUF model file not found at: " + missing.string()) - not_found, 1);
    EXPECT_EQ(count_log_lines("app.log", "[App] Local model check failed: GGUF model file not found at: ") - app, 1);
    EXPECT_EQ(translator_.llm(), nullptr);
    EXPECT_EQ(loads, 0);

    translator_.set_model_path(model_file_.string());
    statuses.clear();
    qvo::warmup_and_check_local_gguf(translator_, report);
    EXPECT_EQ(statuses, (std::vector<std::string>{"Loading Local Model...", "Connected (Local)"}));
    EXPECT_NE(translator_.llm(), nullptr);
    EXPECT_TRUE(translator_.init_local_gguf());
    EXPECT_EQ(loads, 1);  // a loaded model is not loaded again
}

// The loader throws only when flash_attn is set. The first attempt asks for it; the failure is
// logged once and a second attempt is made without it. Path, context size and GPU layers are the
// same in both attempts.
TEST_F(LocalModelTest, FlashAttentionFailureRetriesWithoutIt) {
    std::vector<ModelLoadParams> attempts;
    translator_.set_n_ctx(4096);
    translator_.set_n_gpu_layers(12);
    translator_.set_model_loader([&](const ModelLoadParams& p) -> std::shared_ptr<qvo::CompletionModel> {
        attempts.push_back(p);
        if (p.flash_attn) throw std::runtime_error("flash attention not supported");
        return std::make_shared<ScriptedModel>();
    });
    const int warned = count_log_lines(
        "translator.log",
        "Flash Attention failed or not supported. Retrying without Flash Attention: flash attention not supported");
    EXPECT_TRUE(translator_.init_local_gguf());
    EXPECT_EQ(count_log_lines("translator.log", "Flash Attention failed or not supported. Retrying without Flash "
                                                "Attention: flash attention not supported") -
                  warned,
              1);
    ASSERT_EQ(attempts.size(), 2u);
    EXPECT_TRUE(attempts[0].flash_attn);
    EXPECT_FALSE(attempts[1].flash_attn);
    for (const ModelLoadParams& p : attempts) {
        EXPECT_EQ(p.path, model_file_.string());
        EXPECT_EQ(p.n_ctx, 4096);
        EXPECT_EQ(p.n_gpu_layers, 12);
    }
}

// The 100 ms sleep keeps the first load running while the other three threads arrive. They must
// wait for that load and receive the same pointer rather than start loads of their own.
TEST_F(LocalModelTest, ConcurrentRequestersShareOneLoad) {
    std::atomic<int> loads{0};
    translator_.set_model_loader([&](const ModelLoadParams&) {
        ++loads;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return std::make_shared<ScriptedModel>();
    });
    std::vector<std::shared_ptr<qvo::CompletionModel>> seen(4);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] {
            translator_.init_local_gguf();
            seen[i] = translator_.llm();
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(loads.load(), 1);
    for (const auto& model : seen) EXPECT_EQ(model, seen[0]);
}

// wait_entered holds the test until the completion is inside the model, so the drop below happens
// mid-call.
TEST_F(LocalModelTest, DroppingTheInstanceLetsARunningCompletionFinish) {
    auto gate = std::make_shared<qvo::test::HeldModel>(R"([{"block_id": 1, "translated": "끝까지"}])");
    std::weak_ptr<qvo::test::HeldModel> watch = gate;
    translator_.set_llm(gate);
    qvo::BatchResult result;
    std::thread worker([&] {
        qvo::TranslationBlock b;
        b.block_id = 1;
        b.source_text = "To the end";
        result = translator_.translate_blocks({b});
    });
    gate->wait_entered();
    translator_.set_llm(nullptr);  // new settings applied while the model is busy
    gate->release();
    // This drops the test's own reference. After the join, the weak pointer can only have expired
    // if the translator's running call held the last one and let go when it finished.
    gate.reset();
    worker.join();
    EXPECT_EQ(result.at(1), "끝까지");
    EXPECT_TRUE(watch.expired());  // released after its last use
}

// The first load shows the default context of 2048. set_n_ctx alone does not reload; the model is
// read again with 8192 only after set_llm(nullptr) drops it.
TEST_F(LocalModelTest, NewSettingsTakeEffectAtTheNextLoad) {
    std::vector<int> contexts;
    translator_.set_model_loader([&](const ModelLoadParams& p) {
        contexts.push_back(p.n_ctx);
        return std::make_shared<ScriptedModel>();
    });
    translator_.init_local_gguf();
    translator_.set_n_ctx(8192);
    translator_.set_llm(nullptr);
    translator_.init_local_gguf();
    EXPECT_EQ(contexts, (std::vector<int>{2048, 8192}));
}

}  // namespace
