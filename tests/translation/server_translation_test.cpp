// The whole batch path with the model on a (loopback) server: the same texts drawn as they
// arrive, cached and glossary-corrected as with the local engine; and for each fault, what
// is kept, what fails, and what the failure log says.

#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/paths.h"
#include "model_server/loopback_server.h"
#include "request_block.h"
#include "support/temp_dir.h"
#include "translation/failure_log.h"
#include "translation/llm_translator.h"

namespace qvo {
namespace {

using test::block;

class ServerTranslationTest : public ::testing::Test {
protected:
    // Every test starts with no failure log, so failure_log() shows only that test's own records.
    void SetUp() override { std::filesystem::remove(get_app_data_dir() / FAILURE_LOG_FILE); }

    // A translator whose model is the loopback server's case `name`.
    std::unique_ptr<LlmTranslator> translator_for(const std::string& name) {
        // Server enabled at the case's URL with a 5 s timeout, failure logging on and a key set,
        // so every test can check that the key stays out of what is recorded.
        TranslatorSettings s;
        s.server.enabled = true;
        s.server.base_url = server_.base_url(name);
        s.server.timeout_s = 5;
        s.enable_failure_logging = true;
        auto translator = std::make_unique<LlmTranslator>(dir_ / "translation_cache.db", s);
        translator->set_server_api_key("sk-secret-42");
        return translator;
    }
    std::string failure_log() const { return test::read_file(get_app_data_dir() / FAILURE_LOG_FILE); }

    test::TempDir dir_;
    test::LoopbackServer server_;
};

TEST_F(ServerTranslationTest, TranslationsAreDrawnAsTheyArriveThenCachedWithTheGlossary) {
    auto translator = translator_for("ok");
    // The glossary turns the server's "T9" into "T-nine", so the last expectation shows that the
    // glossary runs after the answer arrives.
    translator->update_glossary(Json{{"T9", "T-nine"}});
    // "Load" is already cached, so block 7 should be answered from the cache.
    translator->save_cache_batch({{"Load", "불러오기"}});
    std::mutex m;
    std::map<int, std::vector<std::string>> partial;
    const BatchResult r = translator->translate_blocks(
        {block(4, "Open the door"), block(7, "Load"), block(9, "Talk to the guard")}, false,
        [&](int id, const std::string& text) {
            std::lock_guard lock(m);
            partial[id].push_back(text);
        });
    // Cached, streamed and glossary-corrected blocks all land in one result keyed by block id.
    EXPECT_EQ(r, (BatchResult{{4, "T4"}, {7, "불러오기"}, {9, "T-nine"}}));
    EXPECT_EQ(partial[4].back(), "T4");
    EXPECT_EQ(partial[9].back(), "T-nine") << "partial texts get the glossary too";
    EXPECT_FALSE(partial.contains(7)) << "a cached block is not asked for";
    EXPECT_EQ(translator->get_cache("Open the door"), "T4");
    EXPECT_EQ(translator->get_cache("Talk to the guard"), "T-nine");

    const std::vector<nlohmann::json> requests = server_.requests();
    ASSERT_EQ(requests.size(), 1u);
    // Only blocks 4 and 9 are sent, in their order, with block 7 left out.
    const std::string sent = requests[0]["body"]["messages"][0]["content"];
    EXPECT_NE(sent.find(R"([{"block_id": 4, "source": "Open the door"}, {"block_id": 9, "source": "Talk to the guard"}])"),
              std::string::npos);
    EXPECT_FALSE(requests[0]["headers"].contains("Expect")) << "no wait for 100 Continue before a large body";
    EXPECT_EQ(requests[0]["body"]["max_tokens"], 256);
    EXPECT_EQ(requests[0]["body"]["temperature"], 0.1);
    EXPECT_EQ(requests[0]["body"]["response_format"]["json_schema"]["schema"]["prefixItems"].size(), 2u);
    // find equal to rfind means the key occurs at most once in the raw record of this single
    // request.
    EXPECT_EQ(server_.record_text().find("sk-secret-42"), server_.record_text().rfind("sk-secret-42"))
        << "the key is sent once per request, in its header";
}

TEST_F(ServerTranslationTest, AnAnswerInTheWrongShapeGetsTheRetryAsAssistantAndUserMessages) {
    // "prose" answers in words and not JSON, so both blocks fail, and the retry's assistant turn
    // echoes those words.
    auto translator = translator_for("prose");
    const std::string retry_line = "Server: Only 0/2 succeeded. Retrying 1 time";
    // Counting before and subtracting keeps the check true whatever earlier tests wrote to the
    // same log.
    const int warned = test::count_log_lines("translator.log", retry_line);
    const BatchResult r = translator->translate_blocks({block(1, "Save"), block(2, "Quit")}, false, {});
    // A block that fails twice ends as "" and is not cached.
    EXPECT_EQ(r, (BatchResult{{1, ""}, {2, ""}}));
    EXPECT_EQ(test::count_log_lines("translator.log", retry_line) - warned, 1) << "the engine in use is named";
    const std::vector<nlohmann::json> requests = server_.requests();
    ASSERT_EQ(requests.size(), 2u);
    const nlohmann::json& retry = requests[1]["body"]["messages"];
    ASSERT_EQ(retry.size(), 3u);
    EXPECT_EQ(retry[1]["role"], "assistant");
    EXPECT_EQ(retry[1]["content"], "I am sorry, I cannot translate game text.");
    EXPECT_EQ(retry[2]["role"], "user");
    EXPECT_FALSE(requests[1]["body"].contains("response_format")) << "the retry is free, as the local one";
    EXPECT_FALSE(translator->get_cache("Save"));
    EXPECT_NE(failure_log().find("Block ID        : 1"), std::string::npos);
}

TEST_F(ServerTranslationTest, FaultsFailTheChunkIntoTheFailureLogAndLeaveCachedBlocks) {
    struct Case {
        const char* name;
        std::string logged;  // in the failure record's error
    } cases[] = {
        {"s500", "HTTP 500: the model server failed to answer (the server said: Internal error)"},
        {"s401", "HTTP 401: the model server refused the API key"},
        {"notjson", "neither JSON nor an event stream"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed again for each case, because the loop shares one fixture.
        std::filesystem::remove(get_app_data_dir() / FAILURE_LOG_FILE);
        auto translator = translator_for(c.name);
        translator->save_cache_batch({{"Load", "불러오기"}});
        const BatchResult r = translator->translate_blocks({block(1, "Save"), block(2, "Load")}, false, {});
        // The fault empties block 1 only; the cached block 2 still gets its translation.
        EXPECT_EQ(r, (BatchResult{{1, ""}, {2, "불러오기"}}));
        EXPECT_FALSE(translator->get_cache("Save"));
        const std::string log = failure_log();
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        EXPECT_EQ(log.find("sk-secret-42"), std::string::npos);
    }
}

TEST_F(ServerTranslationTest, AStreamCutMidAnswerKeepsTheWholeObjectsWithoutCachingThem) {
    auto translator = translator_for("cut");
    const BatchResult r = translator->translate_blocks({block(1, "Save"), block(2, "Quit")}, false, {});
    // Block 1's whole object is kept from the cut stream, while block 2, which never arrived,
    // stays empty.
    EXPECT_EQ(r, (BatchResult{{1, "T1"}, {2, ""}}));
    EXPECT_FALSE(translator->get_cache("Save")) << "recovered from a broken answer: shown, not cached";
}

TEST_F(ServerTranslationTest, StoppingEndsAWaitingRequestAtOnce) {
    auto translator = translator_for("hang");
    std::promise<void> started;
    std::once_flag once;
    auto call = std::async(std::launch::async, [&] {
        return translator->translate_blocks({block(1, "Save")}, false,
                                            [&](int, const std::string&) { std::call_once(once, [&] { started.set_value(); }); });
    });
    // The hanging server writes "[" only; wait for the request to be under way instead.
    for (int i = 0; i < 200 && server_.requests().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto t0 = std::chrono::steady_clock::now();
    translator->cancel();
    ASSERT_EQ(call.wait_for(std::chrono::seconds(2)), std::future_status::ready) << "the worker is not left waiting";
    // The cancelled block comes back empty instead of as an exception.
    EXPECT_EQ(call.get(), (BatchResult{{1, ""}}));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
    // The cancel is recorded in the failure log like any other fault.
    EXPECT_NE(failure_log().find("was cancelled"), std::string::npos);
}

}  // namespace
}  // namespace qvo
