#pragma once
// Checks a written model through llama.cpp itself: that its vocabulary tokenises as the
// real tokenizer does, and what a script model answers.

#include <filesystem>
#include <string>
#include <vector>

#include "model_shapes.h"

namespace qvo::tools {

// Token ids of `text` (turn markers as special tokens, no BOS added), from the vocabulary alone.
std::vector<int> tokenize(const std::filesystem::path& model, const std::string& text);

// Each text's token ids as the program tokenises a piece of an answer: no BOS, and turn
// markers spelled out rather than read as special tokens.
std::vector<std::vector<int>> tokenize_answer_pieces(const std::filesystem::path& model,
                                                     const std::vector<std::string>& texts);

// The model's answer to `prompt` with greedy sampling, up to an end-of-generation token or
// max_tokens.
std::string greedy_answer(const std::filesystem::path& model, const std::string& prompt, int max_tokens);

// Compares the tokenisation of sample texts (turn markers, blanks, tabs, digits, Korean and
// Japanese) with the ids the reference implementation of the pinned npm tokenizer gives.
// Throws std::runtime_error naming the first text that differs.
void check_reference_tokens(const std::filesystem::path& model, Arch arch);

// A batch request in Gemma's turn markers. Any prompt that ends in a line break (as every chat
// format's generation prompt does) starts a script model's answer.
std::string sample_prompt();

}  // namespace qvo::tools
