/*
 * Tests a model server in up to two steps. First it sends a GET to the models endpoint through a
 * ServerTransport. Then, if asked, it runs a timed one-token completion through a new
 * ServerEngine. Any ServerError is recorded by fail and ends the probe. A non-2xx list other than
 * 401/403 is not a failure and only leaves models_listed false.
 */
#include "translation/server_probe.h"

#include <chrono>

#include "translation/server_engine.h"
#include "translation/server_transport.h"

namespace qvo {
namespace {

using nlohmann::json;

void fail(ServerProbeReport& report, const ServerError& e) {
    report.fault = e.fault();
    report.error = e.what();
}

}  // namespace

// Exceptions are off, so a body that will not parse gives an empty list. For each entry, the first
// string among id, name and model is taken: {"models":[{"name":"a"}]} gives ["a"].
std::vector<std::string> listed_models(const std::string& body) {
    const json parsed = json::parse(body, nullptr, false);
    std::vector<std::string> ids;
    if (!parsed.is_object()) return ids;
    // llama.cpp's server gives both lists; the first one present is the answer.
    for (const char* list : {"data", "models"}) {
        if (!parsed.contains(list) || !parsed[list].is_array()) continue;
        for (const json& entry : parsed[list]) {
            if (!entry.is_object()) continue;
            for (const char* key : {"id", "name", "model"})
                if (entry.contains(key) && entry[key].is_string()) {
                    ids.push_back(entry[key].get<std::string>());
                    break;
                }
        }
        // Only the first array found is read, so a body with both lists gives only data's ids.
        break;
    }
    return ids;
}

ServerProbeReport probe_server(const ServerSettings& settings, const std::string& api_key, bool with_completion) {
    ServerProbeReport report;
    ServerTransport transport;
    HttpRequest request;
    request.url = endpoint_url(settings.base_url, "models");
    request.api_key = api_key;
    request.connect_timeout_s = settings.connect_timeout_s;
    request.timeout_s = settings.timeout_s;
    request.insecure_hosts = settings.insecure_hosts;
    try {
        std::string body;
        const HttpResult listed = transport.send(request, [&](std::string_view bytes) {
            // The size is checked before appending, so the body stops growing after passing 1 MiB
            // by at most one chunk. A body cut there will not parse and lists nothing.
            if (body.size() < 1024 * 1024) body.append(bytes);
        });
        // Set once send returns, whatever the status.
        report.reachable = true;
        if (listed.status >= 200 && listed.status < 300) {
            report.models = listed_models(body);
            report.models_listed = true;
        } else if (listed.status == 401 || listed.status == 403) {
            // A list the key may not see says nothing yet; a refused key is the answer.
            fail(report, status_error(listed.status, listed.error_body, request.url, listed.retry_after_s));
            return report;
        }
    } catch (const ServerError& e) {
        fail(report, e);
        return report;
    }
    if (!with_completion) return report;
    try {
        // A local engine, so any rate-limit hold it records ends with the probe.
        ServerEngine engine(settings, api_key);
        CompletionRequest one_token;
        // Both prompt and turns are set, so either endpoint has something to send.
        one_token.prompt = "Hi";
        one_token.turns = {{ChatRole::User, "Hi"}};
        one_token.max_tokens = 1;
        one_token.temperature = 0.0f;
        const auto t0 = std::chrono::steady_clock::now();
        engine.complete(one_token);
        // Measured only when the completion returned, and includes connecting and the request's
        // setup.
        report.round_trip_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        report.completion_answered = true;
    } catch (const ServerError& e) {
        fail(report, e);
    }
    return report;
}

}  // namespace qvo
