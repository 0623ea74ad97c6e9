#pragma once
// A tokenizer as GGUF metadata (the tokenizer.ggml.* keys llama.cpp reads), so that the tiny
// test models and the real-shape benchmark models write their vocabularies the same way.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <llama.h>

struct gguf_context;

namespace qvo::tools {

struct GgufVocab {
    // tokenizer.ggml.model: "llama" (SentencePiece, merges ranked by scores), "gpt2" (byte-level
    // BPE) or "gemma4" (BPE over SentencePiece pieces).
    std::string model;
    std::string pre;  // tokenizer.ggml.pre; empty: not written
    std::vector<std::string> tokens;
    std::vector<int32_t> types;        // llama_token_type of each token
    std::vector<float> scores;         // empty: not written
    std::vector<std::string> merges;   // "left right"; empty: not written
    int32_t bos = -1, eos = -1, eot = -1, unk = -1, pad = -1;  // -1: not written
    bool add_bos = true;
    bool add_eos = false;
    std::optional<bool> add_space_prefix;
    std::string chat_template;  // empty: not written

    int add(std::string text, llama_token_type type) {
        tokens.push_back(std::move(text));
        types.push_back(type);
        return static_cast<int>(tokens.size()) - 1;
    }
};

void write_vocab(gguf_context* g, const GgufVocab& vocab);

}  // namespace qvo::tools
