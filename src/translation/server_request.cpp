#include "translation/server_request.h"

#include <cmath>

namespace qvo {
namespace {

using OJson = nlohmann::ordered_json;

// The retry's first answer is the model's own turn; everything else the user says.
const char* role_name(ChatRole role) { return role == ChatRole::Assistant ? "assistant" : "user"; }

OJson messages_of(const std::vector<ChatTurn>& turns) {
    OJson messages = OJson::array();
    for (const ChatTurn& turn : turns) messages.push_back({{"role", role_name(turn.role)}, {"content", turn.text}});
    return messages;
}

}  // namespace

ServerApi server_api_from(std::string_view name) {
    return name == "completions" ? ServerApi::completions : ServerApi::chat;
}

std::string endpoint_path(ServerApi api) { return api == ServerApi::completions ? "completions" : "chat/completions"; }

std::string endpoint_url(std::string_view base_url, std::string_view path) {
    while (!base_url.empty() && (base_url.back() == '/' || base_url.back() == ' ')) base_url.remove_suffix(1);
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    return std::string(base_url) + "/" + std::string(path);
}

OJson answer_schema(const std::vector<int>& block_ids) {
    OJson items = OJson::array();
    for (int id : block_ids) {
        items.push_back({{"type", "object"},
                         {"properties", {{"block_id", {{"const", id}}}, {"translated", {{"type", "string"}}}}},
                         {"required", {"block_id", "translated"}},
                         {"additionalProperties", false}});
    }
    // No "items": false after the tuple: llama.cpp's converter reads "items" before
    // "prefixItems" and fails on it; the item counts close the array instead.
    return {{"type", "array"},
            {"prefixItems", items},
            {"minItems", block_ids.size()},
            {"maxItems", block_ids.size()}};
}

OJson request_body(const CompletionRequest& request, const ServerSettings& settings) {
    OJson body = OJson::object();
    if (!settings.model.empty()) body["model"] = settings.model;
    if (settings.api == ServerApi::chat) {
        // The request's turns without any layout: the server applies its model's template.
        body["messages"] = messages_of(request.turns.empty() ? std::vector<ChatTurn>{{ChatRole::User, request.prompt}}
                                                             : request.turns);
    } else {
        body["prompt"] = request.prompt;
        if (!request.stop.empty()) body["stop"] = request.stop;
    }
    body["max_tokens"] = request.max_tokens;
    // As the user would write it: a float widened to double reads 0.10000000149011612.
    body["temperature"] = std::round(static_cast<double>(request.temperature) * 1000.0) / 1000.0;
    body["stream"] = true;
    if (settings.send_schema && !request.shape_ids.empty()) {
        OJson schema = answer_schema(request.shape_ids);
        // The chat endpoint takes it the OpenAI way (llama.cpp's server reads that too); on
        // the raw endpoint only llama.cpp's own member exists. Strict OpenAI-style servers
        // refuse members they do not know, so each endpoint gets only its own.
        if (settings.api == ServerApi::chat)
            body["response_format"] = {{"type", "json_schema"},
                                       {"json_schema", {{"name", "translations"}, {"schema", std::move(schema)}}}};
        else
            body["json_schema"] = std::move(schema);
    }
    return body;
}

}  // namespace qvo
