// The beginning every request shares (instructions, languages, glossary) is evaluated ahead of
// the first request and again after a change of what it holds, so a request computes only its
// own part: the first hotkey after start costs what later ones do.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "chat_templates.h"
#include "request_block.h"
#include "support/temp_dir.h"
#include "tiny_gguf.h"
#include "translation/chat_format.h"
#include "translation/llama_engine.h"
#include "translation/llm_translator.h"
#include "translation/local_model.h"
#include "translation/prompts.h"

namespace qvo {
namespace {

TEST(RequestPrefix, IsTheLaidOutRequestUpToItsPayloadInEveryFormat) {
    const std::string instructions = build_instructions("en", "ko", "");
    const std::string glossary = build_glossary_section({{"gate", "문"}});
    const std::string payload = build_payload({{1, "Open the gate"}});
    for (const ChatFormat& format :
         {ChatFormat{}, chat_format_for({test::chat_template("llama3_1"), "llama", "<|begin_of_text|>", "<|eot_id|>",
                                         "<|eot_id|>"})}) {
        SCOPED_TRACE(format.name);
        const std::string request = lay_out(format, batch_conversation(instructions, glossary, payload));
        const std::string prefix = request_prefix(format, instructions, glossary);
        EXPECT_TRUE(request.starts_with(prefix));
        EXPECT_EQ(request.substr(prefix.size(), payload.size()), payload);
    }
}

// A translator on a tiny model that answers one block, not yet loaded.
struct ScriptModel {
    ScriptModel() {
        tools::TinyGgufOptions options;
        options.script = R"([{"block_id": 1, "translated": "문을 열어라"}])";
        tools::write_tiny_gguf(dir / "script.gguf", options);
        translator.set_model_path((dir / "script.gguf").string());
        translator.set_n_threads(1);
    }
    test::TempDir dir;
    LlmTranslator translator{dir / "translation_cache.db"};
};

TEST(WarmPrefix, TheSharedBeginningIsReadyAfterLoadAndAfterAGlossaryChange) {
    ScriptModel model;
    LlmTranslator& translator = model.translator;
    std::string status;
    warmup_and_check_local_gguf(translator, [&](const std::string& s) { status = s; });
    ASSERT_EQ(status, "Connected (Local)");
    const auto engine = std::dynamic_pointer_cast<LlamaEngine>(translator.llm());
    ASSERT_NE(engine, nullptr);
    const int warmed = engine->last_stats().prompt_tokens;
    EXPECT_GT(warmed, 100) << "the instructions were evaluated at load";

    // The first request reuses all of it, but for the token or two where the payload joins.
    translator.translate_blocks({test::block(1, "Open the gate")}, true);
    EXPECT_GE(engine->last_stats().reused_tokens, warmed - 2);

    translator.update_glossary({{"gate", "문"}});
    translator.wait_until_prefix_warm();
    const int rewarmed = engine->last_stats().prompt_tokens;
    EXPECT_GT(rewarmed, warmed) << "the new prefix holds the glossary";
    translator.translate_blocks({test::block(1, "Open the gate")}, true);
    EXPECT_GE(engine->last_stats().reused_tokens, rewarmed - 2);
}

// A player's first hotkey may come the moment the model is reported loaded; it must not find
// the prefix still to compute.
TEST(WarmPrefix, IsReadyWhenTheModelIsReportedLoaded) {
    ScriptModel model;
    LlmTranslator& translator = model.translator;
    int reused_at_first_request = -1;
    warmup_and_check_local_gguf(translator, [&](const std::string& status) {
        if (status != STATUS_CONNECTED) return;
        translator.translate_blocks({test::block(1, "Open the gate")}, true);
        reused_at_first_request = std::dynamic_pointer_cast<LlamaEngine>(translator.llm())->last_stats().reused_tokens;
    });
    EXPECT_GT(reused_at_first_request, 100);
}

}  // namespace
}  // namespace qvo
