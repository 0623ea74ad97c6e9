// The translator's shared state touched from two threads at once, as the application does it:
// the GUI thread applies new model settings and reloads the model while the model-call
// thread is inside a completion. Meant for the ThreadSanitizer build; it checks results too.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "translation/fake_model.h"
#include "translation/llm_translator.h"

namespace {

using qvo::test::ScriptedModel;

qvo::TranslationBlock block(int id, std::string text) {
    qvo::TranslationBlock b;
    b.block_id = id;
    b.source_text = std::move(text);
    return b;
}

TEST(TranslatorThreads, ModelLoadsWhileACompletionRuns) {
    qvo::test::TempDir dir;
    qvo::LlmTranslator translator(dir / "translation_cache.db");
    qvo::test::write_file(dir / "model.gguf", "stands in for a model");
    translator.set_model_path((dir / "model.gguf").string());
    auto held = std::make_shared<qvo::test::HeldModel>(R"([{"block_id": 1, "translated": "옛 모델"}])");
    translator.set_llm(held);
    std::atomic<int> loads{0};
    translator.set_model_loader([&](const qvo::ModelLoadParams&) {
        ++loads;
        return std::make_shared<ScriptedModel>(
            std::vector<ScriptedModel::Answer>{{R"([{"block_id": 2, "translated": "새 모델"}])"}});
    });

    qvo::BatchResult first;
    std::thread model_call([&] { first = translator.translate_blocks({block(1, "Old")}); });
    held->wait_entered();
    // Settings applied from the GUI thread: the running call keeps the instance it started with.
    translator.set_n_ctx(4096);
    translator.update_glossary({{"HP", "체력"}});
    translator.update_languages("en", "ko");
    translator.set_llm(nullptr);
    translator.init_local_gguf();
    const auto reloaded = translator.llm();
    held->release();
    model_call.join();

    EXPECT_EQ(first.at(1), "옛 모델");
    EXPECT_EQ(loads.load(), 1);
    EXPECT_EQ(translator.llm(), reloaded);
    EXPECT_EQ(translator.translate_blocks({block(2, "New")}).at(2), "새 모델");
}

TEST(TranslatorThreads, ConcurrentCacheReadsAndBatchWritesAgree) {
    qvo::test::TempDir dir;
    qvo::LlmTranslator translator(dir / "translation_cache.db");
    constexpr int kEntries = 200;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < kEntries; ++i) translator.save_cache_batch({{"line " + std::to_string(i), "줄"}});
        done = true;
    });
    while (!done) {
        for (int i = 0; i < kEntries; i += 17)
            if (const auto hit = translator.get_cache("line " + std::to_string(i))) {
                EXPECT_EQ(*hit, "줄");
            }
    }
    writer.join();
    for (int i = 0; i < kEntries; ++i) EXPECT_EQ(translator.get_cache("line " + std::to_string(i)), "줄");
}

}  // namespace
