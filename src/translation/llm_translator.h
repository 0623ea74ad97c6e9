#pragma once
// The translation engine: the persistent cache, batch translation through the local model,
// recovery of malformed answers, and the failure analysis. Created once by the application;
// its settings may be changed from the GUI thread between (or during) calls, each call reads
// them once when it starts.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/config.h"
#include "records/stages.h"
#include "translation/chat_format.h"
#include "translation/completion.h"
#include "translation/failure_log.h"
#include "translation/server_request.h"
#include "translation/translation_cache.h"

namespace qvo {

struct TranslatorSettings {
    Json glossary = Json::object();  // source term -> target term, applied in this order
    std::string engine_mode = "local_gguf";
    std::string model_path;  // empty: the default model
    int n_gpu_layers = -1;
    std::string system_prompt;
    int n_ctx = 2048;
    bool use_chunking = false;
    // The local model's answer is held to the exact shape asked for (ids, keys, compact), its
    // fixed parts evaluated in batches; off: the plain completion.
    bool constrain_answer = true;
    std::string source_lang = "en";
    std::string target_lang = "ko";
    bool enable_failure_logging = false;
    int n_threads = 0;  // model threads; 0: one per core
    // When enabled, the model is a server reached over HTTP instead of a file loaded here;
    // everything else (prompts, batching, recovery, cache, glossary) is the same.
    ServerSettings server;
};

// The engine's name at the head of its log lines: "Server" or "Local GGUF".
std::string engine_label(const TranslatorSettings& settings);

// Block ids with their extracted texts, in the order they were first extracted.
class Extractions {
public:
    void set(std::int64_t id, std::string text);  // replaces in place
    void erase(std::int64_t id);
    const std::string* find(std::int64_t id) const;
    bool contains(std::int64_t id) const { return find(id) != nullptr; }
    std::size_t size() const { return items_.size(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<std::pair<std::int64_t, std::string>> items_;
};

// What the batch path needs of a block.
struct ChunkBlock {
    int block_id = 0;
    std::string source_text;
    std::string match_key;
};

class LlmTranslator final : public BlockTranslator, public CacheLookup {
public:
    LlmTranslator(const std::filesystem::path& db_path, TranslatorSettings settings = {},
                  int busy_timeout_ms = CACHE_BUSY_TIMEOUT_MS);
    // Waits for a prefix being prepared in the background.
    ~LlmTranslator() override;
    LlmTranslator(const LlmTranslator&) = delete;
    LlmTranslator& operator=(const LlmTranslator&) = delete;

    // --- settings ---
    TranslatorSettings settings() const;
    void set_engine_mode(std::string mode) { set_field(&TranslatorSettings::engine_mode, std::move(mode)); }
    void set_model_path(std::string path) { set_field(&TranslatorSettings::model_path, std::move(path)); }
    void set_n_gpu_layers(int layers) { set_field(&TranslatorSettings::n_gpu_layers, layers); }
    void set_n_ctx(int n_ctx) { set_field(&TranslatorSettings::n_ctx, n_ctx); }
    void set_n_threads(int threads) { set_field(&TranslatorSettings::n_threads, threads); }
    void set_system_prompt(std::string prompt) {
        set_field(&TranslatorSettings::system_prompt, std::move(prompt));
        warm_prefix_later();
    }
    void set_use_chunking(bool on) { set_field(&TranslatorSettings::use_chunking, on); }
    void set_constrain_answer(bool on) { set_field(&TranslatorSettings::constrain_answer, on); }
    void set_enable_failure_logging(bool on) { set_field(&TranslatorSettings::enable_failure_logging, on); }
    // Takes effect at the next load (after set_llm(nullptr)), like the model file.
    void set_server(ServerSettings server) { set_field(&TranslatorSettings::server, std::move(server)); }
    // Kept apart from the settings, which are copied into logs and failure records.
    void set_server_api_key(std::string key);
    std::string server_api_key() const;
    // The live configuration, read by the pre-filter; may be null.
    void set_cfg(const Config* cfg);
    void update_glossary(const Json& glossary);
    void update_languages(const std::string& source_lang, const std::string& target_lang);

    // --- cache ---
    std::optional<std::string> get_cache(const std::string& source_text) override;
    void save_cache_batch(const std::vector<CachePair>& pairs) { cache_.save_cache_batch(pairs); }
    std::vector<CachePair> get_cached_entries(std::string_view search = {}, std::size_t limit = NO_LIMIT) const {
        return cache_.get_cached_entries(search, limit);
    }
    std::size_t count_cached_entries(std::string_view search = {}) const { return cache_.count_cached_entries(search); }
    void update_cache_entry(std::string_view source, const std::string& translated) { cache_.update_cache_entry(source, translated); }
    void delete_cache_entry(std::string_view source) { cache_.delete_cache_entry(source); }
    void clear_all_cache() { cache_.clear_all_cache(); }
    // Why the cache runs from memory only this run; empty when the database is in use.
    std::string cache_db_error() const { return cache_.db_error(); }

    // --- batch translation ---
    BatchResult translate_blocks(const std::vector<TranslationBlock>& blocks, bool force_retranslate = false,
                                 const PartialTranslation& on_partial = {}) override;
    std::string post_process_glossary(const std::string& text) const;
    Extractions _parse_and_extract(const std::string& response, const std::vector<ChunkBlock>& chunk);
    std::map<std::int64_t, double> recovery_confidences() const;

    // --- local model ---
    // Evaluates the beginning every request shares (instructions, languages, glossary) into
    // the loaded model's memory, so the next request computes only its own part; nothing
    // without a loaded model that keeps such a prefix. Blocks while the model is busy;
    // failures are logged.
    void warm_prefix();
    // The same on a background thread, after a change of what the prefix holds; calls made
    // while one runs are served by one more run.
    void warm_prefix_later();
    // Returns once no prefix is being prepared in the background.
    void wait_until_prefix_warm();
    // Loads the model unless loaded; throws on failure (after logging it). At most one load
    // runs at a time; a second caller waits and finds the first one's instance. `progress`
    // hears this call's own load, if it makes one.
    bool init_local_gguf(const LoadProgress& progress = {});
    // The current instance (shared: a completion running on it finishes even if it is dropped).
    std::shared_ptr<CompletionModel> llm() const;
    // Ends the model call in flight, when the model can be interrupted (a server's request);
    // its chunk then fails as any failed call does.
    void cancel();
    // Drops the instance (new settings take effect at the next load), or installs one. A load
    // running meanwhile is overtaken: it does not install its instance and loads again with
    // the settings current then.
    void set_llm(std::shared_ptr<CompletionModel> model);
    // Held for the duration of every call into the model.
    std::mutex& lock() { return lock_; }
    void set_model_loader(ModelLoader loader);

    // --- failure analysis ---
    void _log_failure_if_enabled(std::int64_t block_id, const std::string& source_text, const std::string& reason,
                                 const FailureDetails& details);
    void _analyze_and_log_failures(const std::vector<ChunkBlock>& chunk, const Extractions& extracted,
                                   const std::optional<std::string>& raw_response,
                                   const std::optional<std::string>& error = std::nullopt);

private:
    template <typename T>
    void set_field(T TranslatorSettings::*field, T value) {
        std::lock_guard lock(settings_mutex_);
        settings_.*field = std::move(value);
    }
    void translate_chunk(const std::vector<ChunkBlock>& chunk, const std::string& instructions,
                         const TranslatorSettings& s, BatchResult& result, const PartialTranslation& on_partial);
    // Asks once more for the ids still missing and adds what the answer supplies; `answer`
    // turns from the first answer into the retry's. The error when the retry fails.
    std::optional<std::string> retry_missing(const std::vector<ChunkBlock>& chunk, const std::vector<ChatTurn>& request,
                                             int max_tokens, const TranslatorSettings& s, std::string& answer,
                                             Extractions& extracted);
    void store_results(const std::vector<ChunkBlock>& chunk, const Extractions& extracted,
                       const TranslatorSettings& s, BatchResult& result);
    Extractions extract(const std::string& response, const std::vector<ChunkBlock>& chunk,
                        const std::string& target_lang);
    // Lays the conversation out in the model's chat format and returns the trimmed answer;
    // `on_text` (may be empty) hears the answer as it is written.
    // With `shape_ids`, the answer is held to the batch shape of those block ids.
    std::string exchange(const std::vector<ChatTurn>& conversation, int max_tokens,
                         std::function<void(const std::string&)> on_text = {},
                         const std::vector<int>* shape_ids = nullptr);
    // Turns the growing answer into the chunk's texts so far, each told once per change.
    std::function<void(const std::string&)> partial_listener(const std::vector<ChunkBlock>& chunk,
                                                             const TranslatorSettings& s,
                                                             const PartialTranslation& on_partial) const;
    // The current instance, loading it first when there is none.
    std::shared_ptr<CompletionModel> loaded_model(const LoadProgress& progress = {});
    double confidence_of(std::int64_t id) const;
    Json failure_config() const;

    TranslationCache cache_;
    mutable std::mutex settings_mutex_;
    TranslatorSettings settings_;
    const Config* cfg_ = nullptr;

    mutable std::mutex confidences_mutex_;
    std::map<std::int64_t, double> recovery_confidences_;

    mutable std::mutex llm_mutex_;  // guards the three below only, never held during a load
    std::shared_ptr<CompletionModel> llm_;
    std::uint64_t llm_generation_ = 0;  // counts set_llm calls: tells a load it was overtaken
    ModelLoader loader_;
    std::string server_api_key_;
    std::mutex load_mutex_;  // one load at a time
    std::mutex lock_;

    std::mutex warming_mutex_;  // guards the three below
    std::shared_future<void> warming_;
    bool warming_running_ = false;
    bool warm_again_ = false;
};

}  // namespace qvo
