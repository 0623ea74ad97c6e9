#pragma once
// HTTP to the model server through libcurl. One transport per engine keeps its connection
// open between requests; a proxy comes from the usual environment variables (libcurl reads
// http_proxy, https_proxy and no_proxy itself); certificates are verified against the
// system's CA store unless the user allowed a self-signed one for that host. A transfer can
// be cancelled from any thread: it ends at once, without waiting for the next byte.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace qvo {

struct HttpRequest {
    std::string url;
    std::string body;     // JSON; empty: a GET
    std::string api_key;  // sent as a bearer token in the header only; empty: none
    double connect_timeout_s = 5;
    double timeout_s = 60;  // the whole transfer, first byte to last
    std::vector<std::string> insecure_hosts;
};

struct HttpResult {
    long status = 0;
    std::string error_body;         // the body of a status outside 2xx, bounded
    double retry_after_s = 0;       // from Retry-After, when the server sent one
};

class ServerTransport {
public:
    ServerTransport();
    ~ServerTransport();
    ServerTransport(const ServerTransport&) = delete;
    ServerTransport& operator=(const ServerTransport&) = delete;

    // Runs one request; `on_body` hears the body of a 2xx answer piece by piece (what it
    // throws ends the transfer and is thrown on). Throws ServerError for a transfer that
    // failed (refused, unknown host, timeout, cut, TLS, cancelled); an HTTP status outside
    // 2xx is returned, not thrown. One request at a time per transport.
    HttpResult send(const HttpRequest& request, const std::function<void(std::string_view)>& on_body);
    // Ends the running transfer with ServerFault::cancelled; nothing when none runs. Any
    // thread.
    void cancel();

private:
    struct Handles;
    std::unique_ptr<Handles> handles_;
    std::mutex send_mutex_;
    std::atomic<bool> cancelled_{false};
};

// The host part of a URL, lower-cased, for the insecure-host list and for messages.
std::string url_host(std::string_view url);

}  // namespace qvo
