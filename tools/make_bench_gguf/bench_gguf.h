#pragma once
// Writes a model file of a real shape with random weights: the exact tensors, types and
// hyper-parameters of the published model and its real tokenizer, so that loading, prompt
// processing and generation cost what they cost with the real file.
//
// A script model answers every prompt with a fixed text at the same cost per token (see
// script_plan.h).

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "gguf_vocab.h"
#include "model_shapes.h"

namespace qvo::tools {

struct BenchGgufOptions {
    uint64_t seed = 1;
    // Token ids the model answers with (empty: random weights throughout), spelled by
    // spell_script with this context.
    std::vector<int> script;
    int context = 1;
    // Follows the script; normally the vocabulary's end-of-turn token.
    int end_token = -1;
};

// The hyper-parameters and vocabulary alone, enough for llama.cpp to tokenise.
void write_vocab_gguf(const std::filesystem::path& path, const ModelShape& shape, const GgufVocab& vocab);

// Options for a script model answering `script`: the tokens spell_script finds with the
// longest context the shape allows that fits (a longer one makes a spelling easiest to find,
// a shorter one leaves room for more different tokens), ended by the end-of-turn token. The
// parts of a batch answer the program forces keep its own tokenisation, read from a
// vocabulary-only model written at `scratch` and removed again. Throws std::runtime_error
// when no context works.
BenchGgufOptions script_options(const ModelShape& shape, const GgufVocab& vocab, const std::string& script,
                                const std::filesystem::path& scratch);

// Written to `path`.part and renamed at the end, so an interrupted run leaves no model file.
// Throws std::runtime_error when the vocabulary does not fit the shape, the script does not fit
// the shape (see ScriptPlan), or the file cannot be written.
void write_bench_gguf(const std::filesystem::path& path, const ModelShape& shape, const GgufVocab& vocab,
                      const BenchGgufOptions& options);

}  // namespace qvo::tools
