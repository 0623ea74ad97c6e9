/*
 * Translates batches of text blocks through a completion model. translate_blocks keeps only the
 * last block of each id, answers skipped and cached blocks at once, and hands the rest in chunks
 * to translate_chunk. That method builds one batch conversation, runs it through exchange under
 * lock_, pulls translations out with JSON recovery, retries once for missing ids, then stores and
 * caches the results. Settings, the loaded model and its generation, recovery confidences and the
 * warming task each sit under their own mutex. The model is loaded lazily, one load at a time, and
 * a fixed prompt prefix is warmed in the background after glossary or language changes.
 */
#include "translation/llm_translator.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <set>
#include <stdexcept>
#include <utility>

#include <QString>

#include "core/unicode_text.h"
#include "log/log_utils.h"
#include "log/secret_masking.h"
#include "translation/answer_shape.h"
#include "translation/answer_stream.h"
#include "translation/failure_analysis.h"
#include "translation/json_recovery.h"
#include "translation/llama_engine.h"
#include "translation/local_model.h"
#include "translation/prompts.h"
#include "translation/server_engine.h"
#include "translation/text_utils.h"

namespace qvo {
namespace {

// Batches of more than 8 uncached blocks are split into chunks of at most 8 when chunking is on,
// so 20 blocks become chunks of 8, 8 and 4.
constexpr std::size_t CHUNK_SIZE = 8;
// extract drops any translation whose recovery confidence is under 0.7, so that block counts as
// missing and the retry may fill it.
constexpr double REJECT_BELOW = 0.7;
// A translation at 0.7 or more but under 0.85 is returned to the caller but not written to the
// cache.
constexpr double CACHE_FROM = 0.85;
// The same temperature is used for batch, retry and warming requests.
constexpr float TEMPERATURE = 0.1f;

// Shortest decimal form with at least one digit after the point: 1.0, 0.95, 0.8.
std::string format_confidence(double value) {
    // fmt's "{}" prints the shortest form that reads back exactly, so a whole value such as 1
    // prints as "1" and gets ".0" appended; exponent forms are left unchanged.
    std::string text = fmt::format("{}", value);
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

// A JSON number cut toward zero, or a text holding a decimal integer. The parser keeps
// integers beyond the signed range as unsigned; reading those as signed would wrap them
// into some other block's id.
std::int64_t to_block_id(const nlohmann::json& value) {
    // Ids above the signed maximum throw out_of_range, which extract catches, and it skips that
    // element.
    if (value.is_number_unsigned()) {
        const auto id = value.get<std::uint64_t>();
        if (id > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            throw std::out_of_range("block_id out of range: " + value.dump());
        return static_cast<std::int64_t>(id);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) {
        // Floats are cut toward zero (12.9 gives 12, -3.7 gives -3); the 9.0e18 bound keeps the
        // cast within int64, and NaN, infinities and larger values fall through to the throw.
        const double d = value.get<double>();
        if (std::isfinite(d) && std::fabs(d) < 9.0e18) return static_cast<std::int64_t>(std::trunc(d));
    } else if (value.is_string()) {
        // Strings are trimmed and then parsed in base 10, so " 42 " gives 42, while "4x" or an
        // empty string fails.
        const std::string text = trimmed(value.get<std::string>());
        bool ok = !text.empty();
        const long long id = ok ? QString::fromStdString(text).toLongLong(&ok, 10) : 0;
        if (ok) return id;
    }
    // Null, booleans, objects, arrays and unparsable strings end here; extract passes null when an
    // element has no block_id, so such an element is skipped.
    throw std::invalid_argument("invalid literal for int() with base 10: " + value.dump());
}

// An echo of the prompt's example is no translation: it counts as missing, so the retry runs
// and it never reaches the cache.
bool is_usable_translation(const std::string& text) {
    return is_valid_translation(text) && trimmed(text) != EXAMPLE_TRANSLATION;
}

// Non-string values are taken as their JSON text, so a number 5 becomes "5".
std::string value_text(const nlohmann::json& value) {
    return trimmed(value.is_string() ? value.get<std::string>() : value.dump());
}

// The text under the first target key an element has (even an empty one); nullopt when it
// has none or that member is null.
std::optional<std::string> element_translation(const nlohmann::json& element, const std::vector<std::string>& keys) {
    // Keys are tried in order and the first one present decides, so an empty text under an earlier
    // key hides a filled one under a later key.
    const auto key = std::find_if(keys.begin(), keys.end(), [&](const std::string& k) { return element.contains(k); });
    if (key == keys.end() || element[*key].is_null()) return std::nullopt;
    return value_text(element[*key]);
}

// An array that holds no usable translation (the prompt's example echoed back) is not the
// answer; the array stage goes on to the next candidate.
ArrayFilter holds_a_translation(const std::vector<std::string>& keys) {
    // The keys are copied into the filter because the filter is used after this call returns.
    return [keys](const nlohmann::json& array) {
        return std::any_of(array.begin(), array.end(), [&](const nlohmann::json& element) {
            if (!element.is_object()) return false;
            const std::optional<std::string> text = element_translation(element, keys);
            return text && is_usable_translation(*text);
        });
    };
}

// Identity matching may give two blocks of a cycle one lasting id. The overlay item shows the
// later block (render applies blocks in order), so the later one is the block to answer; the
// result and the cache then hold that block's text, never the earlier block's.
std::vector<TranslationBlock> last_block_per_id(const std::vector<TranslationBlock>& blocks) {
    // Walking backwards makes the first sighting of an id its last occurrence, and reversing
    // restores input order: blocks A(3), B(5), C(3) give B(5), C(3).
    std::vector<TranslationBlock> kept;
    std::set<int> seen;
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
        if (seen.insert(it->block_id).second) kept.push_back(*it);
    std::reverse(kept.begin(), kept.end());
    return kept;
}

std::vector<ChunkBlock> chunk_blocks(const std::vector<TranslationBlock>& blocks) {
    std::vector<ChunkBlock> out;
    // Only the id, source text and match key are carried into the chunk.
    for (const TranslationBlock& b : blocks) out.push_back({b.block_id, b.source_text, b.match_key});
    return out;
}

const ChunkBlock* find_block(const std::vector<ChunkBlock>& chunk, std::int64_t id) {
    // A linear search; returns nullptr for an id the model answered that is not in the chunk.
    const auto it = std::find_if(chunk.begin(), chunk.end(), [&](const ChunkBlock& b) { return b.block_id == id; });
    return it == chunk.end() ? nullptr : &*it;
}

}  // namespace

// ---------------------------------------------------------------- Extractions

void Extractions::set(std::int64_t id, std::string text) {
    // The items are a vector of pairs kept in first-insertion order; setting an existing id
    // replaces its text in place, so each id appears at most once.
    for (auto& item : items_)
        if (item.first == id) {
            item.second = std::move(text);
            return;
        }
    items_.emplace_back(id, std::move(text));
}

void Extractions::erase(std::int64_t id) {
    items_.erase(std::remove_if(items_.begin(), items_.end(), [&](const auto& item) { return item.first == id; }),
                 items_.end());
}

// The pointer points into items_, so a later set that grows the vector or an erase can invalidate
// it.
const std::string* Extractions::find(std::int64_t id) const {
    for (const auto& item : items_)
        if (item.first == id) return &item.second;
    return nullptr;
}

// ---------------------------------------------------------------- construction and settings

LlmTranslator::LlmTranslator(const std::filesystem::path& db_path, TranslatorSettings settings, int busy_timeout_ms)
    : cache_(db_path, settings.source_lang, settings.target_lang, busy_timeout_ms),
      settings_(std::move(settings)),
      loader_([](const ModelLoadParams& p) -> std::shared_ptr<CompletionModel> { return LlamaEngine::load(p); }) {
    // A non-object glossary is replaced by an empty object, so post_process_glossary can iterate
    // key/value pairs.
    if (!settings_.glossary.is_object()) settings_.glossary = Json::object();
}

LlmTranslator::~LlmTranslator() {
    // The async warming task captures this, so the destructor waits for it. Clearing warm_again_
    // makes the task stop after its current pass. The future is copied under the lock and waited
    // on outside it, because the task takes warming_mutex_ before it ends.
    std::shared_future<void> warming;
    {
        std::lock_guard lock(warming_mutex_);
        warm_again_ = false;
        warming = warming_;
    }
    if (warming.valid()) warming.wait();
}

TranslatorSettings LlmTranslator::settings() const {
    std::lock_guard lock(settings_mutex_);
    // Returns a copy, so callers work on a consistent snapshot without holding the lock.
    return settings_;
}


void LlmTranslator::set_cfg(const Config* cfg) {
    std::lock_guard lock(settings_mutex_);
    // The pointer is stored, not owned; translate_blocks reads it under the same lock.
    cfg_ = cfg;
}

void LlmTranslator::update_glossary(const Json& glossary) {
    {
        std::lock_guard lock(settings_mutex_);
        settings_.glossary = glossary.is_object() ? glossary : Json::object();
    }
    // The glossary is part of the fixed prompt prefix, so the kept context is rebuilt in the
    // background.
    warm_prefix_later();
}

void LlmTranslator::update_languages(const std::string& source_lang, const std::string& target_lang) {
    {
        std::lock_guard lock(settings_mutex_);
        settings_.source_lang = source_lang;
        settings_.target_lang = target_lang;
    }
    // translate_blocks still passes its own snapshot's pair to every cache call, so a batch in
    // flight reads and writes under the languages it started with.
    cache_.update_languages(source_lang, target_lang);
    warm_prefix_later();
}

std::optional<std::string> LlmTranslator::get_cache(const std::string& source_text) {
    return cache_.get_cache(source_text);
}

std::map<std::int64_t, double> LlmTranslator::recovery_confidences() const {
    std::lock_guard lock(confidences_mutex_);
    return recovery_confidences_;
}

double LlmTranslator::confidence_of(std::int64_t id) const {
    std::lock_guard lock(confidences_mutex_);
    const auto it = recovery_confidences_.find(id);
    // An id with no recorded recovery reads as 1.0, which is at or above both thresholds.
    return it == recovery_confidences_.end() ? 1.0 : it->second;
}

// ---------------------------------------------------------------- batch translation

std::string LlmTranslator::post_process_glossary(const std::string& text) const {
    // Works on a snapshot of the glossary, so a concurrent update_glossary does not change it
    // mid-loop.
    const Json glossary = settings().glossary;
    std::string out = text;
    for (const auto& [term, replacement] : glossary.items()) {
        if (term.empty() || !replacement.is_string()) continue;
        const std::string to = replacement.get<std::string>();
        // Occurrences are replaced left to right and the search resumes after the inserted text,
        // so a replacement that contains its own term is not expanded again ("a"→"aa" on "ab"
        // gives "aab"); terms apply in the glossary's iteration order, so a later term can rewrite
        // an earlier replacement.
        for (std::size_t pos = 0; (pos = out.find(term, pos)) != std::string::npos; pos += to.size())
            out.replace(pos, term.size(), to);
    }
    return out;
}

BatchResult LlmTranslator::translate_blocks(const std::vector<TranslationBlock>& blocks, bool force_retranslate,
                                            const PartialTranslation& on_partial) {
    // One settings snapshot serves the whole batch, so languages and glossary stay the same across
    // its chunks.
    const TranslatorSettings s = settings();
    const Config* cfg = nullptr;
    {
        std::lock_guard lock(settings_mutex_);
        cfg = cfg_;
    }
    BatchResult result;
    std::vector<TranslationBlock> uncached;
    // Skipped blocks get SKIP_SENTINEL and cached non-empty texts are reused unless
    // force_retranslate is set; an empty cached text counts as a miss.
    for (const TranslationBlock& b : last_block_per_id(blocks)) {
        if (!force_retranslate && should_skip_translation(b.source_text, cfg)) {
            result[b.block_id] = std::string(SKIP_SENTINEL);
            continue;
        }
        const std::optional<std::string> cached = cache_.get_cache(b.source_text, {s.source_lang, s.target_lang});
        if (!force_retranslate && cached && !cached->empty()) {
            result[b.block_id] = *cached;
            continue;
        }
        uncached.push_back(b);
    }
    if (uncached.empty()) return result;

    const std::string instructions = build_instructions(s.source_lang, s.target_lang, s.system_prompt);
    const std::vector<ChunkBlock> all = chunk_blocks(uncached);
    std::vector<std::vector<ChunkBlock>> chunks;
    // Exactly 8 blocks still go as one chunk; splitting starts at 9.
    if (s.use_chunking && all.size() > CHUNK_SIZE) {
        for (std::size_t i = 0; i < all.size(); i += CHUNK_SIZE)
            chunks.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(i),
                                all.begin() + static_cast<std::ptrdiff_t>(std::min(all.size(), i + CHUNK_SIZE)));
        translator_log().info("Chunking active: Splitting {} blocks into {} chunks.", all.size(), chunks.size());
    } else {
        chunks.push_back(all);
    }
    // Chunks run one after another, each writing its ids into the shared result.
    for (const auto& chunk : chunks) translate_chunk(chunk, instructions, s, result, on_partial);
    // Every input id, including earlier duplicates and blocks no chunk answered, ends with an
    // entry; try_emplace leaves existing texts alone and adds an empty one otherwise.
    for (const TranslationBlock& b : blocks) result.try_emplace(b.block_id, std::string());
    return result;
}

std::string engine_label(const TranslatorSettings& settings) {
    return settings.server.enabled ? "Server" : "Local GGUF";
}

void LlmTranslator::translate_chunk(const std::vector<ChunkBlock>& chunk, const std::string& instructions,
                                    const TranslatorSettings& s, BatchResult& result,
                                    const PartialTranslation& on_partial) {
    // Declared outside the try so the catch can pass the raw answer to the failure analysis when
    // the throw came after the exchange.
    std::optional<std::string> first_answer;
    try {
        std::vector<PromptBlock> payload_blocks;
        for (const ChunkBlock& b : chunk) payload_blocks.push_back({b.block_id, b.source_text});
        const std::vector<ChatTurn> request =
            batch_conversation(instructions, build_glossary_section(s.glossary), build_payload(payload_blocks));
        const int max_tokens = batch_max_tokens(chunk.size());
        std::vector<int> ids;
        for (const ChunkBlock& b : chunk) ids.push_back(b.block_id);
        // With constrain_answer the chunk's ids shape the answer through a grammar; otherwise the
        // answer is unconstrained.
        first_answer = exchange(request, max_tokens, partial_listener(chunk, s, on_partial),
                                s.constrain_answer ? &ids : nullptr);

        Extractions extracted = extract(*first_answer, chunk, s.target_lang);
        // The retry overwrites this with its own answer when it succeeds, so the failure analysis
        // sees the latest answer.
        std::string last_answer = *first_answer;
        std::optional<std::string> retry_error;
        // The retry runs when fewer ids were extracted than the chunk has blocks.
        if (extracted.size() < chunk.size())
            retry_error = retry_missing(chunk, request, max_tokens, s, last_answer, extracted);
        store_results(chunk, extracted, s, result);
        _analyze_and_log_failures(chunk, extracted, last_answer, retry_error);
    } catch (const std::exception& e) {
        log_exception(translator_log(), engine_label(s) + " Batch Translation Error");
        // Every block of the chunk gets empty text, including any that store_results had already
        // set if the throw came after it.
        for (const ChunkBlock& b : chunk) result[b.block_id] = "";
        // The analysis has its own try, so a failure there cannot escape translate_chunk and stop
        // the remaining chunks.
        try {
            _analyze_and_log_failures(chunk, {}, first_answer, std::string(e.what()));
        } catch (const std::exception&) {
            log_exception(translator_log(), "Failed to analyse translation failures");
        }
    }
}

std::optional<std::string> LlmTranslator::retry_missing(const std::vector<ChunkBlock>& chunk,
                                                        const std::vector<ChatTurn>& request, int max_tokens,
                                                        const TranslatorSettings& s, std::string& answer,
                                                        Extractions& extracted) {
    translator_log().warn("{}: Only {}/{} succeeded. Retrying 1 time with error prompt...", engine_label(s),
                          extracted.size(), chunk.size());
    try {
        // The retry conversation is built from the original request plus the failed answer; it
        // streams nothing and has no answer shape.
        answer = exchange(retry_conversation(request, answer, s.target_lang), max_tokens);
    } catch (const std::exception& e) {
        // The retry repeats the whole first exchange and may outgrow the context; what the
        // first answer gave stays, only the missing ids fail.
        log_exception(translator_log(), engine_label(s) + " retry failed; keeping the first answer's translations");
        return std::string(e.what());
    }
    translator_log().info("{} Retry Response: {}", engine_label(s), mask_text(answer, 150));
    // The retry only fills ids still missing; texts from the first answer win.
    for (const auto& [id, text] : extract(answer, chunk, s.target_lang))
        if (!extracted.contains(id)) extracted.set(id, text);
    // nullopt tells the caller the retry ran without throwing; the error text is returned
    // otherwise.
    return std::nullopt;
}

void LlmTranslator::store_results(const std::vector<ChunkBlock>& chunk, const Extractions& extracted,
                                  const TranslatorSettings& s, BatchResult& result) {
    std::vector<CachePair> to_cache;
    for (const auto& [id, text] : extracted) {
        // Ids that are not in the chunk, and empty texts, are neither returned nor cached.
        const ChunkBlock* block = find_block(chunk, id);
        if (!block || text.empty()) continue;
        // The glossary is applied before storing, so the cache holds post-processed text.
        const std::string final_text = post_process_glossary(text);
        result[block->block_id] = final_text;
        // The confidence comes from the shared map that extract filled for this id.
        const double confidence = confidence_of(id);
        if (confidence >= CACHE_FROM) {
            to_cache.emplace_back(block->source_text, final_text);
        } else {
            translator_log().info("Skipping DB cache write for block_id={} due to low recovery confidence ({} < 0.85)",
                                  id, format_confidence(confidence));
        }
    }
    // Under the pair the call was made in: the user may have switched languages meanwhile.
    if (!to_cache.empty()) cache_.save_cache_batch(to_cache, {s.source_lang, s.target_lang});
}

std::function<void(const std::string&)> LlmTranslator::partial_listener(const std::vector<ChunkBlock>& chunk,
                                                                       const TranslatorSettings& s,
                                                                       const PartialTranslation& on_partial) const {
    // Without a callback an empty function is returned, so nothing is streamed.
    if (!on_partial) return {};
    // The map is shared by every copy of the listener; since each call re-parses the whole growing
    // answer, only blocks whose text changed are reported again.
    auto told = std::make_shared<std::map<int, std::string>>();
    return [this, chunk, keys = target_keys(s.target_lang), on_partial, told](const std::string& answer) {
        for (const StreamedText& streamed : streamed_translations(answer, keys)) {
            if (!find_block(chunk, streamed.block_id)) continue;
            std::string text = post_process_glossary(streamed.text);
            std::string& last = (*told)[streamed.block_id];
            if (text == last) continue;
            last = text;
            on_partial(streamed.block_id, text);
        }
    };
}

std::string LlmTranslator::exchange(const std::vector<ChatTurn>& conversation, int max_tokens,
                                    std::function<void(const std::string&)> on_text,
                                    const std::vector<int>* shape_ids) {
    // Our own reference: dropping the instance meanwhile does not pull it from under us.
    const std::shared_ptr<CompletionModel> model = loaded_model();
    const ChatFormat format = model->chat_format();
    CompletionRequest request{lay_out(format, conversation), max_tokens, TEMPERATURE, format.stop, std::move(on_text)};
    request.turns = conversation;
    // With shape ids, the grammar and the shape function constrain the answer; the shape function
    // gives the text the answer must continue with next and whether it is already whole.
    if (shape_ids) {
        request.shape_ids = *shape_ids;
        request.grammar = answer_grammar(*shape_ids);
        request.shape = [ids = *shape_ids](const std::string& text) {
            const ShapeStep step = next_in_shape(text, ids);
            return ForcedText{step.forced, step.complete};
        };
    }
    std::string answer;
    {
        // lock_ serialises every completion, warming included, because the engine keeps one
        // context and is not thread-safe.
        std::lock_guard hold(lock_);
        answer = model->complete(request);
    }
    return trimmed(answer);
}

Extractions LlmTranslator::_parse_and_extract(const std::string& response, const std::vector<ChunkBlock>& chunk) {
    return extract(response, chunk, settings().target_lang);
}

Extractions LlmTranslator::extract(const std::string& response, const std::vector<ChunkBlock>& chunk,
                                   const std::string& target) {
    translator_log().debug("LLM Response Received: {}", mask_text(response, 150));
    const std::vector<std::string> keys = target_keys(target);
    Extractions extracted;
    std::map<std::int64_t, double> confidences;

    // The array stage runs first; a candidate array holding no usable translation is passed over.
    const ArrayRecovery array = parse_repaired_json_candidates(response, target, holds_a_translation(keys));
    if (array.accepted) {
        translator_log().info("JSON Parsing succeeded via json_recovery: {} (confidence={})", *array.recovery_mode,
                              format_confidence(array.confidence));
        for (const nlohmann::json& element : array.translated_array) {
            if (!element.is_object()) continue;
            std::int64_t id = 0;
            try {
                // An element without block_id yields null, which to_block_id rejects, so that
                // element is skipped.
                id = to_block_id(element.contains("block_id") ? element["block_id"] : nlohmann::json());
            } catch (const std::exception& e) {
                translator_log().error("Error extracting item from array: {}", e.what());
                continue;
            }
            // The first member present decides, even when its value is empty.
            const std::optional<std::string> text = element_translation(element, keys);
            if (!text || !is_usable_translation(*text)) continue;
            extracted.set(id, *text);
            // Every element taken from the accepted array gets that array's single confidence.
            confidences[id] = array.confidence;
        }
    }

    // The object-level fallback runs only while ids are still missing and never overrides an id
    // already extracted.
    if (extracted.size() < chunk.size()) {
        translator_log().info("Trying json_recovery object-level regex fallback...");
        for (const RecoveredObject& object : recover_translation_objects(response, target)) {
            if (extracted.contains(object.block_id) || !is_usable_translation(object.translated)) continue;
            extracted.set(object.block_id, object.translated);
            confidences[object.block_id] = object.confidence;
        }
    }

    // New confidences are merged into the shared map under its lock, overwriting values any
    // earlier chunk recorded for the same ids.
    std::lock_guard lock(confidences_mutex_);
    for (const auto& [id, confidence] : confidences) recovery_confidences_[id] = confidence;
    std::vector<std::int64_t> rejected;
    for (const auto& [id, text] : extracted) {
        const auto it = recovery_confidences_.find(id);
        // An extracted id with no confidence entry counts as 0.0 and is rejected.
        const double confidence = it == recovery_confidences_.end() ? 0.0 : it->second;
        if (confidence >= REJECT_BELOW) continue;
        translator_log().warn("Block ID {} rejected due to low confidence ({} < 0.70)", id, format_confidence(confidence));
        rejected.push_back(id);
    }
    // Rejected ids leave both the extractions and the map, so they count as missing for the retry
    // and the failure analysis.
    for (std::int64_t id : rejected) {
        extracted.erase(id);
        recovery_confidences_.erase(id);
    }
    return extracted;
}

// ---------------------------------------------------------------- local model

void LlmTranslator::warm_prefix() {
    // Does nothing when no model is loaded yet or the engine keeps no prefix; it never triggers a
    // load.
    const std::shared_ptr<CompletionModel> model = llm();
    if (!model || !model->keeps_prefix()) return;
    const TranslatorSettings s = settings();
    // Built from the same instructions and glossary section as a batch prompt, so the next batch
    // reuses this computed prefix.
    const std::string prefix =
        request_prefix(model->chat_format(), build_instructions(s.source_lang, s.target_lang, s.system_prompt),
                       build_glossary_section(s.glossary));
    try {
        std::lock_guard hold(lock_);
        // A zero token limit only evaluates the prefix into the kept context; failures are logged
        // and not rethrown.
        model->complete({prefix, 0, TEMPERATURE, {}});
    } catch (const std::exception&) {
        log_exception(translator_log(), "Preparing the request prefix failed");
    }
}

// At most one warming task runs; a request during a run sets warm_again_, so several requests
// collapse into one more pass using the newest settings.
void LlmTranslator::warm_prefix_later() {
    std::lock_guard lock(warming_mutex_);
    if (warming_running_) {
        warm_again_ = true;
        return;
    }
    warming_running_ = true;
    warming_ = std::async(std::launch::async, [this] {
                   for (;;) {
                       warm_prefix();
                       std::lock_guard again(warming_mutex_);
                       // The flag is read and cleared under the mutex, so a request that arrives
                       // after this check finds no task running and starts a new one.
                       if (!std::exchange(warm_again_, false)) {
                           warming_running_ = false;
                           return;
                       }
                   }
               }).share();
}

void LlmTranslator::wait_until_prefix_warm() {
    // Loops because one task may finish and another start before this wakes; it returns only when
    // no task is running.
    for (;;) {
        std::shared_future<void> warming;
        {
            std::lock_guard lock(warming_mutex_);
            if (!warming_running_) return;
            warming = warming_;
        }
        warming.wait();
    }
}

bool LlmTranslator::init_local_gguf(const LoadProgress& progress) {
    // Load failures surface as exceptions, so the result is always true.
    loaded_model(progress);
    return true;
}

std::shared_ptr<CompletionModel> LlmTranslator::loaded_model(const LoadProgress& progress) {
    // Fast path without load_mutex_ once a model exists.
    if (auto model = llm()) return model;
    // Only one load runs at a time; a waiter rechecks llm_ once it gets the lock and returns what
    // the earlier load set.
    std::lock_guard one_load(load_mutex_);
    for (;;) {
        std::uint64_t generation = 0;
        ModelLoader loader;
        {
            std::lock_guard lock(llm_mutex_);
            if (llm_) return llm_;  // loaded by the requester we waited for
            // set_llm bumps the generation, so comparing it after the load shows whether the
            // settings changed meanwhile.
            generation = llm_generation_;
            loader = loader_;
        }
        const TranslatorSettings s = settings();  // read after the generation: a later change is seen
        std::shared_ptr<CompletionModel> model;
        std::exception_ptr failure;
        try {
            if (s.server.enabled) {
                std::string key;
                {
                    std::lock_guard lock(llm_mutex_);
                    key = server_api_key_;
                }
                model = std::make_shared<ServerEngine>(s.server, std::move(key));
                translator_log().info("Model server engine: {} (model: {})", s.server.base_url,
                                      s.server.model.empty() ? "the server's own" : s.server.model);
            } else {
                model = load_local_gguf(loader, {s.model_path, s.n_ctx, s.n_gpu_layers, true, s.n_threads, progress});
            }
        } catch (...) {
            log_exception(translator_log(), "Failed to load local GGUF translator");
            failure = std::current_exception();
        }
        std::lock_guard lock(llm_mutex_);
        // A set_llm during the load discards this result and loads again with the newer settings.
        if (llm_generation_ != generation) {
            translator_log().info("Model settings changed during the load; loading with the new settings.");
            continue;
        }
        // After a failed load llm_ stays as it was, and a later call tries again.
        if (failure) std::rethrow_exception(failure);
        llm_ = std::move(model);
        return llm_;
    }
}

std::shared_ptr<CompletionModel> LlmTranslator::llm() const {
    std::lock_guard lock(llm_mutex_);
    return llm_;
}

void LlmTranslator::set_llm(std::shared_ptr<CompletionModel> model) {
    std::lock_guard lock(llm_mutex_);
    llm_ = std::move(model);
    // Bumping the generation makes any load in progress discard its result; passing nullptr makes
    // the next use load again.
    ++llm_generation_;
}

void LlmTranslator::set_server_api_key(std::string key) {
    // The key is registered with add_secret before it is stored.
    add_secret(key);
    std::lock_guard lock(llm_mutex_);
    server_api_key_ = std::move(key);
}

std::string LlmTranslator::server_api_key() const {
    std::lock_guard lock(llm_mutex_);
    return server_api_key_;
}

void LlmTranslator::cancel() {
    // Reaches only a model already loaded; a load in progress is not interrupted.
    if (const std::shared_ptr<CompletionModel> model = llm()) model->cancel();
}

void LlmTranslator::set_model_loader(ModelLoader loader) {
    std::lock_guard lock(llm_mutex_);
    // The loader is read at the start of each load, so it takes effect on the next one.
    loader_ = std::move(loader);
}

// ---------------------------------------------------------------- failure analysis

Json LlmTranslator::failure_config() const {
    // These settings are passed along with each failure written by log_translation_failure.
    const TranslatorSettings s = settings();
    return Json{{"enable_failure_logging", s.enable_failure_logging}, {"engine_mode", s.engine_mode},
                {"source_lang", s.source_lang},   {"target_lang", s.target_lang},
                {"model_path", s.model_path},     {"n_gpu_layers", s.n_gpu_layers}};
}

void LlmTranslator::_log_failure_if_enabled(std::int64_t block_id, const std::string& source_text,
                                            const std::string& reason, const FailureDetails& details) {
    // Source and response are masked before logging; the failure record is written only when
    // failure logging is enabled.
    translator_log().warn("[Failure] block_id={} | reason={} | src='{}' | exception={} | response='{}'", block_id, reason,
                          mask_text(source_text), details.error.value_or("None"),
                          details.raw_response ? mask_text(*details.raw_response) : std::string("None"));
    if (settings().enable_failure_logging) log_translation_failure(failure_config(), block_id, source_text, reason, details);
}

void LlmTranslator::_analyze_and_log_failures(const std::vector<ChunkBlock>& chunk, const Extractions& extracted,
                                              const std::optional<std::string>& raw_response,
                                              const std::optional<std::string>& error) {
    const TranslatorSettings s = settings();
    // With failure logging off, nothing is analysed or logged, not even the warnings.
    if (!s.enable_failure_logging) return;
    FailureDetails counts;
    counts.requested_count = static_cast<int>(chunk.size());
    counts.parsed_count = static_cast<int>(extracted.size());
    // missing_ids is engaged even when no ids are missing.
    counts.missing_ids.emplace();
    for (const ChunkBlock& b : chunk)
        if (!extracted.contains(b.block_id)) counts.missing_ids->push_back(b.block_id);

    for (const ChunkBlock& b : chunk) {
        // Blocks that got a non-empty text are not failures.
        if (const std::string* text = extracted.find(b.block_id); text && !text->empty()) continue;
        FailureDetails d = counts;
        d.match_key = b.match_key;
        std::string reason = "LLM_EXCEPTION";
        // A thrown error gives LLM_EXCEPTION with the error and answer; no or empty answer gives
        // LLM_EXCEPTION with an empty-response note; otherwise the answer is classified for this
        // block.
        if (error && !error->empty()) {
            d.raw_response = raw_response;
            d.error = error;
        } else if (!raw_response || raw_response->empty()) {
            d.error = "Empty response from LLM";
        } else {
            FailureClass c = classify_block_failure(*raw_response, b.block_id, b.source_text, s.target_lang);
            reason = c.reason;
            d.parsed_translation = std::move(c.parsed_translation);
            d.raw_response = raw_response;
        }
        _log_failure_if_enabled(b.block_id, b.source_text, reason, d);
    }
}

}  // namespace qvo
