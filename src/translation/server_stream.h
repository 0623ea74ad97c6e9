#pragma once
// The model server's answer as it arrives: server-sent events in pieces of any size, each a
// JSON chunk with the next piece of text. The text so far goes to the same incremental
// reading as the local engine's, so blocks are drawn while the server writes. Pure: bytes
// in, text out; the transport only feeds it.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "translation/server_request.h"

namespace qvo {

// Server-sent events: lines ended by LF, CRLF or CR (also split across pieces), "data:"
// fields joined per event, comments and other fields passed over, a blank line ending each
// event.
class SseReader {
public:
    // The data of every event that `bytes` completes, in order.
    std::vector<std::string> feed(std::string_view bytes);
    // Bytes held for the line and event still being read.
    std::size_t pending_bytes() const { return line_.size() + data_.size(); }

private:
    void end_line(std::vector<std::string>& events);

    std::string line_;
    std::string data_;
    bool has_data_ = false;
    bool after_cr_ = false;  // a LF right after a CR ends no second line
};

// The answer assembled from a streamed response, or from a plain JSON one when the server
// ignored the request to stream. Holds at most `max_bytes` of text and of pending stream:
// beyond that it throws ServerError(too_long), so a runaway server costs bounded memory.
class ServerAnswer {
public:
    ServerAnswer(ServerApi api, std::size_t max_bytes);

    // True when the text grew. Throws ServerError for an error the server reports in the
    // stream and for an answer beyond the bound.
    bool feed(std::string_view bytes);
    // At the end of the body: reads a plain JSON response; ServerError not_json when the body
    // was neither that nor a stream of chunks. A stream that stopped early is no error here:
    // `ended` tells, and the text so far stays readable.
    void finish();

    const std::string& text() const { return text_; }
    // The server said it was done: "[DONE]" or a finish reason.
    bool ended() const { return ended_; }
    std::optional<std::string> finish_reason() const { return finish_reason_; }
    // Events whose data was not a JSON chunk; passed over.
    std::size_t malformed_events() const { return malformed_; }
    // The server's own time for the request in milliseconds, when it reports it (llama.cpp's
    // "timings").
    std::optional<double> server_ms() const { return server_ms_; }

private:
    bool take_event(const std::string& data);
    void take_chunk(const nlohmann::json& chunk, bool streamed);
    void append(std::string_view piece);

    ServerApi api_;
    std::size_t max_bytes_;
    SseReader sse_;
    std::optional<bool> plain_;  // decided by the body's first byte that is not white space
    std::string plain_body_;
    std::string text_;
    bool ended_ = false;
    std::optional<std::string> finish_reason_;
    std::size_t events_ = 0;
    std::size_t malformed_ = 0;
    std::optional<double> server_ms_;
};

// What a server's error body says, for the message: its "error" member's "message" (or the
// member itself when it is a text), cut short; empty when the body says nothing readable.
std::string server_error_text(std::string_view body);

}  // namespace qvo
