#pragma once
// The one thing the translator needs from a language model: plain text completion. The
// llama.cpp engine implements it; tests use scripted fakes, so every answer shape can be
// exercised without a model.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "translation/chat_format.h"

namespace qvo {

struct ForcedText {
    std::string text;
    bool complete = false;
};

struct CompletionRequest {
    std::string prompt;
    int max_tokens = 256;
    float temperature = 0.1f;
    // Generation ends before the first of these; the text returned never contains one.
    std::vector<std::string> stop;
    // Hears the answer so far after every generated token (stop sequences cut off), on the
    // generating thread; may be empty. What it throws ends the completion.
    std::function<void(const std::string& text_so_far)> on_text = {};
    // When set, the answer is held to this grammar (llama.cpp's notation, rule "root").
    std::string grammar = {};
    // When set, told the answer so far before the model chooses each token: what the answer's
    // shape forces next (evaluated at once, not chosen token by token), and whether it is whole.
    std::function<ForcedText(const std::string& text_so_far)> shape = {};
    // The conversation `prompt` was laid out from, for engines that lay it out themselves
    // (a model server's chat interface); empty for a bare prompt.
    std::vector<ChatTurn> turns = {};
    // The block ids the answer is held to, for engines that state the shape as a schema;
    // empty when the answer is free.
    std::vector<int> shape_ids = {};
};

class CompletionModel {
public:
    virtual ~CompletionModel() = default;
    // Throws std::runtime_error when the completion cannot be computed.
    virtual std::string complete(const CompletionRequest& request) = 0;
    // How prompts for this model are laid out; Gemma's layout unless the model says otherwise.
    virtual ChatFormat chat_format() const { return {}; }
    // Whether the beginning a prompt shares with the previous one is kept evaluated, so that
    // evaluating a known beginning ahead of time makes the next request cheaper.
    virtual bool keeps_prefix() const { return false; }
    // Ends a completion running on another thread, which then throws; a model computed in
    // this process finishes its completion instead.
    virtual void cancel() {}
};

// Whole percents of a model load as they grow, called on the loading thread.
using LoadProgress = std::function<void(int percent)>;

// What a loader needs to create a model instance.
struct ModelLoadParams {
    std::string path;
    int n_ctx = 2048;
    int n_gpu_layers = -1;
    bool flash_attn = true;
    int n_threads = 0;  // 0: one per core
    LoadProgress on_progress;  // may be empty
};

using ModelLoader = std::function<std::shared_ptr<CompletionModel>(const ModelLoadParams&)>;

}  // namespace qvo
