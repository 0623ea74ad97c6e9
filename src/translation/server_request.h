#pragma once
// What the model server engine sends: the request bodies of an OpenAI-compatible HTTP
// interface, built from the very texts the local engine lays out, so the answer is read,
// recovered and cached the same way whichever engine wrote it. Pure: no network here.

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "translation/completion.h"

namespace qvo {

// Which endpoint carries the request.
enum class ServerApi {
    chat,        // /chat/completions: the conversation as messages, the server lays it out
    completions  // /completions: the prompt as the local engine lays it out
};

// "chat" or "completions"; anything else is chat, the interface every server offers.
ServerApi server_api_from(std::string_view name);

// The server engine's settings, as the configuration gives them.
struct ServerSettings {
    bool enabled = false;
    std::string base_url = "http://127.0.0.1:8080/v1";
    std::string model;  // empty: the server's own choice
    ServerApi api = ServerApi::chat;
    double timeout_s = 60;
    double connect_timeout_s = 5;
    bool send_schema = true;
    std::vector<std::string> insecure_hosts;  // self-signed certificates accepted for these
};

// The base URL joined with an endpoint path ("chat/completions", "models"), one slash between.
std::string endpoint_url(std::string_view base_url, std::string_view path);
std::string endpoint_path(ServerApi api);

// The JSON schema of the answer the local engine's grammar enforces: an array of exactly
// these block ids in order, each object holding "block_id" and "translated" only.
nlohmann::ordered_json answer_schema(const std::vector<int>& block_ids);

// The streamed request body for `request`: its conversation as messages (chat) or its laid-out
// prompt with the stop sequences (completions); its token budget and temperature; and, when
// the request is held to the batch shape and `settings.send_schema` is on, that shape as a
// JSON schema.
nlohmann::ordered_json request_body(const CompletionRequest& request, const ServerSettings& settings);

}  // namespace qvo
