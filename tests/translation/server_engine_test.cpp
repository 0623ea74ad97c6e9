// The server engine against a loopback server that plays each fault: what reaches the server
// (the key in the header only), what the user is told for every failure, and the transport's
// promises (streaming, connection reuse, cancel, TLS verification, proxy from the
// environment).

#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "model_server/llama_server_process.h"
#include "model_server/loopback_server.h"
#include "translation/server_engine.h"
#include "translation/server_fault.h"

namespace qvo {
namespace {

const std::string kKey = "sk-test-7c1f9e";

// Settings aimed at base_url with model "tiny", a 10 s request timeout and a 2 s connect timeout;
// the fault test lowers timeout_s so the slow case ends sooner.
ServerSettings settings_for(const std::string& base_url) {
    ServerSettings s;
    s.enabled = true;
    s.base_url = base_url;
    s.model = "tiny";
    s.timeout_s = 10;
    s.connect_timeout_s = 2;
    return s;
}

// Builds one user turn that lists one {"block_id", "source"} object per id, and sets shape_ids to
// the same ids. For example, {4, 9} gives `[{"block_id": 4, "source": "s"}, {"block_id": 9,
// "source": "s"}]`.
CompletionRequest batch_request(std::vector<int> ids) {
    std::string payload = "[";
    // payload starts as "[" with size 1, so the first object goes in without a separator and every
    // later one follows ", ".
    for (int id : ids) payload += std::string(payload.size() > 1 ? ", " : "") + "{\"block_id\": " + std::to_string(id) + ", \"source\": \"s\"}";
    CompletionRequest r;
    r.turns = {{ChatRole::User, "Translate.\n\nInput:\n" + payload + "]"}};
    // The prompt is the single user turn wrapped in the local turn markers, so it matches what the
    // turns lay out to.
    r.prompt = "<start_of_turn>user\n" + r.turns[0].text + "<end_of_turn>\n<start_of_turn>model\n";
    r.max_tokens = 256;
    r.shape_ids = ids;
    return r;
}

// Each test gets its own loopback server. base_url(name) picks the behaviour it plays, and
// requests() returns what reached it, with path, headers, body and client port.
class ServerEngineTest : public ::testing::Test {
protected:
    test::LoopbackServer server_;
};

TEST_F(ServerEngineTest, StreamsTheAnswerAndSendsTheKeyInTheHeaderOnly) {
    ServerEngine engine(settings_for(server_.base_url("ok")), kKey);
    CompletionRequest request = batch_request({4, 9});
    std::vector<std::string> seen;
    request.on_text = [&](const std::string& text) { seen.push_back(text); };
    // The expected answer pairs each requested id with "T<id>", here 4 and 9.
    EXPECT_EQ(engine.complete(request), R"([{"block_id":4,"translated":"T4"},{"block_id":9,"translated":"T9"}])");
    EXPECT_GE(seen.size(), 3u) << "the text arrives in pieces, each shown as it comes";
    // Each text passed to on_text must begin with the previous one, so the callback always
    // receives the whole text so far and never just the new piece.
    for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_EQ(seen[i].rfind(seen[i - 1], 0), 0u);
    // An exact 3.0 is a figure the server reported, not a time measured on the client's clock.
    EXPECT_EQ(engine.last_server_ms(), 3.0);

    const std::vector<nlohmann::json> requests = server_.requests();
    ASSERT_EQ(requests.size(), 1u);
    // The base URL's own path prefix "/ok/v1" is kept, and the chat endpoint is appended to it.
    EXPECT_EQ(requests[0]["path"], "/ok/v1/chat/completions");
    EXPECT_EQ(requests[0]["headers"]["Authorization"], "Bearer " + kKey);
    EXPECT_EQ(requests[0]["body"]["model"], "tiny");
    EXPECT_EQ(requests[0]["body"]["stream"], true);
    EXPECT_TRUE(requests[0]["body"].contains("response_format"));
    // The header is erased from a copy, and the whole dumped record (path, other headers, body) is
    // searched, so the key is proven to occur only in Authorization.
    nlohmann::json without_auth = requests[0];
    without_auth["headers"].erase("Authorization");
    EXPECT_EQ(without_auth.dump().find(kKey), std::string::npos) << "the key appears nowhere but its header";
}

TEST_F(ServerEngineTest, ConnectionIsReusedBetweenRequests) {
    // An empty key: the request must then carry no Authorization header at all.
    ServerEngine engine(settings_for(server_.base_url("ok")), "");
    engine.complete(batch_request({1}));
    engine.complete(batch_request({2}));
    const std::vector<nlohmann::json> requests = server_.requests();
    ASSERT_EQ(requests.size(), 2u);
    // The same client port on both requests means the second one travelled over the first one's
    // TCP connection.
    EXPECT_EQ(requests[0]["client_port"], requests[1]["client_port"]);
    EXPECT_FALSE(requests[0]["headers"].contains("Authorization")) << "no key, no header";
}

// One expected failure. fault is the classification the engine must give, and says is a substring
// its message must contain.
struct FaultCase {
    const char* name;
    std::string base_url;  // empty: the loopback server's case `name`
    ServerFault fault;
    std::string says;  // part of the message the user sees
};

TEST_F(ServerEngineTest, EveryFaultIsNamedWithoutTheKey) {
    // The cases cover connection faults (nothing listening on a free port, a .invalid host that
    // never resolves, a server too slow to answer), each HTTP status, unusable bodies and an
    // unknown URL scheme. 401 and 403 both map to unauthorized, and 500 and 503 both map to
    // server_failure.
    const std::vector<FaultCase> cases{
        {"refused", "http://127.0.0.1:" + std::to_string(test::free_loopback_port()) + "/v1", ServerFault::refused,
         "refused the connection; is it running?"},
        {"dns", "http://no-such-host.invalid/v1", ServerFault::dns, "The host name no-such-host.invalid is unknown"},
        {"slow", "", ServerFault::timeout, "did not answer in time"},
        {"s401", "", ServerFault::unauthorized, "refused the API key; check the key it was given (the server said: Invalid API key provided)"},
        {"s403", "", ServerFault::unauthorized, "HTTP 403: the model server refused the API key"},
        {"s404", "", ServerFault::not_found, "check the base URL (it usually ends in /v1) and the model name (the server said: The model 'nope' does not exist)"},
        {"s429", "", ServerFault::rate_limited, "rate limiting; waiting 2 s before asking again"},
        {"s500", "", ServerFault::server_failure, "HTTP 500: the model server failed to answer (the server said: Internal error)"},
        {"s503", "", ServerFault::server_failure, "HTTP 503: the model server failed to answer (the server said: Loading model)"},
        {"notjson", "", ServerFault::not_json, "neither JSON nor an event stream"},
        {"long", "", ServerFault::too_long, "longer than any batch needs"},
        {"unknown scheme", "ftp://127.0.0.1/v1", ServerFault::not_found, "not a usable URL"},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A case with an explicit base_url uses it as given; otherwise the case name is the
        // loopback server's path.
        ServerSettings s = settings_for(c.base_url.empty() ? server_.base_url(c.name) : c.base_url);
        // The 1.5 s timeout ends the slow case quickly. The 4 s bound below then shows that no
        // fault, the 429 backoff included, keeps complete waiting much past it.
        s.timeout_s = 1.5;
        ServerEngine engine(s, kKey);
        const auto t0 = std::chrono::steady_clock::now();
        try {
            engine.complete(batch_request({1, 2}));
            ADD_FAILURE() << "no error";
        } catch (const ServerError& e) {
            EXPECT_EQ(e.fault(), c.fault) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
            // Even the messages that quote the server's own words must never contain the key.
            EXPECT_EQ(std::string(e.what()).find(kKey), std::string::npos);
        }
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(4)) << "no wait beyond the timeout";
    }
}

// The first 429 starts a wait (2 s, per the fault case above). A second complete inside that wait
// throws rate_limited without sending anything, which is why the server records only one request.
TEST_F(ServerEngineTest, AfterARateLimitTheEngineWaitsWithoutAsking) {
    ServerEngine engine(settings_for(server_.base_url("s429")), "");
    EXPECT_THROW(engine.complete(batch_request({1})), ServerError);
    try {
        engine.complete(batch_request({1}));
        ADD_FAILURE() << "no error";
    } catch (const ServerError& e) {
        EXPECT_EQ(e.fault(), ServerFault::rate_limited);
        EXPECT_NE(std::string(e.what()).find("asking again in"), std::string::npos) << e.what();
    }
    EXPECT_EQ(server_.requests().size(), 1u) << "the second request never left";
}

// The "cut" case ends the stream after the first object. complete returns the partial text instead
// of throwing.
TEST_F(ServerEngineTest, AStreamCutMidAnswerKeepsWhatArrived) {
    ServerEngine engine(settings_for(server_.base_url("cut")), "");
    const std::string text = engine.complete(batch_request({1, 2}));
    // rfind(prefix, 0) == 0 is a starts-with test.
    EXPECT_EQ(text.rfind(R"([{"block_id":1,"translated":"T1"},)", 0), 0u) << text;
    EXPECT_LT(text.size(), std::string(R"([{"block_id":1,"translated":"T1"},{"block_id":2,"translated":"T2"}])").size());
}

TEST_F(ServerEngineTest, MalformedEventsArePassedOver) {
    ServerEngine engine(settings_for(server_.base_url("malformed")), "");
    // Events the engine cannot read are skipped, and the answer is assembled from the readable
    // ones alone.
    EXPECT_EQ(engine.complete(batch_request({3})), R"([{"block_id":3,"translated":"T3"}])");
}

TEST_F(ServerEngineTest, CancelEndsAWaitingTransferAtOnce) {
    ServerEngine engine(settings_for(server_.base_url("hang")), "");
    CompletionRequest request = batch_request({1});
    std::promise<void> first_text;
    request.on_text = [&](const std::string&) { first_text.set_value(); };
    // complete runs on its own thread so that this thread can call cancel while it waits for more
    // data.
    auto running = std::async(std::launch::async, [&] { return engine.complete(request); });
    ASSERT_EQ(first_text.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
    const auto t0 = std::chrono::steady_clock::now();
    // The first on_text call proves the transfer has started, so the cancel lands during a wait
    // and not before the request is made.
    engine.cancel();
    try {
        running.get();
        ADD_FAILURE() << "no error";
    } catch (const ServerError& e) {
        EXPECT_EQ(e.fault(), ServerFault::cancelled);
    }
    // The 500 ms bound, far below the 10 s timeout, shows that cancel breaks the wait instead of
    // letting it time out.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
}

TEST_F(ServerEngineTest, ProxyIsTakenFromTheEnvironment) {
    // The proxy is the loopback server itself. A .invalid host can never resolve, so a successful
    // answer can only have come through the proxy.
    setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(server_.port())).c_str(), 1);
    ServerEngine engine(settings_for("http://models.example.invalid/v1"), "");
    const std::string text = engine.complete(batch_request({5}));
    // Unset right after the call so that later tests in the same process connect directly.
    unsetenv("http_proxy");
    EXPECT_EQ(text, R"([{"block_id":5,"translated":"T5"}])");
    // A request sent to an HTTP proxy names the absolute URL, so the recorded path is the full
    // target URL.
    EXPECT_EQ(server_.requests().at(0)["path"], "http://models.example.invalid/v1/chat/completions");
}

TEST(ServerEngineTls, ASelfSignedCertificateIsRefusedUnlessAllowedForItsHost) {
    // Constructed with true, the server serves https with a certificate the client does not trust.
    test::LoopbackServer server(true);
    ServerSettings s = settings_for(server.base_url("ok", "https"));
    try {
        ServerEngine(s, kKey).complete(batch_request({1}));
        ADD_FAILURE() << "an untrusted certificate was accepted";
    } catch (const ServerError& e) {
        EXPECT_EQ(e.fault(), ServerFault::tls) << e.what();
        EXPECT_NE(std::string(e.what()).find("certificate is not trusted"), std::string::npos) << e.what();
    }
    // An empty record shows the failure happened during the TLS handshake, before any request
    // bytes (and so before the key) were sent.
    EXPECT_TRUE(server.requests().empty()) << "nothing was sent over the untrusted connection";
    // Naming the host in insecure_hosts lets the very same settings succeed.
    s.insecure_hosts = {"127.0.0.1"};
    EXPECT_EQ(ServerEngine(s, kKey).complete(batch_request({1})), R"([{"block_id":1,"translated":"T1"}])");
}

}  // namespace
}  // namespace qvo
