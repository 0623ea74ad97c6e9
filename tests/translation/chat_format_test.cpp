// Which layout each model's chat template gets, checked on the real templates of three
// families without a model: the turn markers around each turn, the stops, Gemma's layout kept
// byte for byte, and the refusal of a template no layout fits.

#include "translation/chat_format.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chat_templates.h"
#include "translation/prompts.h"

namespace {

using qvo::ChatFormat;
using qvo::ChatRole;
using qvo::ChatTurn;
using qvo::ModelChatInfo;
using qvo::test::chat_template;
using Stops = std::vector<std::string>;

const std::vector<ChatTurn> EXCHANGE{{ChatRole::User, "U"}, {ChatRole::Assistant, "A"}, {ChatRole::User, "R"}};
const Stops GEMMA_STOPS{"<end_of_turn>", "<bos>"};

// Turn markers of no family this llama.cpp knows.
const std::string UNKNOWN_TEMPLATE =
    "{{ bos_token }}{% for m in messages %}<<qvo-turn {{ m['role'] }}>>{{ m['content'] | trim }}<<qvo-end>>"
    "{% endfor %}{% if add_generation_prompt %}<<qvo-turn model>>{% endif %}";

TEST(ChatFormatTest, EachFamilyLaysTheExchangeOutWithItsOwnMarkersAndStops) {
    struct Case {
        ModelChatInfo model;
        std::string name;
        std::string layout;
        Stops stop;
    };
    const Case cases[] = {
        {{chat_template("gemma3"), "gemma3", "<bos>", "<eos>", "<end_of_turn>"}, "gemma",
         "<start_of_turn>user\nU<end_of_turn>\n<start_of_turn>model\nA<end_of_turn>\n"
         "<start_of_turn>user\nR<end_of_turn>\n<start_of_turn>model\n",
         GEMMA_STOPS},
        {{chat_template("llama3_1"), "llama", "<|begin_of_text|>", "<|eot_id|>", "<|eot_id|>"}, "llama3",
         "<|start_header_id|>user<|end_header_id|>\n\nU<|eot_id|>"
         "<|start_header_id|>assistant<|end_header_id|>\n\nA<|eot_id|>"
         "<|start_header_id|>user<|end_header_id|>\n\nR<|eot_id|>"
         "<|start_header_id|>assistant<|end_header_id|>\n\n",
         {"<|eot_id|>", "<|begin_of_text|>"}},
        // The end of text taken for its end of turn is not written after an answer: no stop.
        {{chat_template("qwen3"), "qwen3", "", "<|im_end|>", "<|endoftext|>"}, "chatml",
         "<|im_start|>user\nU<|im_end|>\n<|im_start|>assistant\nA<|im_end|>\n<|im_start|>user\nR<|im_end|>\n"
         "<|im_start|>assistant\n",
         {"<|im_end|>"}},
        // A template given by name, as llama.cpp does for a model known to ship none; no
        // end-of-turn token, the end of sequence closes an answer.
        {{"mistral-v7-tekken", "llama", "<s>", "</s>", ""}, "mistral-v7-tekken", "[INST]U[/INST]A</s>[INST]R[/INST]",
         {"</s>", "<s>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChatFormat format = qvo::chat_format_for(c.model);
        EXPECT_EQ(format.name, c.name);
        EXPECT_EQ(format.stop, c.stop);
        EXPECT_EQ(format.note, "");
        const std::string layout = qvo::lay_out(format, EXCHANGE);
        EXPECT_EQ(layout, c.layout);
        // The retry starts with the first request's tokens, which the engine keeps.
        EXPECT_TRUE(layout.starts_with(qvo::lay_out(format, {EXCHANGE[0]})));
    }
}

TEST(ChatFormatTest, EveryFamilyCarriesTheTurnTextsWordForWord) {
    const std::vector<ChatTurn> batch = qvo::batch_conversation(
        qvo::build_instructions("en", "ko", "Use polite speech."),
        qvo::build_glossary_section(nlohmann::ordered_json{{"HP", "체력"}}), qvo::build_payload({{1, "Hello\nthere"}}));
    const std::vector<ChatTurn> retry = qvo::retry_conversation(batch, "  [{\"block_id\": 1}]\n", "ja");
    ASSERT_EQ(retry.size(), 3u);
    EXPECT_EQ(retry[1], (ChatTurn{ChatRole::Assistant, "[{\"block_id\": 1}]"}));
    EXPECT_NE(retry[2].text.find("translate the blocks into Japanese"), std::string::npos);
    for (const std::string name : {"llama3_1", "qwen3"}) {
        SCOPED_TRACE(name);
        const std::string prompt = qvo::lay_out(qvo::chat_format_for({chat_template(name), "llama", "", "", ""}), retry);
        std::size_t at = 0;
        for (const ChatTurn& turn : retry) {
            at = prompt.find(turn.text, at);
            ASSERT_NE(at, std::string::npos) << turn.text;
        }
        EXPECT_EQ(prompt.find("<start_of_turn>"), std::string::npos);
    }
}

// What a fake model reports, a model without a template, Gemma 3's template and a Gemma
// model's template of markers llama.cpp does not know all give the layout the prompts were
// written for.
TEST(ChatFormatTest, GemmaAndTemplatelessModelsKeepTheGemmaLayoutByteForByte) {
    struct Case {
        std::string what;
        ChatFormat format;
        std::string note;
    };
    const Case cases[] = {
        {"a model that reports nothing", ChatFormat{}, ""},
        {"no template", qvo::chat_format_for({std::nullopt, "llama", "<s>", "</s>", ""}),
         "the model names no chat template"},
        {"an empty template", qvo::chat_format_for({"", "llama", "<s>", "</s>", ""}), "the model names no chat template"},
        {"Gemma 3", qvo::chat_format_for({chat_template("gemma3"), "gemma3", "<bos>", "<eos>", "<end_of_turn>"}), ""},
        {"a Gemma architecture with a template of unknown markers",
         qvo::chat_format_for({UNKNOWN_TEMPLATE, "gemma4", "<bos>", "<eos>", "<turn|>"}),
         "llama.cpp does not recognise its template; the Gemma layout for architecture gemma4"},
    };
    const std::string instructions = qvo::build_instructions("en", "ko", "");
    const std::string payload = qvo::build_payload({{1, "Hi"}});
    const std::string request = qvo::build_batch_request(instructions, "", payload);
    const std::vector<ChatTurn> batch = qvo::batch_conversation(instructions, "", payload);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.format.name, "gemma");
        EXPECT_EQ(c.format.stop, GEMMA_STOPS);
        EXPECT_EQ(c.format.note, c.note);
        EXPECT_EQ(qvo::lay_out(c.format, batch), request);
        EXPECT_EQ(qvo::lay_out(c.format, qvo::retry_conversation(batch, " [] ", "ko")),
                  qvo::build_batch_retry(request, " [] ", "ko"));
    }
    EXPECT_EQ(qvo::describe(cases[1].format), "gemma (the model names no chat template)");
    EXPECT_EQ(qvo::describe(cases[3].format), "gemma");
}

// The default model, Gemma 4, reads <start_of_turn> as plain text: it gets its own markers,
// laid out as its real template does with thinking off, and stops at its end of turn.
TEST(ChatFormatTest, Gemma4GetsItsOwnTurnMarkersWithThinkingOff) {
    const ChatFormat format = qvo::chat_format_for({chat_template("gemma4"), "gemma4", "<bos>", "<eos>", "<turn|>"});
    EXPECT_EQ(format.name, "gemma4");
    EXPECT_EQ(format.stop, (Stops{"<turn|>", "<bos>"}));
    EXPECT_EQ(qvo::lay_out(format, {{ChatRole::User, " U\n"}, {ChatRole::Assistant, "A "}, {ChatRole::User, "R"}}),
              "<|turn>user\nU<turn|>\n<|turn>model\nA<turn|>\n<|turn>user\nR<turn|>\n"
              "<|turn>model\n<|channel>thought\n<channel|>");
    EXPECT_EQ(qvo::describe(format), "gemma4");
}

TEST(ChatFormatTest, ATemplateNoLayoutFitsIsRefusedWithTheReason) {
    try {
        qvo::chat_format_for({UNKNOWN_TEMPLATE, "llama", "<s>", "</s>", ""});
        FAIL() << "an unknown template was accepted";
    } catch (const qvo::UnsupportedChatTemplate& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("chat template is none that llama.cpp can lay out"), std::string::npos) << what;
        EXPECT_NE(what.find("{{ bos_token }}{% for m in messages %}<<qvo-turn"), std::string::npos) << what;
        EXPECT_EQ(what.find('\n'), std::string::npos) << what;
    }
}

}  // namespace
