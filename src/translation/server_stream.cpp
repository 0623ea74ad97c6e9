/*
 * Turns a model server's HTTP body into answer text. SseReader splits bytes into server-sent event
 * data payloads, whatever the chunk boundaries or line endings. ServerAnswer decides from the
 * first non-blank byte whether the body is plain JSON, buffered whole and read in finish, or an
 * event stream read event by event. It appends each chunk's first-choice text under a byte cap and
 * records the end, finish reason, malformed count and server timings. finish must follow the last
 * feed.
 */
#include "translation/server_stream.h"

#include <algorithm>

#include "translation/server_fault.h"

namespace qvo {
namespace {

using nlohmann::json;

// Room for the JSON around the text of a plain response and for one event being read.
constexpr std::size_t FRAME_ALLOWANCE = 64 * 1024;
// Measured in bytes, not characters.
constexpr std::size_t ERROR_TEXT_MAX = 300;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The text of a chunk's first choice: the message or delta content (chat) or the text
// (completions); empty when it carries none (a role-only delta, a usage chunk).
std::string choice_text(const json& choice, ServerApi api, bool streamed) {
    // Streamed chunks carry delta, a whole response carries message. Without that object, or on
    // the completions endpoint, text is read instead.
    const char* holder = streamed ? "delta" : "message";
    const json* value = nullptr;
    if (api == ServerApi::chat && choice.contains(holder) && choice[holder].is_object())
        value = choice[holder].contains("content") ? &choice[holder]["content"] : nullptr;
    else if (choice.contains("text"))
        value = &choice["text"];
    return value && value->is_string() ? value->get<std::string>() : std::string();
}

// A server's own words about an error: {"error": {"message": ...}}, {"error": "..."} or
// {"message": ...}, cut short on a character boundary.
std::string error_message_of(const json& body) {
    const json* said = nullptr;
    if (body.is_object() && body.contains("error")) {
        const json& error = body["error"];
        // An error object without a message points at the object itself. It is not a string, so
        // {"error":{"code":5}} gives empty text.
        said = error.is_object() && error.contains("message") ? &error["message"] : &error;
    } else if (body.is_object() && body.contains("message")) {
        said = &body["message"];
    }
    std::string text = said && said->is_string() ? said->get<std::string>() : std::string();
    if (text.size() <= ERROR_TEXT_MAX) return text;
    std::size_t cut = ERROR_TEXT_MAX;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut) + "...";
}

}  // namespace

std::vector<std::string> SseReader::feed(std::string_view bytes) {
    std::vector<std::string> events;
    for (char c : bytes) {
        // A CR LF pair ends one line. Without skipping the LF it would count as a blank line and
        // end the event early.
        if (after_cr_ && c == '\n') {
            after_cr_ = false;
            continue;
        }
        after_cr_ = c == '\r';
        if (c == '\r' || c == '\n') end_line(events);
        else line_ += c;
    }
    return events;
}

void SseReader::end_line(std::vector<std::string>& events) {
    if (line_.empty()) {
        if (has_data_) {
            // Each data line added a newline, so data lines "a" and "b" give "a\nb".
            if (!data_.empty() && data_.back() == '\n') data_.pop_back();
            events.push_back(std::move(data_));
        }
        // A blank line after no data lines dispatches nothing.
        data_.clear();
        has_data_ = false;
        return;
    }
    const std::size_t colon = line_.find(':');
    // A line starting with a colon is a comment. A line with no colon is all field name with an
    // empty value.
    if (colon != 0) {
        const std::string_view field = std::string_view(line_).substr(0, colon);
        if (field == "data") {
            std::string_view value = colon == std::string::npos ? "" : std::string_view(line_).substr(colon + 1);
            if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
            data_.append(value);
            data_ += '\n';
            has_data_ = true;
        }
    }
    line_.clear();
}

ServerAnswer::ServerAnswer(ServerApi api, std::size_t max_bytes) : api_(api), max_bytes_(max_bytes) {}

bool ServerAnswer::feed(std::string_view bytes) {
    if (!plain_) {
        // The mode is fixed once. A chunk that is all blank returns before deciding and is
        // dropped.
        const auto first = std::find_if_not(bytes.begin(), bytes.end(), is_blank);
        if (first == bytes.end()) return false;
        plain_ = *first == '{' || *first == '[';
    }
    if (*plain_) {
        // The plain body may exceed the text cap by the allowance, room for the JSON around the
        // text.
        if (plain_body_.size() + bytes.size() > max_bytes_ + FRAME_ALLOWANCE)
            throw ServerError(ServerFault::too_long, "The server's answer is longer than any batch needs");
        plain_body_.append(bytes);
        return false;
    }
    bool grew = false;
    // take_event runs before the ||, so every event is taken even after one has grown the text.
    for (const std::string& data : sse_.feed(bytes)) grew = take_event(data) || grew;
    if (sse_.pending_bytes() > max_bytes_ + FRAME_ALLOWANCE)
        throw ServerError(ServerFault::too_long, "The server's answer is longer than any batch needs");
    return grew;
}

bool ServerAnswer::take_event(const std::string& data) {
    // [DONE] is not counted in events_, but ended_ lets a stream of only [DONE] pass finish.
    if (data == "[DONE]") {
        ended_ = true;
        return false;
    }
    ++events_;
    const json chunk = json::parse(data, nullptr, false);
    if (chunk.is_discarded() || !chunk.is_object()) {
        ++malformed_;
        return false;
    }
    // True only when this chunk added text, which is what triggers on_text.
    const std::size_t before = text_.size();
    take_chunk(chunk, true);
    return text_.size() > before;
}

void ServerAnswer::take_chunk(const json& chunk, bool streamed) {
    // An error chunk throws at once, even mid-stream after text arrived.
    if (chunk.contains("error")) {
        const std::string said = error_message_of(chunk);
        throw ServerError(ServerFault::server_failure, "The server reported an error: " + said);
    }
    if (chunk.contains("timings") && chunk["timings"].is_object()) {
        const json& t = chunk["timings"];
        // The last chunk with timings wins: prompt_ms 120 plus predicted_ms 880 gives 1000.
        server_ms_ = t.value("prompt_ms", 0.0) + t.value("predicted_ms", 0.0);
    }
    if (!chunk.contains("choices") || !chunk["choices"].is_array() || chunk["choices"].empty()) return;
    const json& choice = chunk["choices"][0];
    if (!choice.is_object()) return;
    append(choice_text(choice, api_, streamed));
    // A finish reason marks the end even without [DONE]; later chunks can still add text.
    if (choice.contains("finish_reason") && choice["finish_reason"].is_string()) {
        finish_reason_ = choice["finish_reason"].get<std::string>();
        ended_ = true;
    }
}

void ServerAnswer::append(std::string_view piece) {
    // Caps the text itself, so a stream of many small deltas is bounded too.
    if (text_.size() + piece.size() > max_bytes_)
        throw ServerError(ServerFault::too_long, "The server's answer is longer than any batch needs");
    text_.append(piece);
}

void ServerAnswer::finish() {
    if (!plain_) throw ServerError(ServerFault::not_json, "The server sent an empty body");
    if (!*plain_) {
        // The last event may lack its blank line when the server closes right after it.
        for (const std::string& data : sse_.feed("\n\n")) take_event(data);
        // No events and no end means the body held no stream at all. Text-less with only malformed
        // events means nothing in it could be read.
        if (events_ == 0 && !ended_)
            throw ServerError(ServerFault::not_json, "The server's answer is neither JSON nor an event stream");
        if (text_.empty() && !ended_ && malformed_ > 0)
            throw ServerError(ServerFault::not_json, "The server's stream held no readable answer");
        return;
    }
    const json body = json::parse(plain_body_, nullptr, false);
    if (body.is_discarded() || !body.is_object())
        throw ServerError(ServerFault::not_json, "The server's answer is not JSON");
    // Taken before the choices check, so an error body reports server_failure rather than
    // not_json.
    take_chunk(body, false);
    if (!body.contains("choices"))
        throw ServerError(ServerFault::not_json, "The server's answer holds no choices");
    ended_ = true;
}

std::string server_error_text(std::string_view body) {
    const json parsed = json::parse(body, nullptr, false);
    return parsed.is_discarded() ? std::string() : error_message_of(parsed);
}

}  // namespace qvo
