/*
 * Runs HTTP requests to the model server through one libcurl easy handle driven by a multi handle,
 * so that a transfer can be woken and stopped from another thread. send resets the easy handle's
 * options and installs on_write and on_header, which fill a Transfer record. It then loops over
 * perform and poll until libcurl reports the handle done or cancel sets the flag and wakes the
 * poll. A 2xx body goes piece by piece to the caller's callback, while any other body is kept up
 * to a bound and returned with the status and Retry-After. libcurl error codes become ServerError
 * values with a fault kind and a message naming the host, which url_host extracts with libcurl's
 * URL parser.
 */
#include "translation/server_transport.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <stdexcept>

#include <curl/curl.h>

#include "translation/server_fault.h"

namespace qvo {
namespace {

// Bytes of a non-2xx body kept for the error message; the rest is still accepted and dropped, so
// the transfer runs to its end.
constexpr std::size_t ERROR_BODY_MAX = 64 * 1024;
// Longest sleep of one curl_multi_poll; cancel wakes the poll early through curl_multi_wakeup, so
// this only bounds a pass with no socket activity.
constexpr int POLL_MS = 1000;

// libcurl's global set-up, once per process before the first handle.
void init_curl_once() {
    // A function-local static initialiser runs once even with concurrent first callers; when the
    // lambda throws, the static stays uninitialised and the next constructor tries again.
    static const bool done = [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw std::runtime_error("libcurl could not start");
        return true;
    }();
    (void)done;
}

// What one transfer collects; libcurl's callbacks write into it.
struct Transfer {
    // Points at send's callback, which outlives the transfer because send returns only after the
    // handle has left the multi handle.
    const std::function<void(std::string_view)>* on_body = nullptr;
    // Set by on_header from each status line; on_write reads it to decide where body bytes go,
    // which works because libcurl delivers a response's headers before its body.
    long status = 0;
    std::string error_body;
    double retry_after_s = 0;
    std::exception_ptr thrown;  // from on_body; the transfer stops and it is thrown on
};

// libcurl's write callback: returning fewer bytes than it was given aborts the transfer, which is
// how an exception from on_body stops it. A non-2xx body of 70 000 bytes keeps its first 65 536,
// and the rest is acknowledged and dropped.
std::size_t on_write(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    if (t->status >= 200 && t->status < 300) {
        try {
            (*t->on_body)(std::string_view(data, n));
        } catch (...) {
            t->thrown = std::current_exception();
            return 0;  // libcurl ends the transfer with CURLE_WRITE_ERROR
        }
    } else if (t->error_body.size() < ERROR_BODY_MAX) {
        t->error_body.append(data, std::min(n, ERROR_BODY_MAX - t->error_body.size()));
    }
    return n;
}

// The status line resets what an earlier response of the same transfer (a redirect, a 100)
// said; Retry-After gives a 429's waiting time in seconds.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::string_view line(data, size * count);
    // For a status line such as "HTTP/1.1 429 Too Many Requests", the three characters after the
    // first space ("429") become the status; a line with no space gives 0.
    if (line.rfind("HTTP/", 0) == 0) {
        const std::size_t space = line.find(' ');
        t->status = space == std::string_view::npos ? 0 : std::atol(std::string(line.substr(space + 1, 3)).c_str());
        t->retry_after_s = 0;
    } else if (line.size() > 12) {
        std::string name(line.substr(0, 12));
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        if (name == "retry-after:") t->retry_after_s = std::atof(std::string(line.substr(12)).c_str());
    }
    return size * count;
}

// detail is libcurl's error buffer; it is appended in parentheses only when it holds text.
ServerError transfer_error(CURLcode code, const std::string& host, const char* detail) {
    const std::string said = detail && *detail ? std::string(" (") + detail + ")" : std::string();
    switch (code) {
    case CURLE_COULDNT_CONNECT:
        return {ServerFault::refused, "The model server at " + host + " refused the connection; is it running?" + said};
    case CURLE_COULDNT_RESOLVE_HOST:
        return {ServerFault::dns, "The host name " + host + " is unknown" + said};
    case CURLE_COULDNT_RESOLVE_PROXY:
        return {ServerFault::dns, "The proxy's host name is unknown" + said};
    case CURLE_OPERATION_TIMEDOUT:
        return {ServerFault::timeout, "The model server at " + host + " did not answer in time" + said};
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_HTTP2_STREAM:
        return {ServerFault::cut, "The connection to " + host + " ended in the middle of the answer" + said};
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
        return {ServerFault::tls,
                "The secure connection to " + host +
                    " failed: its certificate is not trusted (allow a self-signed certificate for this host "
                    "only if you trust it)" + said};
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return {ServerFault::not_found, "The server address is not a usable URL" + said};
    default:
        return {ServerFault::other, std::string("The request to ") + host + " failed: " + curl_easy_strerror(code) + said};
    }
}

}  // namespace

// Owns both libcurl handles; because handles_ is a constructed member, they are freed even when
// the constructor throws after creating one of them.
struct ServerTransport::Handles {
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    ~Handles() {
        if (easy) curl_easy_cleanup(easy);
        if (multi) curl_multi_cleanup(multi);
    }
};

ServerTransport::ServerTransport() : handles_(std::make_unique<Handles>()) {
    init_curl_once();
    handles_->easy = curl_easy_init();
    handles_->multi = curl_multi_init();
    if (!handles_->easy || !handles_->multi) throw std::runtime_error("libcurl could not create a handle");
}

ServerTransport::~ServerTransport() = default;

// Sets the flag that the send loop checks and wakes curl_multi_poll, so the loop sees the flag
// without waiting up to POLL_MS.
void ServerTransport::cancel() {
    cancelled_ = true;
    curl_multi_wakeup(handles_->multi);
}

HttpResult ServerTransport::send(const HttpRequest& request, const std::function<void(std::string_view)>& on_body) {
    // Serialises sends, since one easy handle and one flag serve one transfer at a time; the flag
    // is cleared here, so a cancel that arrived before this send does not stop it.
    std::lock_guard one_at_a_time(send_mutex_);
    cancelled_ = false;
    CURL* easy = handles_->easy;
    const std::string host = url_host(request.url);
    Transfer t;
    t.on_body = &on_body;
    // libcurl writes its detailed message here during the transfer; the buffer stays valid because
    // the handle leaves the multi handle before send returns.
    char error_text[CURL_ERROR_SIZE] = {};

    // The handle keeps its connection between requests; only this request's options reset.
    curl_easy_reset(easy);
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_text);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Seconds become milliseconds: a 5 s connect timeout gives 5000, and a 60 s whole-transfer
    // timeout gives 60000.
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connect_timeout_s * 1000));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout_s * 1000));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_write);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
    // An empty string asks for every encoding libcurl supports and makes libcurl decode the body
    // before on_write sees it.
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    // Any other scheme fails with CURLE_UNSUPPORTED_PROTOCOL, which transfer_error reports as
    // not_found.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Verification is turned off only when the lower-cased host from url_host equals a listed
    // entry exactly, so entries must be written in lower case to match.
    const bool insecure = std::find(request.insecure_hosts.begin(), request.insecure_hosts.end(), host) !=
                          request.insecure_hosts.end();
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, insecure ? 0L : 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, insecure ? 0L : 2L);

    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Accept: text/event-stream, application/json");
    const std::string authorization = "Authorization: Bearer " + request.api_key;
    if (!request.api_key.empty()) headers = curl_slist_append(headers, authorization.c_str());
    if (!request.body.empty()) {
        headers = curl_slist_append(headers, "Content-Type: application/json");
        // libcurl would otherwise ask for "100 Continue" before any body over 1 KiB (every
        // batch prompt), a round trip more per request.
        headers = curl_slist_append(headers, "Expect:");
        // POSTFIELDS keeps a pointer, not a copy, so request.body must stay alive until the
        // transfer ends; the explicit size also carries bodies that contain zero bytes.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.c_str());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);

    CURLM* multi = handles_->multi;
    curl_multi_add_handle(multi, easy);
    CURLcode result = CURLE_OK;
    bool done = false;
    // Each pass lets libcurl advance the transfer and then drains the completion messages; only a
    // CURLMSG_DONE for this easy handle ends the loop, carrying its result code.
    while (!done && !cancelled_) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) {
                result = msg->data.result;
                done = true;
            }
        }
        // Sleeps until socket activity, POLL_MS or a wakeup from cancel.
        if (!done && !cancelled_) curl_multi_poll(multi, nullptr, 0, POLL_MS, nullptr);
    }
    // The handle leaves the multi handle before the next send resets it; the header list is
    // detached before it is freed, so the handle keeps no pointer into freed memory.
    curl_multi_remove_handle(multi, easy);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headers);

    // Order matters: an exception from on_body comes first, because it is the cause of the write
    // error; cancellation comes next, as it has no result code; libcurl's error comes last.
    if (t.thrown) std::rethrow_exception(t.thrown);
    if (!done) throw ServerError(ServerFault::cancelled, "The request to " + host + " was cancelled");
    if (result != CURLE_OK) throw transfer_error(result, host, error_text);
    // Any non-2xx status reaches the caller here rather than as an exception; for a 2xx answer
    // error_body is empty.
    return {t.status, std::move(t.error_body), t.retry_after_s};
}

std::string url_host(std::string_view url) {
    CURLU* parsed = curl_url();
    std::string host;
    char* part = nullptr;
    if (curl_url_set(parsed, CURLUPART_URL, std::string(url).c_str(), 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_HOST, &part, 0) == CURLUE_OK) {
        host = part;
        curl_free(part);
    }
    curl_url_cleanup(parsed);
    std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
    return host;
}

}  // namespace qvo
