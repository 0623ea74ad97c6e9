#pragma once
// The model on another machine: a CompletionModel that asks an OpenAI-compatible server.
// The translator hands it the same requests as the local engine (the conversation, the
// budget, the temperature, the shape the answer is held to); only the transport differs.
// The answer streams in and reaches `on_text` as it grows, like the local engine's tokens.

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "translation/completion.h"
#include "translation/server_fault.h"
#include "translation/server_request.h"
#include "translation/server_transport.h"

namespace qvo {

class ServerEngine final : public CompletionModel {
public:
    ServerEngine(ServerSettings settings, std::string api_key);

    // Throws ServerError with the message the user sees. Serialised by the caller.
    std::string complete(const CompletionRequest& request) override;
    // /completions gets the prompt in the local layout; the chat endpoint lays out itself.
    ChatFormat chat_format() const override { return {}; }
    void cancel() override { transport_.cancel(); }

    // The server's own milliseconds for the last request, when it reported them.
    std::optional<double> last_server_ms() const { return last_server_ms_; }
    const ServerSettings& settings() const { return settings_; }

private:
    // A 429 holds further requests back until the server's Retry-After has passed.
    void wait_out_rate_limit() const;

    ServerSettings settings_;
    std::string api_key_;
    ServerTransport transport_;
    std::optional<double> last_server_ms_;
    std::chrono::steady_clock::time_point rate_limited_until_{};
};

// The error for an HTTP status outside 2xx, with the server's own words when it gave any.
ServerError status_error(long status, const std::string& error_body, const std::string& url, double retry_after_s);

// The most bytes an answer of `max_tokens` tokens may take before it counts as runaway.
std::size_t answer_byte_bound(int max_tokens);

}  // namespace qvo
