// The shape the local model's answer is held to: what is forced at each point of an answer,
// and, on a real (tiny) model, that the answer can take no other shape.

#include <ostream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/temp_dir.h"
#include "tiny_gguf.h"
#include "translation/answer_shape.h"
#include "translation/llama_engine.h"

namespace qvo {
namespace {

}  // namespace

void PrintTo(const ShapeStep& s, std::ostream* out) {
    *out << "{forced '" << s.forced << "', complete " << s.complete << ", off shape " << s.off_shape << "}";
}

namespace {

TEST(AnswerShape, EachPointOfAnAnswerForcesTheFrameUpToTheNextText) {
    const std::vector<int> ids{3, 7};
    const std::string first = R"([{"block_id":3,"translated":")";
    const std::string between = R"("},{"block_id":7,"translated":")";
    struct Case {
        std::string answer;
        ShapeStep expected;
    };
    const std::vector<Case> cases{
        {"", {first, false, false}},
        {R"([{"block_id":3,"tr)", {R"(anslated":")", false, false}},
        {first + "문을", {}},
        {first + R"(그가 \"가자\" 했다)", {}},  // an escaped quote is still the text
        {first + "문을 열어라\"", {between.substr(1), false, false}},
        {first + "문을\"},{\"block", {between.substr(10), false, false}},
        {first + "문을" + between + "열어라\"", {"}]", false, false}},
        {first + "문을" + between + "열어라\"}]", {"", true, false}},
        {first + "문을" + between + "열어라\"}] and more", {"", true, true}},
        {R"([{"id":3)", {"", false, true}},
        {first + "a\"}]", {"", false, true}},  // closed before the second block
    };
    for (const Case& c : cases) EXPECT_EQ(next_in_shape(c.answer, ids), c.expected) << c.answer;
    EXPECT_EQ(next_in_shape("", {}), (ShapeStep{"[]", false, false}));
    EXPECT_EQ(next_in_shape("[]", {}), (ShapeStep{"", true, false}));
}

class ShapedCompletionTest : public ::testing::Test {
protected:
    std::shared_ptr<LlamaEngine> load(const tools::TinyGgufOptions& options) {
        tools::write_tiny_gguf(dir_ / "model.gguf", options);
        ModelLoadParams p;
        p.path = (dir_ / "model.gguf").string();
        p.n_ctx = 2048;
        p.n_threads = 1;
        return LlamaEngine::load(p);
    }
    static CompletionRequest shaped(const std::vector<int>& ids, int max_tokens) {
        CompletionRequest request{"Translate these.", max_tokens, 0.1f, {}};
        request.grammar = answer_grammar(ids);
        request.shape = [ids](const std::string& text) {
            const ShapeStep step = next_in_shape(text, ids);
            return ForcedText{step.forced, step.complete};
        };
        return request;
    }
    test::TempDir dir_;
};

// Random weights write anything at all; held to the shape they write the frame of exactly the
// ids asked for, and nothing the frame does not allow.
TEST_F(ShapedCompletionTest, ARandomModelCanOnlyWriteTheAskedShape) {
    auto engine = load({});
    for (const std::vector<int>& ids : {std::vector<int>{4, 9}, std::vector<int>{1}}) {
        const std::string answer = engine->complete(shaped(ids, 40));
        SCOPED_TRACE(answer);
        EXPECT_FALSE(next_in_shape(answer, ids).off_shape);
        EXPECT_TRUE(answer.starts_with("[{\"block_id\":" + std::to_string(ids[0]) + ",\"translated\":\""));
        EXPECT_GT(engine->last_stats().forced_tokens, 0);
        if (next_in_shape(answer, ids).complete) {
            const auto parsed = nlohmann::json::parse(answer);
            ASSERT_EQ(parsed.size(), ids.size());
            for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(parsed[i]["block_id"], ids[i]);
        }
    }
}

// The frame is evaluated, not generated, and the answer ends where the array closes: a
// model that would write the whole frame and chatter on after it generates a few tokens only.
TEST_F(ShapedCompletionTest, TheFrameIsEvaluatedNotGeneratedAndTheAnswerEndsWhenTheArrayCloses) {
    tools::TinyGgufOptions options;
    options.script = R"([{"block_id":1,"translated":"안녕하세요"}]trailing chatter)";
    auto engine = load(options);
    const std::string plain = engine->complete({"Hi", 256, 0.1f, {}});
    const int plain_generated = engine->last_stats().generated_tokens;
    const std::string shaped_answer = engine->complete(shaped({1}, 256));
    EXPECT_TRUE(next_in_shape(shaped_answer, {1}).complete) << shaped_answer;
    EXPECT_TRUE(shaped_answer.ends_with("\"}]")) << shaped_answer;
    EXPECT_EQ(nlohmann::json::parse(shaped_answer).at(0).at("block_id"), 1);
    EXPECT_LT(engine->last_stats().generated_tokens, plain_generated / 2) << plain;
}

}  // namespace
}  // namespace qvo
