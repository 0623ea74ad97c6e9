/*
 * Copies a GgufVocab into a GGUF context as tokenizer.ggml.* keys. Model, tokens, token types and
 * both add flags are always written. The other fields are written only when set: non-empty strings
 * and vectors, non-negative ids, and an engaged add_space_prefix.
 */
#include "gguf_vocab.h"

#include <gguf.h>

namespace qvo::tools {
namespace {

void set_strings(gguf_context* g, const char* key, const std::vector<std::string>& values) {
    // The pointers point into the strings of values, so values must outlive the gguf_set_arr_str
    // call.
    std::vector<const char*> texts;
    texts.reserve(values.size());
    for (const std::string& v : values) texts.push_back(v.c_str());
    gguf_set_arr_str(g, key, texts.data(), texts.size());
}

void set_id(gguf_context* g, const char* key, int32_t id) {
    // A negative id means absent, so the key is left out rather than written as a huge unsigned
    // value.
    if (id >= 0) gguf_set_val_u32(g, key, static_cast<uint32_t>(id));
}

}  // namespace

void write_vocab(gguf_context* g, const GgufVocab& v) {
    gguf_set_val_str(g, "tokenizer.ggml.model", v.model.c_str());
    if (!v.pre.empty()) gguf_set_val_str(g, "tokenizer.ggml.pre", v.pre.c_str());
    set_strings(g, "tokenizer.ggml.tokens", v.tokens);
    // Types go out as an int32 array of their own length. GgufVocab::add keeps that length equal
    // to the token count.
    gguf_set_arr_data(g, "tokenizer.ggml.token_type", GGUF_TYPE_INT32, v.types.data(), v.types.size());
    if (!v.scores.empty())
        gguf_set_arr_data(g, "tokenizer.ggml.scores", GGUF_TYPE_FLOAT32, v.scores.data(), v.scores.size());
    if (!v.merges.empty()) set_strings(g, "tokenizer.ggml.merges", v.merges);
    set_id(g, "tokenizer.ggml.bos_token_id", v.bos);
    set_id(g, "tokenizer.ggml.eos_token_id", v.eos);
    set_id(g, "tokenizer.ggml.eot_token_id", v.eot);
    set_id(g, "tokenizer.ggml.unknown_token_id", v.unk);
    set_id(g, "tokenizer.ggml.padding_token_id", v.pad);
    gguf_set_val_bool(g, "tokenizer.ggml.add_bos_token", v.add_bos);
    gguf_set_val_bool(g, "tokenizer.ggml.add_eos_token", v.add_eos);
    // When the optional is empty, the key is absent from the file.
    if (v.add_space_prefix) gguf_set_val_bool(g, "tokenizer.ggml.add_space_prefix", *v.add_space_prefix);
    if (!v.chat_template.empty()) gguf_set_val_str(g, "tokenizer.chat_template", v.chat_template.c_str());
}

}  // namespace qvo::tools
