#pragma once
// Why a model server did not answer, sorted by what the user can do about it. The engine
// throws these; the text is what the log, the failure log and the model tab show, and never
// holds the API key.

#include <stdexcept>
#include <string>

namespace qvo {

enum class ServerFault {
    refused,         // nothing listens at that address
    dns,             // the host name is unknown
    timeout,         // no answer in time
    cut,             // the connection ended in the middle of the answer
    unauthorized,    // 401/403: the API key
    not_found,       // 404: wrong base URL or model
    rate_limited,    // 429
    server_failure,  // 5xx, or an error the server reported inside the stream
    not_json,        // a body that is not what the interface returns
    too_long,        // the answer outgrew any batch's budget
    tls,             // certificate not trusted, or the handshake failed
    cancelled,       // the cycle was stopped or superseded
    other
};

class ServerError : public std::runtime_error {
public:
    ServerError(ServerFault fault, const std::string& message) : std::runtime_error(message), fault_(fault) {}
    ServerFault fault() const { return fault_; }

private:
    ServerFault fault_;
};

}  // namespace qvo
