#include "translation/answer_shape.h"

#include <algorithm>

namespace qvo {
namespace {

// The frame before block `index`'s text: the array's opening, or the previous text's end.
std::string frame_before(const std::vector<int>& ids, std::size_t index) {
    const std::string opening = "{\"block_id\":" + std::to_string(ids[index]) + ",\"translated\":\"";
    return (index == 0 ? "[" : "\"},") + opening;
}

const std::string kClosing = "\"}]";

// A piece of the frame against the answer from `at`: how much of it the answer holds, or
// npos when the answer says something else.
std::size_t matched(std::string_view answer, std::size_t at, const std::string& piece) {
    const std::size_t n = std::min(piece.size(), answer.size() - at);
    return answer.compare(at, n, piece, 0, n) == 0 ? n : std::string::npos;
}

// Past a JSON string's content from `at`: the position of its closing quote, or npos while
// it is still being written.
std::size_t content_end(std::string_view answer, std::size_t at) {
    for (std::size_t i = at; i < answer.size(); ++i) {
        if (answer[i] == '\\') ++i;
        else if (answer[i] == '"') return i;
    }
    return std::string_view::npos;
}

// llama.cpp's notation for a literal.
std::string literal(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace

std::string answer_grammar(const std::vector<int>& block_ids) {
    if (block_ids.empty()) return "root ::= \"[]\"\n";
    std::string root = "root ::=";
    for (std::size_t i = 0; i < block_ids.size(); ++i) root += " " + literal(frame_before(block_ids, i)) + " char*";
    root += " " + literal(kClosing) + "\n";
    return root + "char ::= [^\"\\\\\\x7F\\x00-\\x1F] | \"\\\\\" ([\"\\\\/bfnrt] | \"u\" [0-9a-fA-F] [0-9a-fA-F] [0-9a-fA-F] [0-9a-fA-F])\n";
}

ShapeStep next_in_shape(std::string_view answer, const std::vector<int>& block_ids) {
    std::size_t at = 0;
    for (std::size_t i = 0; i <= block_ids.size(); ++i) {
        const bool last = i == block_ids.size();
        const std::string piece = !last ? frame_before(block_ids, i) : block_ids.empty() ? "[]" : kClosing;
        const std::size_t n = matched(answer, at, piece);
        if (n == std::string::npos) return {"", false, true};
        if (n < piece.size()) return {piece.substr(n), false, false};
        at += n;
        if (last) return {"", true, at != answer.size()};
        at = content_end(answer, at);
        if (at == std::string_view::npos) return {};  // the model is writing this text
    }
    return {};
}

}  // namespace qvo
