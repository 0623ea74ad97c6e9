// What the model server engine sends: the local engine's own texts, as messages or as its
// laid-out prompt, with its sampling values and the answer's shape as a schema.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_model.h"
#include "request_block.h"
#include "support/temp_dir.h"
#include "translation/chat_format.h"
#include "translation/llm_translator.h"
#include "translation/server_request.h"

namespace qvo {
namespace {

using OJson = nlohmann::ordered_json;
using test::block;
using test::ScriptedModel;

// The requests the translator makes for two blocks whose first answer lacks one of them,
// so the retry is among them.
std::vector<CompletionRequest> batch_and_retry(bool constrain) {
    // The translator is declared after dir, so it and its cache database are destroyed before the
    // temporary folder at return.
    test::TempDir dir;
    LlmTranslator translator(dir / "translation_cache.db");
    translator.set_constrain_answer(constrain);
    // One glossary entry, so the batch prompt's numbered glossary line can be checked for it.
    translator.update_glossary(OJson{{"Guard", "경비병"}});
    // ScriptedModel gives its answers in order and records every request. The first answer covers
    // only block 4, so block 9 is missing and the translator asks again; the second answer
    // supplies it.
    auto model = std::make_shared<ScriptedModel>(std::vector<ScriptedModel::Answer>{
        {R"([{"block_id": 4, "translated": "문을 열어라"}])"},
        {R"([{"block_id": 9, "translated": "경비병과 이야기하라"}])"}});
    translator.set_llm(model);
    translator.translate_blocks({block(4, "Open the door"), block(9, "Talk to the Guard")});
    return model->requests;
}

// Any role other than "assistant" is read back as a user turn.
std::vector<ChatTurn> turns_of(const OJson& messages) {
    std::vector<ChatTurn> turns;
    for (const OJson& m : messages)
        turns.push_back({m["role"] == "assistant" ? ChatRole::Assistant : ChatRole::User, m["content"]});
    return turns;
}

TEST(ServerRequest, ChatMessagesAreTheLocalPromptsTextsWithoutTurnMarkers) {
    const std::vector<CompletionRequest> requests = batch_and_retry(true);
    ASSERT_EQ(requests.size(), 2u);
    ServerSettings settings;
    settings.model = "gemma-3-4b";
    for (std::size_t i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE(i == 0 ? "batch" : "retry");
        const OJson body = request_body(requests[i], settings);
        const std::vector<ChatTurn> turns = turns_of(body["messages"]);
        // Laid out in the local model's layout, the messages give the local prompt byte for byte.
        EXPECT_EQ(lay_out(ChatFormat{}, turns), requests[i].prompt);
        // No turn marker may leak into a message's content; the markers belong to the layout
        // alone.
        for (const ChatTurn& t : turns) EXPECT_EQ(t.text.find("<start_of_turn>"), std::string::npos);
        EXPECT_EQ(body["model"], "gemma-3-4b");
        EXPECT_EQ(body["max_tokens"], 256);
        // max_tokens 256 and temperature 0.1 are the local engine's sampling values, carried into
        // the body unchanged.
        EXPECT_EQ(body["temperature"], 0.1);
        EXPECT_EQ(body["stream"], true);
        EXPECT_FALSE(body.contains("stop")) << "the server ends turns by its own template";
        EXPECT_FALSE(body.contains("prompt"));
    }
    // The retry is the original user prompt, then the first answer as the assistant turn, then a
    // user turn saying the output was invalid.
    const OJson retry = request_body(requests[1], settings)["messages"];
    ASSERT_EQ(retry.size(), 3u);
    EXPECT_EQ(retry[0]["role"], "user");
    EXPECT_EQ(retry[1]["role"], "assistant");
    EXPECT_EQ(retry[1]["content"], R"([{"block_id": 4, "translated": "문을 열어라"}])");
    EXPECT_EQ(retry[2]["role"], "user");
    EXPECT_NE(retry[2]["content"].get<std::string>().find("Your previous output was invalid"), std::string::npos);
    EXPECT_NE(retry[0]["content"].get<std::string>().find("9. Glossary: {\"Guard\": \"경비병\"}"), std::string::npos);
}

// For the completions API the body carries the laid-out prompt and the local stop strings in place
// of messages.
TEST(ServerRequest, CompletionsSendTheLaidOutPromptWithItsStops) {
    const std::vector<CompletionRequest> requests = batch_and_retry(false);
    ServerSettings settings;
    settings.api = ServerApi::completions;
    const OJson body = request_body(requests.at(0), settings);
    EXPECT_EQ(body["prompt"], requests[0].prompt);
    EXPECT_EQ(body["stop"], OJson({"<end_of_turn>", "<bos>"}));
    EXPECT_FALSE(body.contains("messages"));
    EXPECT_FALSE(body.contains("model")) << "no model named: the server's own";
    // constrain false leaves the request without a shape, so no schema is sent.
    EXPECT_FALSE(body.contains("json_schema")) << "an unconstrained request states no shape";
}

TEST(ServerRequest, TheShapeTravelsAsASchemaWhereTheEndpointTakesOne) {
    CompletionRequest request;
    request.turns = {{ChatRole::User, "x"}};
    request.shape_ids = {3, 7};
    // A null member means neither schema member may appear.
    struct Case {
        const char* name;
        ServerApi api;
        bool send_schema;
        const char* member;  // where the schema goes; null: nowhere
    } cases[] = {
        {"chat", ServerApi::chat, true, "response_format"},
        {"completions", ServerApi::completions, true, "json_schema"},
        {"chat, schema off", ServerApi::chat, false, nullptr},
        {"completions, schema off", ServerApi::completions, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerSettings settings;
        settings.api = c.api;
        settings.send_schema = c.send_schema;
        const OJson body = request_body(request, settings);
        // The && short-circuits, so a null member is never turned into a std::string.
        EXPECT_EQ(body.contains("response_format"), c.member && std::string(c.member) == "response_format");
        EXPECT_EQ(body.contains("json_schema"), c.member && std::string(c.member) == "json_schema");
        if (!c.member) continue;
        // Chat nests the schema under response_format.json_schema.schema, while completions takes
        // it as the top-level json_schema.
        const OJson& schema = std::string(c.member) == "json_schema" ? body["json_schema"]
                                                                     : body["response_format"]["json_schema"]["schema"];
        EXPECT_EQ(schema, answer_schema({3, 7}));
    }
}

TEST(ServerRequest, SchemaNamesEveryIdInOrderAndNothingElse) {
    // Setting minItems and maxItems to the id count, with one prefixItems entry per position,
    // fixes both the array's length and which block_id goes in each place.
    const OJson schema = answer_schema({3, 7});
    EXPECT_EQ(schema["type"], "array");
    EXPECT_EQ(schema["minItems"], 2);
    EXPECT_EQ(schema["maxItems"], 2);
    EXPECT_FALSE(schema.contains("items")) << "llama.cpp's converter would read it instead of the tuple";
    ASSERT_EQ(schema["prefixItems"].size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const OJson& item = schema["prefixItems"][i];
        EXPECT_EQ(item["properties"]["block_id"]["const"], i == 0 ? 3 : 7);
        EXPECT_EQ(item["properties"]["translated"]["type"], "string");
        EXPECT_EQ(item["required"], OJson({"block_id", "translated"}));
        EXPECT_EQ(item["additionalProperties"], false);
    }
}

TEST(ServerRequest, EndpointsJoinTheBaseUrlWithOneSlash) {
    struct Case {
        const char* base;
        const char* path;
        const char* url;
    } cases[] = {
        {"http://192.168.1.20:8080/v1", "chat/completions", "http://192.168.1.20:8080/v1/chat/completions"},
        {"http://192.168.1.20:8080/v1/", "models", "http://192.168.1.20:8080/v1/models"},
        {"https://api.example.org/v1// ", "/completions", "https://api.example.org/v1/completions"},
    };
    for (const Case& c : cases) EXPECT_EQ(endpoint_url(c.base, c.path), c.url);
    EXPECT_EQ(endpoint_path(server_api_from("completions")), "completions");
    // Any name other than "completions" falls back to the chat endpoint.
    EXPECT_EQ(endpoint_path(server_api_from("anything else")), "chat/completions");
}

}  // namespace
}  // namespace qvo
