#pragma once
// Converts a Hugging Face tokenizer (tokenizer.json and tokenizer_config.json, as the npm
// tokenizer packages ship them) into the GGUF vocabulary llama.cpp expects, in the form the
// real model files of each architecture use.

#include <filesystem>

#include "gguf_vocab.h"

namespace qvo::tools {

enum class TokenizerStyle {
    SentencePiece,  // Gemma 3: "llama", merges turned into scores (an earlier merge scores higher)
    Gemma4,         // Gemma 4: "gemma4", the merges themselves
    ByteLevel,      // Llama 3: "gpt2" with the llama-bpe pre-tokenizer, the merges themselves
};

// Reads `dir`/tokenizer.json and `dir`/tokenizer_config.json. The vocabulary must hold
// exactly the ids 0..n_vocab-1 (added tokens above them, such as an image placeholder, are
// left out). Throws std::runtime_error when a file is missing or malformed, the vocabulary
// has another size, or the tokenizer is of another kind than the style needs.
GgufVocab read_hf_tokenizer(const std::filesystem::path& dir, TokenizerStyle style, int n_vocab);

}  // namespace qvo::tools
