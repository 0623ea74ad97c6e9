/*
 * Sends one completion request to an OpenAI-compatible server and returns the answer text. The
 * request is sent through ServerTransport, and its bytes are fed into a ServerAnswer, which
 * forwards the growing text to on_text. A status outside 2xx becomes a ServerError whose message
 * the user sees. A 429 sets rate_limited_until_, and every later complete call checks it first
 * through wait_out_rate_limit. last_server_ms_ is cleared on each call and filled only after a
 * finished answer.
 */
#include "translation/server_engine.h"

#include <algorithm>
#include <cmath>

#include "log/log_utils.h"
#include "translation/server_stream.h"

namespace qvo {
namespace {

// Applied both in status_error's message and in complete's hold, so the seconds the user reads
// match the actual wait.
constexpr double DEFAULT_RATE_LIMIT_WAIT_S = 10;

// With an empty said the message passes unchanged.
std::string with_said(std::string message, const std::string& said) {
    return said.empty() ? message : message + " (the server said: " + said + ")";
}

}  // namespace

// At least 64 KiB, otherwise 64 bytes per token, and a negative budget counts as zero. For
// example, 2000 tokens gives 128000 bytes, while 500 tokens gives 32000, so the 65536 floor
// applies.
std::size_t answer_byte_bound(int max_tokens) {
    return std::max<std::size_t>(64 * 1024, static_cast<std::size_t>(std::max(max_tokens, 0)) * 64);
}

// Checked in order: 401/403, then 404, then 429, then any 5xx. Every other status, 3xx and other
// 4xx included, falls to other. A 429 with no positive Retry-After reads "waiting 10 s".
ServerError status_error(long status, const std::string& error_body, const std::string& url, double retry_after_s) {
    const std::string said = server_error_text(error_body);
    const std::string code = "HTTP " + std::to_string(status);
    if (status == 401 || status == 403)
        return {ServerFault::unauthorized,
                with_said(code + ": the model server refused the API key; check the key it was given", said)};
    if (status == 404)
        return {ServerFault::not_found,
                with_said(code + ": nothing at " + url + "; check the base URL (it usually ends in /v1) and the model name",
                          said)};
    if (status == 429) {
        const double wait = retry_after_s > 0 ? retry_after_s : DEFAULT_RATE_LIMIT_WAIT_S;
        return {ServerFault::rate_limited,
                with_said(code + ": the model server is rate limiting; waiting " + std::to_string(std::lround(wait)) +
                              " s before asking again",
                          said)};
    }
    if (status >= 500)
        return {ServerFault::server_failure, with_said(code + ": the model server failed to answer", said)};
    return {ServerFault::other, with_said(code + ": the model server turned the request down", said)};
}

ServerEngine::ServerEngine(ServerSettings settings, std::string api_key)
    : settings_(std::move(settings)), api_key_(std::move(api_key)) {}

// Does not sleep. While the hold lasts it throws, so the caller decides when to ask again. The +1
// rounds the truncated seconds up: 2.4 s left casts to 2 and is shown as 3 s.
void ServerEngine::wait_out_rate_limit() const {
    const auto now = std::chrono::steady_clock::now();
    if (now >= rate_limited_until_) return;
    const auto left = std::chrono::duration_cast<std::chrono::seconds>(rate_limited_until_ - now).count() + 1;
    throw ServerError(ServerFault::rate_limited, "The model server is rate limiting; asking again in " +
                                                     std::to_string(left) + " s");
}

std::string ServerEngine::complete(const CompletionRequest& request) {
    wait_out_rate_limit();
    // Cleared before sending so a failed or cut request never reports the previous request's
    // timing.
    last_server_ms_.reset();
    HttpRequest http;
    http.url = endpoint_url(settings_.base_url, endpoint_path(settings_.api));
    // The replace handler substitutes invalid UTF-8 in the prompt instead of letting dump throw.
    http.body = request_body(request, settings_).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    http.api_key = api_key_;
    http.connect_timeout_s = settings_.connect_timeout_s;
    http.timeout_s = settings_.timeout_s;
    http.insecure_hosts = settings_.insecure_hosts;

    ServerAnswer answer(settings_.api, answer_byte_bound(request.max_tokens));
    HttpResult result;
    try {
        result = transport_.send(http, [&](std::string_view bytes) {
            // on_text gets the whole text so far, not the new piece, and only when an event added
            // text.
            if (answer.feed(bytes) && request.on_text) request.on_text(answer.text());
        });
    } catch (const ServerError& e) {
        // A connection lost mid-answer: what arrived is kept, so whole objects in it are still
        // recovered and only the rest fail.
        if (e.fault() != ServerFault::cut || answer.text().empty()) throw;
        translator_log().warn("Model server: {}; reading the {} bytes that arrived", e.what(), answer.text().size());
        return answer.text();
    }
    if (result.status < 200 || result.status >= 300) {
        ServerError error = status_error(result.status, result.error_body, http.url, result.retry_after_s);
        if (error.fault() == ServerFault::rate_limited) {
            const double wait = result.retry_after_s > 0 ? result.retry_after_s : DEFAULT_RATE_LIMIT_WAIT_S;
            // Retry-After 2.5 becomes a 2500 ms hold; the default gives 10000 ms.
            rate_limited_until_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::lround(wait * 1000));
        }
        throw error;
    }
    // Flushes a last unterminated event and throws not_json for an empty or unreadable body.
    answer.finish();
    if (answer.malformed_events() > 0)
        translator_log().warn("Model server: passed over {} malformed stream events", answer.malformed_events());
    if (!answer.ended())
        translator_log().warn("Model server: the answer stream ended early after {} bytes; reading what arrived",
                              answer.text().size());
    last_server_ms_ = answer.server_ms();
    return answer.text();
}

}  // namespace qvo
