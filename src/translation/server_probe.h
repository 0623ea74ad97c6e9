#pragma once
// What "Test connection" finds out about a model server, step by step: whether it answers at
// all, which models it lists (when it offers a list), whether a one-token completion comes
// back, and how long that took. The warm-up asks only the first two, which cost no tokens.

#include <optional>
#include <string>
#include <vector>

#include "translation/server_fault.h"
#include "translation/server_request.h"

namespace qvo {

struct ServerProbeReport {
    bool reachable = false;
    bool models_listed = false;  // the server offers GET /models
    std::vector<std::string> models;
    bool completion_answered = false;
    double round_trip_ms = 0;  // of the one-token completion
    // The first step that failed: why, in the words the user sees.
    std::optional<ServerFault> fault;
    std::string error;
};

ServerProbeReport probe_server(const ServerSettings& settings, const std::string& api_key, bool with_completion);

// The model ids of a GET /models body ({"data": [{"id": ...}]}, or Ollama's {"models": [...]}).
std::vector<std::string> listed_models(const std::string& body);

}  // namespace qvo
