// The progress of a real model load, from llama.cpp's callback through the engine and the
// translator to the warm-up's status reports. Tiny models load in milliseconds, so the
// reports are checked by their values, never by timing.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "tiny_gguf.h"
#include "translation/llama_engine.h"
#include "translation/llm_translator.h"
#include "translation/local_model.h"

namespace {

class LoadProgressTest : public testing::Test {
protected:
    void SetUp() override { qvo::tools::write_tiny_gguf(model_, {}); }

    qvo::ModelLoadParams params() const {
        qvo::ModelLoadParams p;
        p.path = model_.string();
        p.n_ctx = 512;
        p.n_threads = 1;
        return p;
    }

    qvo::test::TempDir dir_;
    std::filesystem::path model_ = dir_ / "tiny.gguf";
};

void expect_rising_to_100(const std::vector<int>& percents) {
    ASSERT_FALSE(percents.empty());
    for (std::size_t i = 1; i < percents.size(); ++i) EXPECT_LT(percents[i - 1], percents[i]) << "at " << i;
    EXPECT_GE(percents.front(), 0);
    EXPECT_EQ(percents.back(), 100);
}

TEST_F(LoadProgressTest, EngineReportsEachWholePercentOnceEndingAtHundred) {
    std::vector<int> percents;
    qvo::ModelLoadParams p = params();
    p.on_progress = [&percents](int percent) { percents.push_back(percent); };
    ASSERT_NE(qvo::LlamaEngine::load(p), nullptr);
    expect_rising_to_100(percents);

    // A listener that throws neither unwinds through the library nor stops the load.
    p.on_progress = [](int) { throw std::runtime_error("listener failed"); };
    EXPECT_NE(qvo::LlamaEngine::load(p), nullptr);
}

TEST_F(LoadProgressTest, WarmUpShowsTheLoadingPercentagesBetweenLoadingAndConnected) {
    qvo::LlmTranslator translator(dir_ / "translation_cache.db");
    translator.set_model_path(model_.string());
    translator.set_n_ctx(512);
    translator.set_n_threads(1);
    std::vector<std::string> statuses;
    qvo::warmup_and_check_local_gguf(translator, [&statuses](const std::string& s) { statuses.push_back(s); });

    ASSERT_GE(statuses.size(), 3u);
    EXPECT_EQ(statuses.front(), "Loading Local Model...");
    EXPECT_EQ(statuses.back(), "Connected (Local)");
    std::vector<int> percents;
    for (std::size_t i = 1; i + 1 < statuses.size(); ++i) {
        const std::string& s = statuses[i];
        ASSERT_TRUE(s.starts_with("Loading Local Model... ") && s.ends_with("%")) << s;
        percents.push_back(std::stoi(s.substr(std::string("Loading Local Model... ").size())));
        EXPECT_EQ(s, qvo::loading_status(percents.back()));
    }
    expect_rising_to_100(percents);
    EXPECT_NE(translator.llm(), nullptr);

    // Loaded already: nothing to read, so no percentages.
    statuses.clear();
    qvo::warmup_and_check_local_gguf(translator, [&statuses](const std::string& s) { statuses.push_back(s); });
    EXPECT_EQ(statuses, (std::vector<std::string>{"Loading Local Model...", "Connected (Local)"}));
}

}  // namespace
