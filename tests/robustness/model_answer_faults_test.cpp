// Answers a small model really gives that must not poison the results or the cache: the
// prompt's own example echoed back, and block ids too long for any integer.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "translation/fake_model.h"
#include "translation/llm_translator.h"
#include "translation/prompts.h"
#include "translation/request_block.h"

namespace {

using qvo::LlmTranslator;
using qvo::TranslationBlock;
using qvo::test::count_log_lines;
using qvo::test::block;
using qvo::test::ScriptedModel;

// The example exactly as the instructions show it, as a model copies it out.
const std::string ECHOED_EXAMPLE = "Output:\n[\n  {\n    \"block_id\": 1,\n    \"translated\": \"translated text\"\n  }\n]";

class ModelAnswerFaults : public testing::Test {
protected:
    std::shared_ptr<ScriptedModel> use(std::vector<ScriptedModel::Answer> answers) {
        auto model = std::make_shared<ScriptedModel>(std::move(answers));
        translator_.set_llm(model);
        return model;
    }

    qvo::test::TempDir dir_;
    LlmTranslator translator_{dir_ / "translation_cache.db"};
};

TEST_F(ModelAnswerFaults, TheExampleIsTheOneTheInstructionsShow) {
    const std::string rules = qvo::build_instructions("en", "ko", "");
    EXPECT_NE(rules.find("\"translated\": \"" + std::string(qvo::EXAMPLE_TRANSLATION) + "\""), std::string::npos);
}

TEST_F(ModelAnswerFaults, EchoedExampleAloneCountsAsMissingAndTheRetryAnswers) {
    auto model = use({{ECHOED_EXAMPLE}, {R"([{"block_id": 1, "translated": "새 게임"}])"}});
    const qvo::BatchResult r = translator_.translate_blocks({block(1, "New Game")});
    EXPECT_EQ(r.at(1), "새 게임");
    EXPECT_EQ(model->requests.size(), 2u) << "the echo must trigger the one retry";
    EXPECT_EQ(translator_.get_cache("New Game"), "새 게임");
}

TEST_F(ModelAnswerFaults, EchoedExampleBeforeTheRealAnswerIsNeverShownNorCached) {
    // The echoed slice is the longer one, so the array ladder tries it first; passing over it
    // must leave the real array to the ladder, at a confidence that is cached.
    struct Case {
        std::string answer;
        std::size_t requests;
    };
    const std::vector<Case> cases{
        {ECHOED_EXAMPLE + "\n" + R"([{"block_id": 1, "translated": "새 게임"}])", 1},
        {ECHOED_EXAMPLE + "\n" + R"([{"block_id": 1, "translated": " translated text "}])", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        translator_.clear_all_cache();
        auto model = use({{c.answer}, {R"([{"block_id": 1, "translated": "새 게임"}])"}});
        const qvo::BatchResult r = translator_.translate_blocks({block(1, "New Game")});
        EXPECT_EQ(r.at(1), "새 게임");
        EXPECT_EQ(translator_.get_cache("New Game"), "새 게임");
        EXPECT_EQ(model->requests.size(), c.requests);
    }
}

TEST_F(ModelAnswerFaults, BlockIdsBeyondAnyIntegerAreSkippedWithTheErrorLine) {
    const std::vector<std::string> ids{
        "9223372036854775808",    // one past the signed range, still unsigned
        "18446744073709551615",   // the largest unsigned: would read as -1
        "99999999999999999999",   // beyond unsigned too
        "-9223372036854775809",
        "\"99999999999999999999\"",
        "1e300",
    };
    for (const std::string& id : ids) {
        SCOPED_TRACE(id);
        const std::string answer =
            "[{\"block_id\": " + id + R"(, "translated": "엉뚱한"}, {"block_id": 1, "translated": "열기"}])";
        const int before = count_log_lines("translator.log", "Error extracting item from array: ");
        const qvo::Extractions extracted = translator_._parse_and_extract(answer, {{1, "Open", ""}});
        ASSERT_EQ(extracted.size(), 1u);
        EXPECT_EQ(*extracted.find(1), "열기");
        EXPECT_EQ(count_log_lines("translator.log", "Error extracting item from array: ") - before, 1);
    }
}

TEST_F(ModelAnswerFaults, LongDigitRunsInLooseObjectsAreSkipped) {
    // Not an array, so only the object scan reads it.
    const std::string answer =
        R"({"block_id": 18446744073709551617, "translated": "엉뚱한"} {"block_id": 1, "translated": "열기")"
        R"(} {"block_id": 9223372036854775808, "translated": "엉뚱한"})";
    const qvo::Extractions extracted = translator_._parse_and_extract(answer, {{1, "Open", ""}});
    ASSERT_EQ(extracted.size(), 1u);
    EXPECT_EQ(*extracted.find(1), "열기");
}

}  // namespace
