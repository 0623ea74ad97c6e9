#pragma once
// The answer the local model is held to: a compact JSON array with exactly the requested
// block ids in order, each object holding only "block_id" and "translated". The model then
// writes nothing but the translations; every piece of the frame between them is known in
// advance, so it is evaluated at once instead of token by token, and the answer ends when the
// array closes.

#include <string>
#include <string_view>
#include <vector>

namespace qvo {

// The grammar of that answer in llama.cpp's notation (rule "root").
std::string answer_grammar(const std::vector<int>& block_ids);

// Where an answer written so far stands.
struct ShapeStep {
    std::string forced;     // what must come next, before the model chooses again
    bool complete = false;  // the array is closed
    bool off_shape = false; // the answer left the shape (only possible without the grammar)
    bool operator==(const ShapeStep&) const = default;
};
ShapeStep next_in_shape(std::string_view answer, const std::vector<int>& block_ids);

}  // namespace qvo
