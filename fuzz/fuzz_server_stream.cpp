// A model server's streamed answer: event framing split anywhere, chunks of any shape, errors
// in the stream, plain bodies. Whatever arrives, the reader throws only its own error, the
// text only grows, stays within its bound, and reads the same however the bytes were cut.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "translation/server_fault.h"
#include "translation/server_stream.h"

namespace {

using qvo::fuzz::require;

constexpr std::size_t BOUND = 16 * 1024;

struct Outcome {
    std::string text;
    bool failed = false;
};

// Feeds `body` in pieces of `piece` bytes (0: whole).
Outcome read(std::string_view body, qvo::ServerApi api, std::size_t piece) {
    qvo::ServerAnswer answer(api, BOUND);
    Outcome out;
    try {
        for (std::size_t at = 0; at < body.size(); at += piece ? piece : body.size()) {
            const std::string before = answer.text();
            answer.feed(body.substr(at, piece ? piece : body.size()));
            require(answer.text().compare(0, before.size(), before) == 0, "the text changed what it had said");
            require(answer.text().size() <= BOUND, "the text outgrew its bound");
        }
        answer.finish();
    } catch (const qvo::ServerError&) {
        out.failed = true;
    }
    out.text = answer.text();
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const qvo::ServerApi api = data[0] & 1 ? qvo::ServerApi::completions : qvo::ServerApi::chat;
    const std::string_view body = qvo::fuzz::as_text(data + 1, size - 1);
    const Outcome whole = read(body, api, 0);
    const Outcome bytes = read(body, api, 1);
    const Outcome sevens = read(body, api, 7);
    // Cutting only moves where an error is noticed, never what a completed read says.
    if (!whole.failed && !bytes.failed) require(whole.text == bytes.text, "byte-wise reading differs");
    if (!whole.failed && !sevens.failed) require(whole.text == sevens.text, "pieces of 7 read differently");
    return 0;
}
