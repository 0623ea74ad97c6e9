// The batch path against a scripted model: which blocks reach the model, how answers are
// mapped back, when the one retry is sent, what is cached, and how failures stay inside
// their chunk and are classified for the failure log.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chat_templates.h"
#include "core/paths.h"
#include "fake_model.h"
#include "request_block.h"
#include "support/temp_dir.h"
#include "translation/failure_analysis.h"
#include "translation/llm_translator.h"
#include "translation/prompts.h"

namespace {

using qvo::BatchResult;
using qvo::LlmTranslator;
using qvo::TranslationBlock;
using qvo::test::count_log_lines;
using qvo::test::block;
using qvo::test::ScriptedModel;
using Answer = ScriptedModel::Answer;

// Builds the compact array the translator expects, e.g. {{3, "삼"}} gives [{"block_id": 3,
// "translated": "삼"}]; the ", " separator is added only once out holds more than the opening "[".
// Texts go in verbatim, so a text must already be valid inside a JSON string.
std::string answer_for(const std::vector<std::pair<int, std::string>>& items) {
    std::string out = "[";
    for (const auto& [id, text] : items)
        out += (out.size() > 1 ? ", " : "") + std::string("{\"block_id\": ") + std::to_string(id) +
               ", \"translated\": \"" + text + "\"}";
    return out + "]";
}

// Each test gets its own temporary directory for the translation cache; use() swaps in a new
// scripted model whenever a test needs fresh answers.
class BatchTest : public testing::Test {
protected:
    // The failure log sits in the app data directory, outside dir_, so it is removed before each
    // test to keep records from earlier tests out of the assertions.
    void SetUp() override { std::filesystem::remove(qvo::get_app_data_dir() / qvo::FAILURE_LOG_FILE); }

    // The answers are handed out in order, one per request. An Answer whose second member is true
    // is how these tests make an exchange fail with an error rather than return text.
    std::shared_ptr<ScriptedModel> use(std::vector<Answer> answers) {
        model_ = std::make_shared<ScriptedModel>(std::move(answers));
        translator_.set_llm(model_);
        return model_;
    }
    std::string failure_log() const {
        return qvo::test::read_file(qvo::get_app_data_dir() / qvo::FAILURE_LOG_FILE);
    }

    // dir_ is declared before translator_ so the directory exists when translator_ is built with a
    // cache path inside it; members are initialised in declaration order.
    qvo::test::TempDir dir_;
    LlmTranslator translator_{dir_ / "translation_cache.db"};
    std::shared_ptr<ScriptedModel> model_;
};

// "100%" is filtered to <SKIP>, and "start game!" finds the entry saved as "Start Game". Since
// llm() stays null afterwards, no model was ever loaded.
TEST_F(BatchTest, FilteredAndCachedBlocksNeverReachTheModel) {
    // No model and no model file: any attempt to load would fail the chunk.
    translator_.save_cache_batch({{"Start Game", "게임 시작"}});
    const BatchResult r = translator_.translate_blocks({block(1, "100%"), block(2, "start game!")});
    EXPECT_EQ(r, (BatchResult{{1, "<SKIP>"}, {2, "게임 시작"}}));
    EXPECT_EQ(translator_.llm(), nullptr);
}

// The second argument true forces a new translation: the cached "옛날" is ignored, the block is
// sent, and the new answer overwrites the cache entry.
TEST_F(BatchTest, ForceRetranslateSendsEverythingAndReplacesTheCache) {
    translator_.save_cache_batch({{"100%", "옛날"}});
    auto model = use({{answer_for({{1, "백 퍼센트"}})}});
    const BatchResult r = translator_.translate_blocks({block(1, "100%")}, true);
    EXPECT_EQ(r.at(1), "백 퍼센트");
    ASSERT_EQ(model->requests.size(), 1u);
    EXPECT_NE(model->requests[0].prompt.find(R"({"block_id": 1, "source": "100%"})"), std::string::npos);
    EXPECT_EQ(translator_.get_cache("100%"), "백 퍼센트");
}

// The answer is padded with spaces and newlines and still parses. The chunking test's budgets fit
// 80 tokens per block with 256 as the least: 1 block gives 256 here, 4 give 320, 8 give 640 and 12
// give 960.
TEST_F(BatchTest, ExchangeUsesTheBudgetTemperatureAndStops) {
    auto model = use({{" \n" + answer_for({{1, "하나"}}) + "\n "}});
    translator_.translate_blocks({block(1, "One")});
    ASSERT_EQ(model->requests.size(), 1u);
    const qvo::CompletionRequest& req = model->requests[0];
    EXPECT_EQ(req.max_tokens, 256);
    EXPECT_FLOAT_EQ(req.temperature, 0.1f);
    EXPECT_EQ(req.stop, (std::vector<std::string>{"<end_of_turn>", "<bos>"}));
    EXPECT_EQ(req.prompt, qvo::build_batch_request(qvo::build_instructions("en", "ko", ""), "",
                                                   qvo::build_payload({{1, "One"}})));
}

// The first answer covers only block 3, so exactly one retry is sent for block 4. Block 3 keeps
// its first translation even when the retry offers "다른 삼", and only block 4 can get a failure
// record.
TEST_F(BatchTest, RetryAsksOnceForWhatIsMissing) {
    struct Case {
        std::string name;
        Answer retry;
        BatchResult expected;
        // The reason expected in block 4's failure record, matching what the retry answer turns
        // out to be.
        std::string reason_for_4;  // empty: no failure record
    };
    const Case cases[] = {
        {"retry supplies block 4", {answer_for({{3, "다른 삼"}, {4, "사"}})}, {{3, "삼"}, {4, "사"}}, ""},
        {"retry supplies nothing", {"I cannot."}, {{3, "삼"}, {4, ""}}, "JSON_PARSE_FAILED"},
        // The retry repeats the whole first exchange, so it is the one that outgrows the context.
        {"retry cannot be sent", {"the prompt does not fit the context", true}, {{3, "삼"}, {4, ""}}, "LLM_EXCEPTION"},
    };
    translator_.set_enable_failure_logging(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Log and cache are reset per case so that the cache and failure-log checks see only this
        // case's exchange.
        std::filesystem::remove(qvo::get_app_data_dir() / qvo::FAILURE_LOG_FILE);
        translator_.clear_all_cache();
        const std::string first = answer_for({{3, "삼"}});
        auto model = use({{first}, c.retry});
        // translator.log grows across tests and cases, so lines are counted before and after and
        // only the difference is checked.
        const int warned = count_log_lines("translator.log", "Local GGUF: Only 1/2 succeeded. Retrying 1 time");
        const BatchResult r = translator_.translate_blocks({block(3, "Three"), block(4, "Four")}, true);
        EXPECT_EQ(r, c.expected);
        EXPECT_EQ(translator_.get_cache("Three"), "삼");
        ASSERT_EQ(model->requests.size(), 2u);
        // The retry prompt is derived from the first prompt and the first raw answer, not rebuilt
        // from the blocks.
        EXPECT_EQ(model->requests[1].prompt, qvo::build_batch_retry(model->requests[0].prompt, first, "ko"));
        EXPECT_EQ(count_log_lines("translator.log", "Local GGUF: Only 1/2 succeeded. Retrying 1 time") - warned, 1);
        const std::string log = failure_log();
        // Block 3 was translated in the first answer, so it must never get a failure record,
        // whatever the retry does.
        EXPECT_EQ(log.find("Block ID        : 3\n"), std::string::npos);
        EXPECT_EQ(log.find("Block ID        : 4\n") != std::string::npos, !c.reason_for_4.empty());
        if (!c.reason_for_4.empty()) {
            EXPECT_NE(log.find("(Reason: " + c.reason_for_4 + ")"), std::string::npos);
        }
    }
}

// A model of another family gets the same conversation in its own turn markers, the retry
// included, and stops at its own end of turn.
TEST_F(BatchTest, RequestAndRetryAreLaidOutInTheModelsChatFormat) {
    const std::string first = " " + answer_for({{3, "삼"}}) + "\n";
    auto model = std::make_shared<ScriptedModel>(std::vector<Answer>{{first}, {answer_for({{4, "사"}})}});
    // The info holds the template, architecture, beginning-of-text, end-of-sequence and
    // end-of-turn tokens; the stops checked below are the end of turn followed by the beginning of
    // text.
    model->format =
        qvo::chat_format_for({qvo::test::chat_template("llama3_1"), "llama", "<|begin_of_text|>", "<|eot_id|>", "<|eot_id|>"});
    translator_.set_llm(model);
    EXPECT_EQ(translator_.translate_blocks({block(3, "Three"), block(4, "Four")}), (BatchResult{{3, "삼"}, {4, "사"}}));

    ASSERT_EQ(model->requests.size(), 2u);
    const std::vector<qvo::ChatTurn> batch = qvo::batch_conversation(
        qvo::build_instructions("en", "ko", ""), "", qvo::build_payload({{3, "Three"}, {4, "Four"}}));
    const std::string request = model->requests[0].prompt;
    const std::string retry = model->requests[1].prompt;
    // The first request is just the user turn plus an open assistant header, with no
    // beginning-of-text token written into the prompt.
    EXPECT_EQ(request, "<|start_header_id|>user<|end_header_id|>\n\n" + batch[0].text +
                           "<|eot_id|><|start_header_id|>assistant<|end_header_id|>\n\n");
    EXPECT_EQ(retry, qvo::lay_out(model->format, qvo::retry_conversation(batch, first, "ko")));
    EXPECT_TRUE(retry.starts_with(request + answer_for({{3, "삼"}}) + "<|eot_id|><|start_header_id|>user<|end_header_id|>"));
    for (const qvo::CompletionRequest& r : model->requests)
        EXPECT_EQ(r.stop, (std::vector<std::string>{"<|eot_id|>", "<|begin_of_text|>"}));
}

// Identity matching may give two blocks of one cycle the same lasting id; the overlay item
// then shows the later block, so that block's text is the one translated and cached.
TEST_F(BatchTest, BlocksSharingAnIdAreTranslatedAsTheLaterOne) {
    // Block 6 is missing from the only scripted answer, so a second request, the retry, is made
    // and block 6 ends up empty.
    auto model = use({{answer_for({{5, "닫기"}})}});
    const BatchResult r = translator_.translate_blocks({block(5, "Open"), block(6, "Save"), block(5, "Close")});
    EXPECT_EQ(r, (BatchResult{{5, "닫기"}, {6, ""}}));
    ASSERT_EQ(model->requests.size(), 2u);
    // Only the later block with id 5 is put in the payload, after block 6, and only its text gets
    // the cached translation.
    EXPECT_EQ(model->requests[0].prompt.find(R"("source": "Open")"), std::string::npos);
    EXPECT_NE(model->requests[0].prompt.find(R"([{"block_id": 6, "source": "Save"}, {"block_id": 5, "source": "Close"}])"),
              std::string::npos);
    EXPECT_EQ(translator_.get_cache("Close"), "닫기");
    EXPECT_EQ(translator_.get_cache("Open"), std::nullopt);

    // The later block is cached: nothing is asked, the earlier block's text is not sent.
    use({});
    EXPECT_EQ(translator_.translate_blocks({block(5, "Open"), block(5, "Close")}), (BatchResult{{5, "닫기"}}));
    EXPECT_TRUE(model_->requests.empty());
}

// Every case scripts "no json" as a second answer, so any retry adds nothing and the request count
// alone shows whether one was sent (2) or not (1).
TEST_F(BatchTest, AnswerShapesAndWhetherTheyNeedARetry) {
    struct Case {
        std::string name;
        std::string target;
        std::string answer;
        BatchResult expected;
        std::size_t requests;
    };
    const Case cases[] = {
        {"ko member", "ko", R"([{"block_id": 1, "ko": "하나"}, {"block_id": 2, "ko": "둘"}])", {{1, "하나"}, {2, "둘"}}, 1},
        {"target code member", "ja", R"([{"block_id": 1, "ja": "一"}, {"block_id": 2, "ja": "二"}])",
         {{1, "一"}, {2, "二"}}, 1},
        // The first present member decides: an empty "translated" is not rescued by "ko".
        {"empty translated counts as missing", "ko",
         R"([{"block_id": 1, "translated": "", "ko": "하나"}, {"block_id": 2, "translated": "둘"}])",
         {{1, ""}, {2, "둘"}}, 2},
        {"later duplicate wins", "ko",
         R"([{"block_id": 1, "translated": "먼저"}, {"block_id": 2, "translated": "둘"}, {"block_id": 1, "translated": "나중"}])",
         {{1, "나중"}, {2, "둘"}}, 1},
        // An invented id still counts towards "enough ids": no retry, block 2 stays empty.
        {"invented id", "ko", R"([{"block_id": 1, "translated": "하나"}, {"block_id": 99, "translated": "?"}])",
         {{1, "하나"}, {2, ""}}, 1},
        {"status text is not a translation", "ko",
         R"([{"block_id": 1, "translated": "Translating..."}, {"block_id": 2, "translated": "둘"}])",
         {{1, ""}, {2, "둘"}}, 2},
        {"ids as text and numbers", "ko", R"([{"block_id": " 1 ", "translated": "하나"}, {"block_id": 2.9, "translated": 2}])",
         {{1, "하나"}, {2, "2"}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Setting the target language lets a member named after the target code, such as "ja",
        // count as the translation.
        translator_.update_languages("en", c.target);
        auto model = use({{c.answer}, {"no json"}});
        EXPECT_EQ(translator_.translate_blocks({block(1, "One"), block(2, "Two")}, true), c.expected);
        EXPECT_EQ(model->requests.size(), c.requests);
    }
}

// Both "one" and a missing block_id are unusable ids, so each logs one extraction error: 2 in all.
// The empty second answer covers the retry for block 1.
TEST_F(BatchTest, ElementWithoutUsableIdIsSkippedWithAnError) {
    use({{R"([{"block_id": "one", "translated": "하나"}, {"translated": "?"}, {"block_id": 2, "translated": "둘"}])"},
         {""}});
    const int before = count_log_lines("translator.log", "Error extracting item from array: ");
    EXPECT_EQ(translator_.translate_blocks({block(1, "One"), block(2, "Two")}, true), (BatchResult{{1, ""}, {2, "둘"}}));
    EXPECT_EQ(count_log_lines("translator.log", "Error extracting item from array: ") - before, 2);
}

// The array is cut off inside the third element, so only object-by-object recovery reads it, at
// confidence 0.8. That is below 0.85, so both texts are returned but none is cached, and no
// parse-success line is logged.
TEST_F(BatchTest, ConfidenceDecidesWhatIsCached) {
    // Readable only object by object (cut off): shown, but not cached.
    use({{R"([{"block_id": 1, "translated": "하나"}, {"block_id": 2, "translated": "둘"}, {"block_)"}});
    const int skipped = count_log_lines(
        "translator.log", "Skipping DB cache write for block_id=1 due to low recovery confidence (0.8 < 0.85)");
    const int parsed = count_log_lines("translator.log", "JSON Parsing succeeded via json_recovery");
    EXPECT_EQ(translator_.translate_blocks({block(1, "One"), block(2, "Two")}), (BatchResult{{1, "하나"}, {2, "둘"}}));
    EXPECT_EQ(count_log_lines("translator.log",
                              "Skipping DB cache write for block_id=1 due to low recovery confidence (0.8 < 0.85)") -
                  skipped,
              1);
    EXPECT_EQ(count_log_lines("translator.log", "JSON Parsing succeeded via json_recovery") - parsed, 0);
    EXPECT_EQ(translator_.get_cache("One"), std::nullopt);
    EXPECT_DOUBLE_EQ(translator_.recovery_confidences().at(1), 0.8);

    // Repaired escapes (0.9) are trusted enough to cache.
    use({{R"(Sure: [{"block_id": 3, "translated": "C:\Games 폴더"}])"}});
    const int repaired =
        count_log_lines("translator.log", "JSON Parsing succeeded via json_recovery: repaired_escaped_array (confidence=0.9)");
    EXPECT_EQ(translator_.translate_blocks({block(3, "Folder")}).at(3), R"(C:\Games 폴더)");
    EXPECT_EQ(count_log_lines("translator.log",
                              "JSON Parsing succeeded via json_recovery: repaired_escaped_array (confidence=0.9)") -
                  repaired,
              1);
    EXPECT_EQ(translator_.get_cache("Folder"), R"(C:\Games 폴더)");
}

// With chunking on, 12 blocks split into chunks of 8 and 4, each with its own budget, 640 and 320;
// with chunking off, all 12 share one request of 960.
TEST_F(BatchTest, ChunkingSplitsIntoEightsWithTheirOwnBudgets) {
    std::vector<TranslationBlock> blocks;
    std::vector<std::pair<int, std::string>> first, second, all;
    for (int id = 1; id <= 12; ++id) {
        blocks.push_back(block(id, "Line " + std::to_string(id)));
        (id <= 8 ? first : second).emplace_back(id, "줄 " + std::to_string(id));
        all.emplace_back(id, "줄 " + std::to_string(id));
    }
    translator_.set_use_chunking(true);
    auto model = use({{answer_for(first)}, {answer_for(second)}});
    const int chunked = count_log_lines("translator.log", "Chunking active: Splitting 12 blocks into 2 chunks.");
    BatchResult r = translator_.translate_blocks(blocks, true);
    EXPECT_EQ(count_log_lines("translator.log", "Chunking active: Splitting 12 blocks into 2 chunks.") - chunked, 1);
    ASSERT_EQ(model->requests.size(), 2u);
    EXPECT_EQ(model->requests[0].max_tokens, 640);
    EXPECT_EQ(model->requests[1].max_tokens, 320);
    EXPECT_NE(model->requests[1].prompt.find(R"([{"block_id": 9, "source": "Line 9"})"), std::string::npos);
    EXPECT_EQ(r.at(12), "줄 12");

    translator_.set_use_chunking(false);
    model = use({{answer_for(all)}});
    r = translator_.translate_blocks(blocks, true);
    ASSERT_EQ(model->requests.size(), 1u);
    EXPECT_EQ(model->requests[0].max_tokens, 960);
    EXPECT_EQ(r.at(9), "줄 9");
}

// Ten blocks give chunks of 8 and 2. The second chunk's exchange fails, but the result still holds
// all 10 ids, the failed ones empty, and the first chunk's translations are cached.
TEST_F(BatchTest, FailingSecondChunkKeepsTheFirstChunksResults) {
    std::vector<TranslationBlock> blocks;
    std::vector<std::pair<int, std::string>> first;
    for (int id = 1; id <= 10; ++id) blocks.push_back(block(id, "Text " + std::to_string(id)));
    for (int id = 1; id <= 8; ++id) first.emplace_back(id, "글 " + std::to_string(id));
    translator_.set_use_chunking(true);
    use({{answer_for(first)}, {"model crashed", true}});
    const int errors = count_log_lines("translator.log", "Local GGUF Batch Translation Error");
    const BatchResult r = translator_.translate_blocks(blocks);
    EXPECT_EQ(count_log_lines("translator.log", "Local GGUF Batch Translation Error") - errors, 1);
    EXPECT_EQ(r.at(8), "글 8");
    EXPECT_EQ(r.at(9), "");
    EXPECT_EQ(r.at(10), "");
    EXPECT_EQ(r.size(), 10u);
    EXPECT_EQ(translator_.get_cache("Text 1"), "글 1");
}

// A missing model file makes loading throw once for the whole chunk. Each of the 3 blocks then
// gets its own LLM_EXCEPTION record, the summary lists all three as missing, and block 2's match
// key "two" is written to its record.
TEST_F(BatchTest, ChunkThatCannotLoadTheModelFailsAlone) {
    translator_.set_model_path((dir_ / "missing.gguf").string());
    translator_.set_enable_failure_logging(true);
    const BatchResult r = translator_.translate_blocks({block(1, "One"), block(2, "Two", "two"), block(3, "Three")});
    EXPECT_EQ(r, (BatchResult{{1, ""}, {2, ""}, {3, ""}}));
    const std::string log = failure_log();
    std::size_t records = 0;
    for (std::size_t p = 0; (p = log.find("(Reason: LLM_EXCEPTION)", p)) != std::string::npos; ++p) ++records;
    EXPECT_EQ(records, 3u);
    EXPECT_NE(log.find("Requested Blocks: 3\nParsed Blocks   : 0\nMissing Blocks  : [1, 2, 3]\n"
                       "Exception       : GGUF model file not found at: "),
              std::string::npos);
    EXPECT_NE(log.find("Match Key       : 'two'"), std::string::npos);
}

// Glossary entries apply in order, each to the previous output: "HP 회복" becomes "체력 회복" and then
// "HP 회복!". Matching is case-sensitive, so "hp" is left alone.
TEST_F(BatchTest, GlossaryIsAppliedToResultsAndPrompt) {
    translator_.update_glossary(qvo::Json{{"HP", "체력"}, {"체력 회복", "HP 회복!"}});
    EXPECT_EQ(translator_.post_process_glossary("HP 회복"), "HP 회복!");  // later entries see earlier output
    translator_.update_glossary(qvo::Json{{"HP", "체력"}});
    EXPECT_EQ(translator_.post_process_glossary("HP 회복, HP 포션"), "체력 회복, 체력 포션");
    EXPECT_EQ(translator_.post_process_glossary("hp 회복"), "hp 회복");

    // The glossary is applied to the model's text before caching, and it is listed as item 9 of
    // the prompt.
    auto model = use({{answer_for({{1, "HP 회복"}})}});
    EXPECT_EQ(translator_.translate_blocks({block(1, "Restore HP")}).at(1), "체력 회복");
    EXPECT_EQ(translator_.get_cache("Restore HP"), "체력 회복");
    EXPECT_NE(model->requests[0].prompt.find("\n9. Glossary: {\"HP\": \"체력\"}\n"), std::string::npos);

    // Passing null clears the glossary, after which text passes through unchanged.
    translator_.update_glossary(nullptr);
    EXPECT_EQ(translator_.post_process_glossary("HP"), "HP");
}

// With failure logging off, which is the default here, garbage answers produce no [Failure] lines,
// and no failure log file is created, since SetUp removed it.
TEST_F(BatchTest, FailureLoggingOffWritesNothing) {
    use({{"garbage"}, {"garbage"}});
    const int warned = count_log_lines("translator.log", "[Failure]");
    translator_.translate_blocks({block(1, "One")});
    EXPECT_EQ(count_log_lines("translator.log", "[Failure]") - warned, 0);
    EXPECT_FALSE(std::filesystem::exists(qvo::get_app_data_dir() / qvo::FAILURE_LOG_FILE));
}

// The first answer is not JSON, so a retry goes out for all three blocks. Block 1 echoes its
// source and still counts as parsed; block 3 has only "source", so blocks 2 and 3 get records
// based on the retry answer, the last one received.
TEST_F(BatchTest, FailureRecordsClassifyTheLastAnswer) {
    translator_.set_enable_failure_logging(true);
    const std::string retry = R"([{"block_id": 1, "translated": "One"}, {"block_id": 3, "source": "Three"}])";
    use({{"not json"}, {retry}});
    const int warned = count_log_lines("translator.log", "[Failure] block_id=");
    translator_.translate_blocks({block(1, "One"), block(2, "Two"), block(3, "Three")});
    EXPECT_EQ(count_log_lines("translator.log", "[Failure] block_id=") - warned, 2);
    const std::string log = failure_log();
    // Block 1 was extracted (same as the source is still a text), so the mapping has it.
    EXPECT_EQ(log.find("Block ID        : 1\n"), std::string::npos);
    EXPECT_NE(log.find("(Reason: MISSING_TRANSLATED_FIELD)"), std::string::npos);
    EXPECT_NE(log.find("Raw Response Preview:\n" + retry + "\n"), std::string::npos);
    EXPECT_NE(log.find("Requested Blocks: 3\nParsed Blocks   : 1\nMissing Blocks  : [2, 3]\n"), std::string::npos);
}

// The classifier is called for block 1, with source "Hello" and target "ko". Unlike the batch
// parser, it does not match an id given as text. The echoed " Hello " is trimmed before it is
// compared with the source, and a single flat object is read only when no array parses.
TEST(FailureAnalysisTest, ClassifiesEachBlockFromTheRawAnswer) {
    struct Case {
        std::string name;
        std::string raw;
        std::string reason;
        std::optional<std::string> parsed;
    };
    const Case cases[] = {
        {"no JSON at all", "Sorry, I can't.", "JSON_PARSE_FAILED", std::nullopt},
        {"other block only", R"([{"block_id": 2, "translated": "둘"}])", "MISSING_TRANSLATED_FIELD", std::nullopt},
        {"id as text does not match", R"([{"block_id": "1", "translated": "하나"}])", "MISSING_TRANSLATED_FIELD",
         std::nullopt},
        {"source member only", R"([{"block_id": 1, "source": "Hello"}])", "MISSING_TRANSLATED_FIELD", std::nullopt},
        {"empty values are skipped", R"([{"block_id": 1, "translated": "", "ko": ""}])", "MISSING_TRANSLATED_FIELD",
         std::nullopt},
        {"echoed source", R"(x [{"block_id": 1, "translated": " Hello "}] y)", "INVALID_TRANSLATION_SAME_AS_SOURCE",
         "Hello"},
        {"status text", R"([{"block_id": 1, "ko": "번역 중..."}])", "INVALID_TRANSLATION_OTHER", "번역 중..."},
        {"flat object when no array parses", R"({"block_id": 1, "translated": "Hello"} and {"broken)",
         "INVALID_TRANSLATION_SAME_AS_SOURCE", "Hello"},
        {"flat object without a string member", R"({"block_id": 1, "translated": 5})", "MISSING_TRANSLATED_FIELD",
         std::nullopt},
        {"flat object of another block", R"({"block_id": 12, "translated": "x"})", "JSON_PARSE_FAILED", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qvo::FailureClass r = qvo::classify_block_failure(c.raw, 1, "Hello", "ko");
        EXPECT_EQ(r.reason, c.reason);
        EXPECT_EQ(r.parsed_translation, c.parsed);
    }
}

}  // namespace
