/*
 * Runs completions on a llama.cpp model loaded into this process. load sets up the backend once,
 * creates model and context, and turns library failures into exceptions that carry the library's
 * own error lines. complete tokenises the prompt and reuses the part already held in context
 * memory; kept_ mirrors the evaluated tokens and must agree with that memory. It evaluates the
 * rest in batches, then samples token by token, optionally held to a grammar and interleaved with
 * text the request's shape forces. Any failure clears the context, so the next call starts from an
 * empty one.
 */
#include "translation/llama_engine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <llama.h>

#include "records/ocr_activity.h"

namespace qvo {
namespace {

// The library reports why a load failed only through its log; keep this thread's error lines
// so the exception can say it. Everything else the library prints is dropped.
thread_local std::string library_errors;
// Whether the last line was an error; continuation lines are kept only when they follow one.
thread_local bool in_error = false;
constexpr std::size_t MAX_ERROR_TEXT = 600;

void quiet_log(ggml_log_level level, const char* text, void*) {
    const bool continues = level == GGML_LOG_LEVEL_CONT && in_error;
    in_error = level == GGML_LOG_LEVEL_ERROR || continues;
    // Collection stops once the text exceeds MAX_ERROR_TEXT; the line that crosses it is still
    // kept whole.
    if (!in_error || !text || library_errors.size() > MAX_ERROR_TEXT) return;
    std::string line = text;
    while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
    // Separate errors are joined with "; ", while continuations are appended directly.
    if (!continues && !library_errors.empty()) library_errors += "; ";
    library_errors += line;
}

void init_backend() {
    static std::once_flag once;
    // call_once runs this a single time however many loads start; the log hook goes in before
    // backend init so that start-up output is filtered too.
    std::call_once(once, [] {
        llama_log_set(quiet_log, nullptr);
        llama_backend_init();
    });
}

// The library reports the load as a fraction once per tensor; a multi-gigabyte model has
// hundreds of them. Only whole-percent steps go on, so a listener posting to the GUI thread
// sees at most 101 reports however the file is cut.
struct ProgressRelay {
    // Refers to the caller's callback, so a relay must not outlive the load call; load keeps it on
    // its own stack.
    const LoadProgress& report;
    int last = -1;
};

bool relay_progress(float progress, void* data) {
    auto* relay = static_cast<ProgressRelay*>(data);
    // Example: 0.237 gives 23; a later 0.239 also gives 23 and is not passed on.
    const int percent = std::clamp(static_cast<int>(progress * 100.0f), 0, 100);
    if (percent <= relay->last) return true;
    relay->last = percent;
    try {
        relay->report(percent);
    } catch (...) {
        // A failing listener must not unwind through the library or stop the load.
    }
    // Always returning true lets the load continue; llama.cpp aborts a load when this callback
    // returns false.
    return true;
}

std::runtime_error load_error(const std::string& what) {
    // library_errors is thread-local and cleared when load starts, so only this thread's lines
    // from this load appear.
    return std::runtime_error(library_errors.empty() ? what : what + ": " + library_errors);
}

struct SamplerDeleter {
    void operator()(llama_sampler* s) const { llama_sampler_free(s); }
};
using SamplerPtr = std::unique_ptr<llama_sampler, SamplerDeleter>;

// Below this temperature sampling is greedy: 0.1 and 0 then give the same, reproducible text.
constexpr float GREEDY_BELOW = 1e-3f;
// A fixed seed makes sampled answers repeatable for the same prompt and settings.
constexpr uint32_t SAMPLING_SEED = 1234;

SamplerPtr make_sampler(float temperature) {
    SamplerPtr chain(llama_sampler_chain_init(llama_sampler_chain_default_params()));
    if (temperature < GREEDY_BELOW) {
        llama_sampler_chain_add(chain.get(), llama_sampler_init_greedy());
        return chain;
    }
    // Candidates are narrowed by top-k 40, top-p 0.95 and min-p 0.05 before temperature scaling
    // and the seeded draw.
    llama_sampler_chain_add(chain.get(), llama_sampler_init_top_k(40));
    llama_sampler_chain_add(chain.get(), llama_sampler_init_top_p(0.95f, 1));
    llama_sampler_chain_add(chain.get(), llama_sampler_init_min_p(0.05f, 1));
    llama_sampler_chain_add(chain.get(), llama_sampler_init_temp(temperature));
    llama_sampler_chain_add(chain.get(), llama_sampler_init_dist(SAMPLING_SEED));
    return chain;
}

// Cuts `text` before the earliest stop sequence; true when one was found.
bool cut_at_stop(std::string& text, const std::vector<std::string>& stop) {
    std::size_t cut = std::string::npos;
    for (const std::string& s : stop)
        if (!s.empty()) cut = std::min(cut, text.find(s));
    if (cut == std::string::npos) return false;
    text.resize(cut);
    return true;
}

// `text` without an end that may be the beginning of a stop sequence: a listener must never
// be shown what the next token may turn into a stop.
std::string_view settled_text(std::string_view text, const std::vector<std::string>& stop) {
    std::size_t keep = text.size();
    for (const std::string& s : stop) {
        if (s.empty()) continue;
        // The longest proper prefix of each stop is tried first: "Hi <en" with stop "<end>" ends
        // in "<en", so only "Hi " is shown.
        for (std::size_t n = std::min(s.size() - 1, text.size()); n > 0; --n) {
            if (text.substr(text.size() - n) == std::string_view(s).substr(0, n)) {
                keep = std::min(keep, text.size() - n);
                break;
            }
        }
    }
    return text.substr(0, keep);
}

}  // namespace

std::shared_ptr<LlamaEngine> LlamaEngine::load(const ModelLoadParams& params) {
    init_backend();
    library_errors.clear();
    llama_model_params mp = llama_model_default_params();
    mp.n_gpu_layers = params.n_gpu_layers;
    ProgressRelay relay{params.on_progress};
    if (params.on_progress) {
        mp.progress_callback = relay_progress;
        mp.progress_callback_user_data = &relay;
    }
    llama_model* model = llama_model_load_from_file(params.path.c_str(), mp);
    if (!model) throw load_error("failed to load model from " + params.path);
    ChatFormat format;
    try {
        // If reading the chat format throws, the model is freed, because no engine owns it yet.
        format = chat_format_of(model);
    } catch (...) {
        llama_model_free(model);
        throw;
    }

    llama_context_params cp = llama_context_default_params();
    // A negative n_ctx is clamped to 0, which llama.cpp takes as the model's own context size.
    cp.n_ctx = static_cast<uint32_t>(std::max(0, params.n_ctx));
    const int threads = params.n_threads > 0 ? params.n_threads
                                             : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    cp.n_threads = threads;
    cp.n_threads_batch = threads;
    cp.flash_attn_type = params.flash_attn ? LLAMA_FLASH_ATTN_TYPE_ENABLED : LLAMA_FLASH_ATTN_TYPE_DISABLED;
    // Prefix reuse trims the memory back to a position; a sliding-window cache may already
    // have dropped the cells before it.
    cp.swa_full = true;
    cp.no_perf = true;
    llama_context* ctx = llama_init_from_model(model, cp);
    if (!ctx) {
        llama_model_free(model);
        throw load_error("failed to create the model context");
    }
    std::shared_ptr<LlamaEngine> engine(new LlamaEngine(model, ctx));
    engine->format_ = std::move(format);
    engine->threads_ = threads;
    return engine;
}

LlamaEngine::LlamaEngine(llama_model* model, llama_context* ctx) : model_(model), ctx_(ctx) {}

// The context is freed before the model it was created from.
LlamaEngine::~LlamaEngine() {
    llama_free(ctx_);
    llama_model_free(model_);
}

void LlamaEngine::clear_context() {
    // The memory and kept_ are cleared together so that prefix reuse stays in step with the
    // context.
    llama_memory_clear(llama_get_memory(ctx_), true);
    kept_.clear();
}

std::vector<int> LlamaEngine::tokenize(const std::string& text, bool prompt) const {
    const llama_vocab* vocab = llama_model_get_vocab(model_);
    const auto len = static_cast<int32_t>(text.size());
    // Turn markers in the prompt are the model's special tokens, not literal text.
    const int32_t needed = -llama_tokenize(vocab, text.data(), len, nullptr, 0, prompt, prompt);
    std::vector<llama_token> tokens(static_cast<std::size_t>(std::max(needed, 0)));
    const int32_t n =
        llama_tokenize(vocab, text.data(), len, tokens.data(), static_cast<int32_t>(tokens.size()), prompt, prompt);
    if (n < 0) throw std::runtime_error("prompt could not be tokenised");
    tokens.resize(static_cast<std::size_t>(n));
    return {tokens.begin(), tokens.end()};
}

int LlamaEngine::sample(llama_sampler* chain, llama_sampler* grammar) {
    const llama_token free_choice = llama_sampler_sample(chain, ctx_, -1);
    if (!grammar) return free_choice;
    // Fast path: the grammar judges only the freely chosen token and gives a rejected one a
    // -infinity logit. This avoids masking the whole vocabulary on steps where the free choice
    // already fits.
    llama_token_data single{free_choice, 1.0f, 0.0f};
    llama_token_data_array one{&single, 1, -1, false};
    llama_sampler_apply(grammar, &one);
    if (std::isfinite(single.logit)) {
        llama_sampler_accept(grammar, free_choice);
        return free_choice;
    }
    const float* logits = llama_get_logits_ith(ctx_, -1);
    const int32_t n_vocab = llama_vocab_n_tokens(llama_model_get_vocab(model_));
    std::vector<llama_token_data> candidates(static_cast<std::size_t>(n_vocab));
    // Otherwise every vocabulary token is scored from the last logits, the grammar masks the
    // disallowed ones and the chain chooses among the rest.
    for (llama_token t = 0; t < n_vocab; ++t) candidates[static_cast<std::size_t>(t)] = {t, logits[t], 0.0f};
    llama_token_data_array all{candidates.data(), candidates.size(), -1, false};
    llama_sampler_apply(grammar, &all);
    llama_sampler_apply(chain, &all);
    if (all.selected < 0) throw std::runtime_error("no token fits the answer's grammar");
    const llama_token token = all.data[all.selected].id;
    llama_sampler_accept(grammar, token);
    llama_sampler_accept(chain, token);
    return token;
}

std::vector<int> LlamaEngine::forced_tokens(const CompletionRequest& request, llama_sampler* grammar,
                                            std::string& text, bool& complete) {
    if (!request.shape) return {};
    // The shape is asked about the text so far; the text it forces is taken whole, without
    // sampling.
    const ForcedText forced = request.shape(text);
    complete = forced.complete;
    if (forced.text.empty()) return {};
    const std::vector<int> tokens = tokenize(forced.text, false);
    if (grammar)
        for (int token : tokens) llama_sampler_accept(grammar, token);
    text += forced.text;
    stats_.forced_tokens += static_cast<int>(tokens.size());
    // complete is asked again after appending, since the forced text may itself close the answer.
    complete = request.shape(text).complete;
    if (request.on_text) request.on_text(text);
    // The tokens are returned unevaluated; the caller decodes them in its next batch.
    return tokens;
}

std::string LlamaEngine::piece(int token) const {
    const llama_vocab* vocab = llama_model_get_vocab(model_);
    std::string buf(32, '\0');
    // Special tokens are rendered so that a stop sequence such as a turn marker is seen.
    int32_t n = llama_token_to_piece(vocab, token, buf.data(), static_cast<int32_t>(buf.size()), 0, true);
    if (n < 0) {
        // A negative result is minus the size needed; the piece is rendered again into a buffer of
        // that size.
        buf.resize(static_cast<std::size_t>(-n));
        n = llama_token_to_piece(vocab, token, buf.data(), static_cast<int32_t>(buf.size()), 0, true);
    }
    buf.resize(static_cast<std::size_t>(std::max(n, 0)));
    return buf;
}

int LlamaEngine::reuse_prefix(const std::vector<int>& prompt) {
    std::size_t common = 0;
    while (common < kept_.size() && common < prompt.size() && kept_[common] == prompt[common]) ++common;
    // The last prompt token is always evaluated again: its logits start the answer.
    if (common == prompt.size()) --common;
    // Example: kept_ [1,2,3,4] and prompt [1,2,3] share 3 tokens, backed off to 2; positions from
    // 2 on are removed and token 3 is evaluated again.
    if (!llama_memory_seq_rm(llama_get_memory(ctx_), 0, static_cast<llama_pos>(common), -1)) {
        // If the memory cannot drop its tail, everything is cleared and the whole prompt is
        // evaluated.
        clear_context();
        return 0;
    }
    kept_.resize(common);
    return static_cast<int>(common);
}

// Checked at every step, so a pass that starts mid-answer narrows the very next one.
void LlamaEngine::share_cores_with_ocr() {
    // One thread while OcrActivity::running() is true, otherwise the configured count; the library
    // is only reconfigured when the wanted count differs.
    const int wanted = OcrActivity::running() ? 1 : threads_;
    if (wanted != llama_n_threads(ctx_)) llama_set_n_threads(ctx_, wanted, wanted);
    if (wanted < threads_) ++stats_.narrowed_steps;
}

void LlamaEngine::decode(const std::vector<int>& tokens, std::size_t from) {
    share_cores_with_ocr();
    const auto n_batch = static_cast<std::size_t>(llama_n_batch(ctx_));
    llama_batch batch = llama_batch_init(static_cast<int32_t>(n_batch), 0, 1);
    try {
        for (std::size_t start = from; start < tokens.size(); start += n_batch) {
            const std::size_t end = std::min(tokens.size(), start + n_batch);
            batch.n_tokens = static_cast<int32_t>(end - start);
            for (std::size_t i = start; i < end; ++i) {
                const std::size_t j = i - start;
                batch.token[j] = tokens[i];
                // Positions continue from kept_, which grows after each chunk, so consecutive
                // chunks get consecutive positions.
                batch.pos[j] = static_cast<llama_pos>(kept_.size() + j);
                batch.n_seq_id[j] = 1;
                batch.seq_id[j][0] = 0;
                // Logits are requested only for the last token of the whole vector, the one
                // sampling reads.
                batch.logits[j] = i + 1 == tokens.size();
            }
            const int32_t rc = llama_decode(ctx_, batch);
            if (rc != 0) throw std::runtime_error("llama_decode failed with code " + std::to_string(rc));
            // kept_ grows only after a chunk decodes, so it never lists a chunk that failed.
            kept_.insert(kept_.end(), tokens.begin() + static_cast<std::ptrdiff_t>(start),
                         tokens.begin() + static_cast<std::ptrdiff_t>(end));
        }
    } catch (...) {
        // The batch is freed on the error path as well as after the loop.
        llama_batch_free(batch);
        throw;
    }
    llama_batch_free(batch);
}

std::string LlamaEngine::complete(const CompletionRequest& request) {
    const std::vector<int> prompt = tokenize(request.prompt);
    const auto n_ctx = static_cast<std::size_t>(llama_n_ctx(ctx_));
    if (prompt.empty()) throw std::runtime_error("empty prompt");
    // The prompt must leave at least one free position; a prompt of exactly n_ctx tokens is
    // refused.
    if (prompt.size() >= n_ctx)
        throw std::runtime_error("prompt of " + std::to_string(prompt.size()) + " tokens does not fit the context of " +
                                 std::to_string(n_ctx));
    try {
        const int reused = reuse_prefix(prompt);
        stats_ = {static_cast<int>(prompt.size()), reused, static_cast<int>(prompt.size()) - reused, 0};
        const auto started = std::chrono::steady_clock::now();
        decode(prompt, static_cast<std::size_t>(reused));
        const auto prompt_done = std::chrono::steady_clock::now();
        stats_.prompt_seconds = std::chrono::duration<double>(prompt_done - started).count();
        // Whichever way generation ends, its time is what it took.
        struct GenerationClock {
            CompletionStats& stats;
            std::chrono::steady_clock::time_point from;
            // Runs on return and on throw, so generate_seconds is set even when a listener or
            // decode throws.
            ~GenerationClock() {
                stats.generate_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
            }
        } generation_clock{stats_, prompt_done};

        const llama_vocab* vocab = llama_model_get_vocab(model_);
        SamplerPtr sampler = make_sampler(request.temperature);
        SamplerPtr grammar;
        if (!request.grammar.empty()) {
            // A grammar the library cannot parse gives null, and the completion ends with an
            // error.
            grammar.reset(llama_sampler_init_grammar(vocab, request.grammar.c_str(), "root"));
            if (!grammar) throw std::runtime_error("the answer's grammar was refused");
        }
        std::string text;
        bool complete = false;
        // Text forced before the first sampled token is evaluated as its own batch after the
        // prompt.
        std::vector<int> next = forced_tokens(request, grammar.get(), text, complete);
        if (!next.empty()) decode(next, 0);
        for (int i = 0; !complete && i < request.max_tokens; ++i) {
            const llama_token token = sample(sampler.get(), grammar.get());
            // An end-of-generation token ends the answer and is not added to the text.
            if (llama_vocab_is_eog(vocab, token)) break;
            ++stats_.generated_tokens;
            text += piece(token);
            const bool stopped = cut_at_stop(text, request.stop);
            // On a stop the listener gets the cut text; otherwise it gets the text without any
            // tail that may still grow into a stop.
            if (request.on_text) request.on_text(stopped ? text : std::string(settled_text(text, request.stop)));
            // Also ends when one more position would reach the context size.
            if (stopped || kept_.size() + 1 >= n_ctx) break;
            next = {token};
            // What the shape forces after this token is evaluated with it, in one batch.
            const std::vector<int> forced = forced_tokens(request, grammar.get(), text, complete);
            next.insert(next.end(), forced.begin(), forced.end());
            // When the shape declares the answer whole, the loop ends without evaluating the
            // batch, since nothing more will be sampled.
            if (complete) break;
            // Ends rather than overflow the context with this batch; the text so far is returned.
            if (kept_.size() + next.size() >= n_ctx) break;
            decode(next, 0);
        }
        // The last sampled token and any forced text are never evaluated, so kept_ stops before
        // them for the next prefix reuse.
        return text;
    } catch (...) {
        // The memory may hold part of a batch that kept_ does not describe.
        clear_context();
        // Any failure, including one thrown by on_text or shape, is rethrown after the clear.
        throw;
    }
}

}  // namespace qvo
