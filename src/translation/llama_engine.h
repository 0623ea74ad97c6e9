#pragma once
// A GGUF model loaded in-process through llama.cpp. One context is kept between
// completions: the tokens of the previous prompt and answer stay in its KV memory, and the
// next prompt only evaluates what follows the longest shared prefix, so the fixed
// instructions at the top of every batch prompt are computed once.

#include <memory>
#include <string>
#include <vector>

#include "translation/completion.h"

struct llama_model;
struct llama_context;
struct llama_sampler;

namespace qvo {

// Token counts of the last completion.
struct CompletionStats {
    int prompt_tokens = 0;
    int reused_tokens = 0;     // taken from the previous completion's KV memory
    int evaluated_tokens = 0;  // prompt tokens actually computed
    int generated_tokens = 0;
    int forced_tokens = 0;  // of the answer, known in advance and evaluated in batches
    int narrowed_steps = 0;  // computed with one thread because an OCR pass ran
    double prompt_seconds = 0.0;    // evaluating the prompt tokens not reused
    double generate_seconds = 0.0;  // sampling and evaluating the answer's tokens
};

class LlamaEngine final : public CompletionModel {
public:
    // Throws std::runtime_error (with the library's last error, when it gave one) when the
    // model or its context cannot be created.
    static std::shared_ptr<LlamaEngine> load(const ModelLoadParams& params);
    ~LlamaEngine() override;
    LlamaEngine(const LlamaEngine&) = delete;
    LlamaEngine& operator=(const LlamaEngine&) = delete;

    // Not thread-safe: callers serialise completions (the translator's lock).
    std::string complete(const CompletionRequest& request) override;
    ChatFormat chat_format() const override { return format_; }
    bool keeps_prefix() const override { return true; }

    CompletionStats last_stats() const { return stats_; }
    // Forgets the kept context, so the next prompt is computed from scratch.
    void clear_context();

private:
    LlamaEngine(llama_model* model, llama_context* ctx);
    // `text` as tokens; a prompt starts with the beginning of sequence and reads turn markers
    // as special tokens, a piece of an answer does neither.
    std::vector<int> tokenize(const std::string& text, bool prompt = true) const;
    // Draws the next token; with a grammar, the free choice is kept when the grammar allows it
    // and the grammar narrows the whole vocabulary only when it does not.
    int sample(llama_sampler* chain, llama_sampler* grammar);
    // Adds the text the answer's shape forces to `text` and returns its tokens (accepted by
    // the grammar); `complete` tells whether the answer is whole.
    std::vector<int> forced_tokens(const CompletionRequest& request, llama_sampler* grammar, std::string& text,
                                   bool& complete);
    int reuse_prefix(const std::vector<int>& prompt);
    void decode(const std::vector<int>& tokens, std::size_t from);
    std::string piece(int token) const;

    llama_model* model_;
    llama_context* ctx_;
    void share_cores_with_ocr();

    int threads_ = 1;
    std::vector<int> kept_;  // tokens whose keys and values are in the context's memory
    CompletionStats stats_;
    ChatFormat format_;
};

}  // namespace qvo
