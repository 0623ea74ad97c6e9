#pragma once
// Spells a fixed answer with tokens of a real vocabulary for a script model, which predicts
// the next token from the current one and a few before it: wherever such a run of tokens
// comes back, the same token must follow it. Where a run repeats and must lead on to
// something else (the key before each block number of a JSON answer), it is spelled with
// other tokens.

#include <string>
#include <vector>

#include "gguf_vocab.h"

namespace qvo::tools {

// Longest tokens first, backtracking where a run of the current token and the `context`
// tokens before it would have to be followed by two different tokens. Only ordinary and
// user-defined tokens take part, and none that holds line breaks alone: a prompt ends with
// one (after the model's turn marker), and there it must start the answer. Throws
// std::runtime_error when no spelling is found, or the one found uses more than
// `max_distinct` different tokens.
std::vector<int> spell_script(const std::string& script, const GgufVocab& vocab, int context, int max_distinct);

// The same for a script in pieces: a piece with tokens is spelled with exactly those (the
// program's own tokenisation of a part it forces), and no token of another piece reaches
// across a piece's end.
struct ScriptPiece {
    std::string text;
    std::vector<int> tokens;
};
std::vector<int> spell_script(const std::vector<ScriptPiece>& pieces, const GgufVocab& vocab, int context,
                              int max_distinct);

// How a text appears in the vocabulary's token strings: blanks as U+2581 for SentencePiece
// vocabularies, every byte as its printable stand-in for byte-level ones.
std::string vocab_spelling(const std::string& text, const GgufVocab& vocab);

}  // namespace qvo::tools
