#pragma once
// Tiny GGUF models made at test time, so the real llama.cpp path (load, tokenise, decode,
// sample) can be exercised in seconds without shipping a model file.

#include <filesystem>
#include <string>
#include <vector>

namespace qvo::tools {

struct TinyGgufOptions {
    // Empty: random weights. Otherwise the model answers every prompt with exactly this text
    // and then emits end-of-sequence.
    std::string script;
    unsigned seed = 42;
    int context_length = 4096;
    // Four heads; a wider model gives prompt-processing timings closer to real ones.
    int n_embd = 64;
    int n_ff = 128;
    // Written as tokenizer.chat_template; empty: the model has none.
    std::string chat_template;
    // Control tokens, so that a chat format's turn markers are single tokens.
    std::vector<std::string> special_tokens{"<start_of_turn>", "<end_of_turn>"};
};

// Throws std::runtime_error when the file cannot be written or the script cannot be spelled
// with unique tokens.
void write_tiny_gguf(const std::filesystem::path& path, const TinyGgufOptions& options);

}  // namespace qvo::tools
