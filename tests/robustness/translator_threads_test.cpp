// The translator's shared state touched from two threads at once, as the application does it:
// the GUI thread applies new model settings and reloads the model while the model-call
// thread is inside a completion. Meant for the ThreadSanitizer build; it checks results too.

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "translation/fake_model.h"
#include "translation/llm_translator.h"
#include "translation/local_model.h"
#include "translation/request_block.h"

namespace {

using qvo::test::block;
using qvo::test::ScriptedModel;

// wait_entered and release bracket every GUI-thread step below, so all of them happen while the
// first call is inside the held model's completion. The checks then show that call answered from
// the held instance ("옛 모델") and that the reload went through the loader once.
TEST(TranslatorThreads, ModelLoadsWhileACompletionRuns) {
    qvo::test::TempDir dir;
    qvo::LlmTranslator translator(dir / "translation_cache.db");
    qvo::test::write_file(dir / "model.gguf", "stands in for a model");
    translator.set_model_path((dir / "model.gguf").string());
    auto held = std::make_shared<qvo::test::HeldModel>(R"([{"block_id": 1, "translated": "옛 모델"}])");
    translator.set_llm(held);
    std::atomic<int> loads{0};
    // The loader counts its calls and returns a model whose only answer is for block 2, so the
    // last translation can tell the reloaded model from the held one.
    translator.set_model_loader([&](const qvo::ModelLoadParams&) {
        ++loads;
        return std::make_shared<ScriptedModel>(
            std::vector<ScriptedModel::Answer>{{R"([{"block_id": 2, "translated": "새 모델"}])"}});
    });

    qvo::BatchResult first;
    // first is written only on this thread and read after join, which orders the write before the
    // checks.
    std::thread model_call([&] { first = translator.translate_blocks({block(1, "Old")}); });
    // Without this wait the settings could be applied before the call starts, and the call would
    // then run on the reloaded model.
    held->wait_entered();
    // Settings applied from the GUI thread: the running call keeps the instance it started with.
    translator.set_n_ctx(4096);
    translator.update_glossary({{"HP", "체력"}});
    translator.update_languages("en", "ko");
    // Clearing the model and calling init_local_gguf is the reload; loads == 1 below shows it used
    // the loader exactly once while the held call was still open.
    translator.set_llm(nullptr);
    translator.init_local_gguf();
    const auto reloaded = translator.llm();
    held->release();
    model_call.join();

    EXPECT_EQ(first.at(1), "옛 모델");
    EXPECT_EQ(loads.load(), 1);
    EXPECT_EQ(translator.llm(), reloaded);
    // Only the scripted model answers block 2, so this shows later calls use the reloaded
    // instance.
    EXPECT_EQ(translator.translate_blocks({block(2, "New")}).at(2), "새 모델");
}

// One thread saves 200 single-entry batches while the main thread polls every 17th key (0, 17, …,
// 187: 12 keys). A hit must already carry the full value, and after join all 200 must be present.
TEST(TranslatorThreads, ConcurrentCacheReadsAndBatchWritesAgree) {
    qvo::test::TempDir dir;
    qvo::LlmTranslator translator(dir / "translation_cache.db");
    constexpr int kEntries = 200;
    // Atomic because the main loop reads it while the writer sets it; a plain bool would be a data
    // race the ThreadSanitizer build reports.
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < kEntries; ++i) translator.save_cache_batch({{"line " + std::to_string(i), "줄"}});
        done = true;
    });
    // If the writer finishes before the first check, the loop runs zero times and only the final
    // check applies.
    while (!done) {
        for (int i = 0; i < kEntries; i += 17)
            if (const auto hit = translator.get_cache("line " + std::to_string(i))) {
                EXPECT_EQ(*hit, "줄");
            }
    }
    writer.join();
    for (int i = 0; i < kEntries; ++i) EXPECT_EQ(translator.get_cache("line " + std::to_string(i)), "줄");
}

// The call starts under en→ko, and the pair switches to en→ja while it runs; the result must be
// stored under the call's own pair.
TEST(TranslatorThreads, LanguageChangeWhileACompletionRunsCachesUnderTheCallsPair) {
    qvo::test::TempDir dir;
    qvo::LlmTranslator translator(dir / "translation_cache.db");
    auto held = std::make_shared<qvo::test::HeldModel>(R"([{"block_id": 1, "translated": "새 게임"}])");
    translator.set_llm(held);
    qvo::BatchResult result;
    std::thread model_call([&] { result = translator.translate_blocks({block(1, "New Game")}); });
    held->wait_entered();
    translator.update_languages("en", "ja");
    held->release();
    model_call.join();

    EXPECT_EQ(result.at(1), "새 게임");
    // Under en→ja there is neither a lookup hit nor any listed entry, so nothing was filed under
    // the new pair.
    EXPECT_EQ(translator.get_cache("New Game"), std::nullopt);
    EXPECT_TRUE(translator.get_cached_entries().empty());
    translator.update_languages("en", "ko");  // reloads the pair from the file
    // The entry reappears once the pair is back to en→ko, so it was written to the file under the
    // pair the call started with.
    EXPECT_EQ(translator.get_cache("New Game"), "새 게임");
}

// Apply (or a profile load) while the start-up warm-up is still loading: the overtaken load
// must not install the old model, and both warm-ups end on the new one.
TEST(TranslatorThreads, ApplyWhileALoadRunsEndsOnTheNewModel) {
    qvo::test::TempDir dir;
    qvo::LlmTranslator translator(dir / "translation_cache.db");
    const std::string old_path = (dir / "old.gguf").string(), new_path = (dir / "new.gguf").string();
    qvo::test::write_file(old_path, "old");
    qvo::test::write_file(new_path, "new");
    translator.set_model_path(old_path);

    std::mutex mutex;
    std::condition_variable changed;
    bool old_entered = false, old_released = false;
    std::vector<std::string> loads;
    std::map<std::string, std::shared_ptr<qvo::CompletionModel>> made;
    // Records each requested path and holds the load of old_path until old_released is set. It
    // keeps every model it makes in made, so the final check can tell which one ended up
    // installed.
    translator.set_model_loader([&](const qvo::ModelLoadParams& p) -> std::shared_ptr<qvo::CompletionModel> {
        std::unique_lock lock(mutex);
        loads.push_back(p.path);
        if (p.path == old_path) {
            old_entered = true;
            changed.notify_all();
            // The predicate form handles spurious wakeups and a notify that came before this wait.
            changed.wait(lock, [&] { return old_released; });
        }
        return made[p.path] = std::make_shared<ScriptedModel>();
    });

    std::string start_up_status, apply_status;
    std::thread start_up([&] {
        qvo::warmup_and_check_local_gguf(translator, [&](const std::string& s) { start_up_status = s; });
    });
    {
        std::unique_lock lock(mutex);
        // Returns only once the start-up warm-up is inside the old load, so the Apply below
        // overtakes a load already running.
        changed.wait(lock, [&] { return old_entered; });
    }
    translator.set_model_path(new_path);  // Apply, as the application does it
    translator.set_llm(nullptr);
    // This second warm-up starts while the old load is still held.
    std::thread after_apply([&] {
        qvo::warmup_and_check_local_gguf(translator, [&](const std::string& s) { apply_status = s; });
    });
    {
        // Setting old_released under the mutex means the waiting loader cannot miss it between
        // checking its predicate and sleeping.
        std::lock_guard lock(mutex);
        old_released = true;
        changed.notify_all();
    }
    start_up.join();
    after_apply.join();

    EXPECT_EQ(start_up_status, "Connected (Local)");
    EXPECT_EQ(apply_status, "Connected (Local)");
    // Exactly two loads, old then new: the overtaken warm-up does not load again, and the second
    // warm-up loads the new path only once.
    EXPECT_EQ(loads, (std::vector<std::string>{old_path, new_path}));
    // The installed model is the one made for new_path, so the old load's result did not land
    // after the new one.
    EXPECT_EQ(translator.llm(), made[new_path]);
}

}  // namespace
