// The prompt is compared byte for byte: a stray space or a different escape changes what
// the model sees and, with prefix reuse, how much of it is recomputed.

#include "translation/prompts.h"

#include <string>

#include <gtest/gtest.h>

namespace {

using nlohmann::ordered_json;

TEST(PromptsTest, LanguageNames) {
    EXPECT_EQ(qvo::lang_name("en"), "English");
    EXPECT_EQ(qvo::lang_name("zh-tw"), "Traditional Chinese");
    EXPECT_EQ(qvo::lang_name("fi"), "Finnish");
    // An unknown code falls back to the code itself in upper case.
    EXPECT_EQ(qvo::lang_name("xx-yy"), "XX-YY");
}

TEST(PromptsTest, PromptJsonLayoutAndEscapes) {
    struct Case {
        ordered_json value;
        std::string expected;
    };
    const Case cases[] = {
        {ordered_json::array({1, 2}), "[1, 2]"},
        {ordered_json{{"b", 1}, {"a", "x"}}, R"({"b": 1, "a": "x"})"},
        {ordered_json::array({ordered_json{{"block_id", 3}, {"source", "Ünïcode 한글 /"}}}),
         R"([{"block_id": 3, "source": "Ünïcode 한글 /"}])"},
        {"q\" b\\ \b\f\n\r\t", R"("q\" b\\ \b\f\n\r\t")"},
        {std::string("\x01\x1f\x7f"), "\"\\u0001\\u001f\x7f\""},
        {ordered_json::array(), "[]"},
        {ordered_json::object(), "{}"},
    };
    for (const Case& c : cases) EXPECT_EQ(qvo::prompt_json(c.value), c.expected);
}

// The parts appear in order: instructions, the directions, the glossary line, then "Input:" with
// the compact payload, all inside one user turn that ends by opening the model's turn. Quotes and
// newlines in the source are escaped within the payload.
TEST(PromptsTest, BatchRequestIsExact) {
    const std::string instructions = qvo::build_instructions("en", "ko", "Use polite speech.");
    const std::string glossary = qvo::build_glossary_section(ordered_json{{"HP", "체력"}, {"MP", "마나"}});
    const std::string payload = qvo::build_payload({{1, "Hello \"hero\""}, {2, "Line\nbreak"}});
    const std::string expected =
        "<start_of_turn>user\n"
        "You are a game UI translator.\n\n"
        "Translate the source text from English to Korean.\n\n"
        "Return JSON only.\n\n"
        "Input:\n[\n  {\n    \"block_id\": 1,\n    \"source\": \"text\"\n  }\n]\n\n"
        "Output:\n[\n  {\n    \"block_id\": 1,\n    \"translated\": \"translated text\"\n  }\n]\n\n"
        "Rules:\n"
        "- Output valid JSON only.\n"
        "- Keep the same number of items.\n"
        "- Preserve block_id.\n"
        "- Use the field name \"translated\".\n"
        "- Do not add explanations.\n\n"
        "Additional Translation Directions:\n"
        "Use polite speech.\n"
        "\n9. Glossary: {\"HP\": \"체력\", \"MP\": \"마나\"}\n"
        "Ensure matching words are translated exactly as mapped in the glossary.\n\n"
        "Input:\n"
        "[{\"block_id\": 1, \"source\": \"Hello \\\"hero\\\"\"}, {\"block_id\": 2, \"source\": \"Line\\nbreak\"}]"
        "<end_of_turn>\n<start_of_turn>model\n";
    EXPECT_EQ(qvo::build_batch_request(instructions, glossary, payload), expected);
}

// With no directions, the instructions end at the last rule. An empty glossary gives an empty
// section, leaving only the newlines around it in the request.
TEST(PromptsTest, EmptyExtrasLeaveNoTrace) {
    const std::string instructions = qvo::build_instructions("en", "xx", "");
    EXPECT_NE(instructions.find("from English to XX.\n"), std::string::npos);
    EXPECT_TRUE(instructions.ends_with("- Do not add explanations."));
    EXPECT_EQ(qvo::build_glossary_section(ordered_json::object()), "");
    EXPECT_EQ(qvo::build_batch_request("I", "", "[]"),
              "<start_of_turn>user\nI\n\n\nInput:\n[]<end_of_turn>\n<start_of_turn>model\n");
}

// The previous answer is trimmed of surrounding whitespace and closed as the model's turn. A user
// turn naming the target language by its full name follows, and the model's turn is opened again.
TEST(PromptsTest, RetryAppendsTheTrimmedAnswerAndTheRetryTurn) {
    const std::string request = "<start_of_turn>user\nX<end_of_turn>\n<start_of_turn>model\n";
    EXPECT_EQ(qvo::build_batch_retry(request, "  [{\"block_id\": 1}]\n", "ja"),
              request +
                  "[{\"block_id\": 1}]<end_of_turn>\n<start_of_turn>user\n"
                  "Your previous output was invalid because it lacked the 'translated' field or contained "
                  "source-language / language-code fields. Please translate the blocks into Japanese and output a "
                  "valid JSON array with only 'block_id' and 'translated'.<end_of_turn>\n<start_of_turn>model\n");
}

// The expected values fit 80 tokens per block with a floor of 256: 3 blocks would give 240, so
// they get 256, while 4 give 320.
TEST(PromptsTest, TokenBudget) {
    const std::pair<std::size_t, int> cases[] = {{1, 256}, {3, 256}, {4, 320}, {8, 640}, {12, 960}};
    for (const auto& [blocks, tokens] : cases) EXPECT_EQ(qvo::batch_max_tokens(blocks), tokens) << blocks;
}

}  // namespace
