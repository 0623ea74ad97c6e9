/*
 * Runs one cycle of capture, recognition, grouping, decision and translation, and carries its
 * drawing onto the GUI thread. run_single_translation_cycle marks a cycle as in progress and runs
 * the synchronous part. When that part posts a GUI task or starts a worker thread, the tail clears
 * the mark through finish; otherwise the caller clears it. state_mutex_ guards the target title,
 * the previous pictures, the last rectangle, the id counter and the merge source. target_changes_
 * lets queued GUI work notice a window change and draw nothing.
 */
#include "pipeline/translation_cycle.h"

#include <map>
#include <set>
#include <utility>

#include <opencv2/imgproc.hpp>

#include "core/config.h"
#include "core/unicode_text.h"
#include "log/crash_hooks.h"
#include "log/log_utils.h"
#include "pipeline/cycle_steps.h"
#include "pipeline/screen_static.h"
#include "pipeline/tracking_points.h"
#include "records/zones.h"
#include "translation/text_utils.h"

namespace qvo {

// Everything one cycle carries from its synchronous part into its asynchronous tail.
struct TranslationCycle::Run {
    // Skips the static test and is passed on to block decisions and the translator.
    bool force = false;
    // Compared later, so a hide during the cycle keeps the overlay hidden.
    int overlay_hidings = 0;  // as the cycle began
    // Checked by draws_for: a different current count means the window changed, and the result is
    // dropped.
    int target_changes = 0;   // as the cycle began
    double started = 0.0;  // monotonic
    // Stage durations in seconds for the performance log; t_cache covers identities, tracking
    // points and decisions.
    double t_capture = 0.0, t_ocr = 0.0, t_group = 0.0, t_cache = 0.0, t_llm = 0.0;
    // Read once, so the static test, recognition and the filter agree on one set of zones.
    std::vector<Zone> include_zones, exclude_zones;
    std::vector<TranslationBlock> blocks;
    // Keyed by block id and text hash, so a translation applies only to the text it was made for.
    TranslationMap translations;
    // Blocks that no skip, cache or current text covered; these are sent to the model.
    std::vector<TranslationBlock> to_translate;
};

namespace {

// Booleans appear in block log lines as True or False.
const char* py_bool(bool value) { return value ? "True" : "False"; }

// Only meaningful inside a catch handler.
std::string current_error() { return exception_text(std::current_exception()); }

// Texts may carry personal data: every one is masked on its way into a log line.
template <typename T>
const T& for_log(const T& value) {
    // Arguments that are not strings pass through unchanged. A std::string argument picks the
    // non-template overload, which masks it.
    return value;
}
std::string for_log(const std::string& text) { return mask_text(text); }

// Block decisions go to the verbose block log only while the user has it switched on; the
// masking is skipped with it, since it runs for every block of every cycle.
template <typename... Args>
void block_log(const Config& config, spdlog::level::level_enum level, fmt::format_string<Args...> format,
               const Args&... args) {
    // The switch is read on every call, so turning it on or off takes effect at once.
    if (!config.get_bool("enable_verbose_block_logging", false)) return;
    // The format was checked against these argument types at compile time.
    verbose_blocks_log().log(level, fmt::runtime(fmt::string_view(format)), for_log(args)...);
}

// Returns the first item with that id, or nullptr.
const ActiveItem* find_item(const std::vector<ActiveItem>& items, int block_id) {
    for (const ActiveItem& item : items)
        if (item.block_id == block_id) return &item;
    return nullptr;
}

}  // namespace

TranslationCycle::TranslationCycle(Config& config, OverlayModel& overlay_model, CycleStages stages, const Clock& clock)
    : config_(config), model_(overlay_model), stages_(stages), clock_(clock) {}

// Blocks until every detached worker has run its done hook, since workers use this object.
TranslationCycle::~TranslationCycle() {
    std::unique_lock lock(workers_mutex_);
    workers_done_.wait(lock, [this] { return workers_ == 0; });
}

// Another window: nothing a cycle of the old one found is drawn any more, and the next
// cycle compares and tracks nothing against the old window's pictures.
void TranslationCycle::set_target_window_title(std::string title) {
    std::lock_guard lock(state_mutex_);
    // The same title changes nothing, so queued work for it stays valid.
    if (title == target_window_title_) return;
    target_window_title_ = std::move(title);
    // Queued GUI tasks that hold the old count now draw nothing.
    ++target_changes_;
    prev_raw_img_.release();
    prev_gray_img_.release();
    last_bbox_.reset();
}

std::string TranslationCycle::target_window_title() const {
    std::lock_guard lock(state_mutex_);
    return target_window_title_;
}

void TranslationCycle::set_overlay_visible(bool visible) {
    // Only hides are counted. A show task compares the count taken when its cycle began and skips
    // showing after any hide.
    if (!visible) ++overlay_hidings_;
    overlay_visible_.store(visible);
}

void TranslationCycle::set_merge_source(MergeSource source) {
    std::lock_guard lock(state_mutex_);
    merge_source_ = std::move(source);
}

std::optional<CaptureRect> TranslationCycle::last_bbox() const {
    std::lock_guard lock(state_mutex_);
    return last_bbox_;
}

void TranslationCycle::set_last_bbox(std::optional<CaptureRect> rect) {
    std::lock_guard lock(state_mutex_);
    last_bbox_ = rect;
}

cv::Mat TranslationCycle::prev_gray_img() const {
    std::lock_guard lock(state_mutex_);
    return prev_gray_img_;
}

void TranslationCycle::set_prev_gray_img(cv::Mat grey) {
    std::lock_guard lock(state_mutex_);
    prev_gray_img_ = std::move(grey);
}

// Swaps under one lock, so no caller sees the slot between the read and the write.
cv::Mat TranslationCycle::exchange_prev_gray_img(cv::Mat grey) {
    std::lock_guard lock(state_mutex_);
    return std::exchange(prev_gray_img_, std::move(grey));
}

int TranslationCycle::block_id_counter() const {
    std::lock_guard lock(state_mutex_);
    return block_id_counter_;
}

// Ids restart at 1, and with no previous frame the first cycle cannot be judged static.
void TranslationCycle::reset_for_start() {
    std::lock_guard lock(state_mutex_);
    prev_raw_img_.release();
    block_id_counter_ = 1;
}

// The next cycle has nothing to compare against and is processed in full.
void TranslationCycle::forget_previous_frame() {
    std::lock_guard lock(state_mutex_);
    prev_raw_img_.release();
}

// Stamps every active item with the current time.
void TranslationCycle::refresh_last_seen() {
    const double now = clock_.now();
    model_.update_items([now](std::vector<ActiveItem>& items) {
        for (ActiveItem& item : items) item.last_seen = now;
    });
}

// Clears the in-progress mark so the next call can start a cycle.
void TranslationCycle::finish() { in_progress_.store(false); }

void TranslationCycle::run_single_translation_cycle(bool force_retranslate) {
    // exchange returns the old value: true means a cycle is still running, so this call only
    // refreshes.
    if (in_progress_.exchange(true)) {
        // A slow model call must not let what is drawn expire meanwhile.
        refresh_last_seen();
        return;
    }
    auto run = std::make_shared<Run>();
    run->force = force_retranslate;
    run->overlay_hidings = overlay_hidings_.load();
    // Becomes true once run_cycle has handed finish to a posted task or a worker. When it stays
    // false, or on an exception, the mark is cleared here.
    bool tail_owns_mark = false;
    try {
        tail_owns_mark = run_cycle(run);
    } catch (...) {
        app_log().error("Exception in run_single_translation_cycle: {}", current_error());
    }
    if (!tail_owns_mark) finish();
}

// Returns true only when a GUI task or a worker thread will call finish.
bool TranslationCycle::run_cycle(const std::shared_ptr<Run>& run) {
    run->started = clock_.monotonic();
    std::optional<CaptureRect> rect;
    std::string title;
    {
        std::lock_guard lock(state_mutex_);
        // The title and the change count are read under one lock, so the snapshot belongs to this
        // title.
        title = target_window_title_;
        run->target_changes = target_changes_;
    }
    // An empty title leaves rect empty, and the capture is asked for no rectangle.
    if (!title.empty()) {
        // A minimised window has nothing to capture: its place shows other programs.
        const WindowLookup target = stages_.locator.get_window_rect_by_title(title);
        if (!target.found()) {
            app_log().warn("Target window with title containing '{}' not found.", title);
            return false;
        }
        rect = target.rect;
    }
    // Stored on every cycle that gets this far, even when it is empty.
    set_last_bbox(rect);

    double t0 = clock_.monotonic();
    const std::optional<Frame> captured = stages_.capturer.capture_screen(rect);
    run->t_capture = clock_.monotonic() - t0;
    // Without a frame the cycle ends with nothing drawn or changed.
    if (!captured || captured->empty()) return false;
    const cv::Mat& frame = *captured;
    run->include_zones = read_zones(config_, "include_zones");
    run->exclude_zones = read_zones(config_, "exclude_zones");
    // A static frame ends the cycle here; is_unchanged has already refreshed the items.
    if (is_unchanged(*run, frame)) return false;

    t0 = clock_.monotonic();
    const std::vector<OcrItem> items = recognise(*run, frame);
    run->t_ocr = clock_.monotonic() - t0;

    t0 = clock_.monotonic();
    run->blocks = group(*run, items, frame.cols, frame.rows);
    run->t_group = clock_.monotonic() - t0;

    t0 = clock_.monotonic();
    // Matching may drop blocks, so emptiness is checked again afterwards.
    if (!run->blocks.empty()) assign_identities(*run);
    if (run->blocks.empty()) {
        // Nothing recognised: what is drawn starts to expire.
        post_if_overlay(*run, [this] { stages_.overlay.render_translations({}, {}); });
        return false;
    }
    // Also saves this frame's grey picture as the tracking reference, so the new points and the
    // reference come from the same frame.
    store_tracking_points(*run, frame);
    // active_items is one snapshot used for all blocks.
    decide_blocks(*run, model_.active_items());
    run->t_cache = clock_.monotonic() - t0;

    // Showing is posted only if the overlay is visible at this point, and hides are checked again
    // when the task runs.
    if (overlay_visible()) {
        post_if_overlay(*run, [this, rect, hidings = run->overlay_hidings] {
            // A stop or hide that came while the cycle ran wins: the overlay stays hidden.
            if (overlay_hidings_.load() == hidings) stages_.overlay.show_window(rect);
        });
    }
    // Every block is covered without the model, so the GUI task draws them all and calls finish.
    if (run->to_translate.empty()) {
        stages_.gui.post([this, run] { on_cached_draw_done(run); });
        return true;
    }
    // Posted before the model thread starts, so the first drawing always precedes the results.
    post_if_overlay(*run, [this, run] { stages_.overlay.render_translations(run->blocks, run->translations); });
    start_model_call(run);
    return true;
}

// Returns false when the target changed since the given count, or when the overlay window does not
// exist.
bool TranslationCycle::draws_for(int target_changes) const {
    {
        std::lock_guard lock(state_mutex_);
        if (target_changes != target_changes_) return false;
    }
    return stages_.overlay.window_exists();
}

// The task runs later on the GUI thread, maybe after the run is gone: it keeps the count.
void TranslationCycle::post_if_overlay(const Run& run, std::function<void()> task) {
    // The count is copied into the task because the run may be gone by the time the task runs.
    stages_.gui.post([this, changes = run.target_changes, task = std::move(task)] {
        if (draws_for(changes)) task();
    });
}

// Returns true when the frame can be skipped. A forced run, the config switch turned off, or no
// previous frame all mean a full cycle.
bool TranslationCycle::is_unchanged(const Run& run, const cv::Mat& frame) {
    cv::Mat previous;
    {
        std::lock_guard lock(state_mutex_);
        // cv::Mat assignment shares the pixels, so only a header is copied under the lock and the
        // comparison runs outside it.
        previous = prev_raw_img_;
    }
    if (!run.force && config_.get_bool("use_static_screen_detection", true) && !previous.empty() &&
        is_screen_static(previous, frame, run.include_zones)) {
        refresh_last_seen();
        return true;
    }
    // Only processed frames become the reference, so slow changes add up until noticed.
    std::lock_guard lock(state_mutex_);
    prev_raw_img_ = frame;
    return false;
}

std::vector<OcrItem> TranslationCycle::recognise(const Run& run, const cv::Mat& frame) {
    return recognise_frame(stages_.ocr, config_, frame, run.include_zones);
}

std::vector<TranslationBlock> TranslationCycle::group(const Run& run, const std::vector<OcrItem>& items, int width,
                                                      int height) {
    MergeSource source;
    {
        std::lock_guard lock(state_mutex_);
        // Copied under the lock and called outside it; an empty source means no merges.
        source = merge_source_;
    }
    const MergeGroups merges = source ? source() : MergeGroups{};
    return group_frame(stages_.grouping, config_, items, width, height, merges, run.include_zones, run.exclude_zones);
}

void TranslationCycle::assign_identities(Run& run) {
    // The counter is read, the blocks matched, and the returned next id written back as the
    // counter.
    const int counter = block_id_counter();
    auto [kept, next_id] = model_.match_and_assign_ids(std::move(run.blocks), counter);
    run.blocks = std::move(kept);
    std::lock_guard lock(state_mutex_);
    block_id_counter_ = next_id;
}

void TranslationCycle::store_tracking_points(Run& run, const cv::Mat& frame) {
    cv::Mat grey;
    // Expects a three-channel BGR frame; any other layout makes cvtColor throw, and the caller
    // logs that.
    cv::cvtColor(frame, grey, cv::COLOR_BGR2GRAY);
    for (TranslationBlock& block : run.blocks) block.tracking_points = find_tracking_points(grey, block.bbox);
    set_prev_gray_img(std::move(grey));
}

// Each block ends up either in translations, from a skip, the cache or the current item, or in
// to_translate for the model.
void TranslationCycle::decide_blocks(Run& run, const std::vector<ActiveItem>& items) {
    for (const TranslationBlock& block : run.blocks) {
        const TranslationKey key{block.block_id, block.text_hash};
        const ActiveItem* item = find_item(items, block.block_id);
        const BlockDecision decision = decide_block(block, config_, stages_.cache, item, run.force);
        switch (decision.source) {
        case BlockSource::skipped:
            run.translations[key] = decision.text;
            block_log(config_, spdlog::level::info,
                      "[TranslationCycle] BlockID: {} | Source: '{}' | Skip Translation (Pre-filtered) | ReqLLM: False",
                      block.block_id, block.source_text);
            continue;
        case BlockSource::cache:
            run.translations[key] = decision.text;
            block_log(config_, spdlog::level::info,
                      "[TranslationCycle] BlockID: {} | Source: '{}' | Norm: '{}' | MatchKey: '{}' | CacheHit: True | "
                      "CaseA: False | SimCorrection: False | SimCount: 0 | ReqLLM: False",
                      block.block_id, block.source_text, block.normalized_text, block.match_key);
            continue;
        case BlockSource::current: {
            run.translations[key] = decision.text;
            const bool case_a = item && item->key() == block.match_key;
            const bool sim_correction = block.is_similar_correction_match.value_or(false);
            block_log(config_, spdlog::level::info,
                      "[TranslationCycle] BlockID: {} | Source: '{}' | Norm: '{}' | MatchKey: '{}' | CacheHit: True "
                      "(Bypassed) | CaseA: {} | SimCorrection: {} | SimCount: {} | ReqLLM: False",
                      block.block_id, block.source_text, block.normalized_text, block.match_key, py_bool(case_a),
                      py_bool(sim_correction), item ? item->sim_match_count : 0);
            continue;
        }
        // The model case leaves the switch and falls through to the queue below; every other case
        // continues the loop.
        case BlockSource::model:
            break;
        }
        run.to_translate.push_back(block);
        block_log(config_, spdlog::level::info,
                  "[TranslationCycle] BlockID: {} | Source: '{}' | Norm: '{}' | MatchKey: '{}' | CacheHit: False | "
                  "CaseA: False | SimCorrection: False | SimCount: {} | ReqLLM: True",
                  block.block_id, block.source_text, block.normalized_text, block.match_key,
                  item ? item->sim_match_count : 0);
    }
}

// The count rises before the thread starts, so the destructor waits for it. If creating the thread
// throws, the count is lowered and the exception reaches run_single_translation_cycle, which
// clears the mark.
void TranslationCycle::start_model_call(const std::shared_ptr<Run>& run) {
    {
        std::lock_guard lock(workers_mutex_);
        ++workers_;
    }
    const auto worker_done = [this] {
        std::lock_guard lock(workers_mutex_);
        --workers_;
        workers_done_.notify_all();
    };
    try {
        // Detached: the worker count and the destructor's wait take the place of a join.
        named_thread("TranslationWorker", [this, run, worker_done] {
            run_async_translation(run);
            worker_done();
        }).detach();
    } catch (...) {
        worker_done();
        throw;
    }
}

// Runs on the worker thread. Partial texts and the final map are posted to the GUI thread; on
// failure the mark is cleared here and nothing is drawn.
void TranslationCycle::run_async_translation(const std::shared_ptr<Run>& run) {
    try {
        const double t0 = clock_.monotonic();
        const PartialTranslation on_partial = [this, run](int block_id, const std::string& text) {
            stages_.gui.post([this, run, block_id, text] { show_partial(run, block_id, text); });
        };
        const BatchResult result = stages_.translator.translate_blocks(run->to_translate, run->force, on_partial);
        run->t_llm = clock_.monotonic() - t0;
        // Two blocks may share an id; the item carries the later one's text (render applies
        // blocks in order), and the answer is for that text.
        std::map<int, std::string> hashes;
        // A later block with the same id overwrites the earlier hash.
        for (const TranslationBlock& block : run->to_translate) hashes[block.block_id] = block.text_hash;
        TranslationMap fresh;
        for (const auto& [block_id, text] : result) {
            const auto hash = hashes.find(block_id);
            // Answers for ids that were not requested are dropped.
            if (hash != hashes.end()) fresh[{block_id, hash->second}] = text;
        }
        stages_.gui.post([this, run, fresh = std::move(fresh)] { on_translation_done(run, fresh); });
    } catch (...) {
        app_log().error("Error in run_async_translation: {}", current_error());
        finish();
    }
}

void TranslationCycle::on_translation_done(const std::shared_ptr<Run>& run, const TranslationMap& results) {
    try {
        // Work for an old window changes nothing, but the mark is still cleared below.
        if (draws_for(run->target_changes)) {
            std::set<int> requested;
            for (const TranslationBlock& block : run->to_translate) requested.insert(block.block_id);
            const double now = clock_.now();
            // Only requested items are resolved; one missing from results goes through the
            // fallback chain in apply_result.
            model_.update_items([&](std::vector<ActiveItem>& items) {
                for (ActiveItem& item : items)
                    if (requested.contains(item.block_id)) apply_result(item, results, now);
            });
            const double t0 = clock_.monotonic();
            stages_.overlay.redraw_active_items();
            const double t_draw = clock_.monotonic() - t0;
            stages_.overlay.set_last_draw_time(t_draw);
            if (config_.get_bool("enable_performance_logging", false))
                performance_log().info(
                    "Capture: {:.3f}s | OCR: {:.3f}s | Grouping: {:.3f}s | Cache: {:.3f}s | LLM: {:.3f}s | Draw: "
                    "{:.3f}s | Total: {:.3f}s",
                    run->t_capture, run->t_ocr, run->t_group, run->t_cache, run->t_llm, t_draw,
                    clock_.monotonic() - run->started);
        }
    } catch (...) {
        app_log().error("Error in on_translation_done callback: {}", current_error());
    }
    // Reached on success, on failure and for a dropped result, so the mark is always cleared.
    finish();
}

void TranslationCycle::show_partial(const std::shared_ptr<Run>& run, int block_id, const std::string& text) {
    try {
        // Blank partial text is ignored.
        if (!draws_for(run->target_changes) || trimmed(text).empty()) return;
        std::string hash;  // of the text the answer is for; a box showing another text has moved on
        // The last block with the id sets the hash, following the same later-block rule as the
        // final map.
        for (const TranslationBlock& block : run->to_translate)
            if (block.block_id == block_id) hash = block.text_hash;
        bool changed = false;
        model_.update_items([&](std::vector<ActiveItem>& items) {
            for (ActiveItem& item : items) {
                // A shown translation (latched, or one being redone) stays until the answer is in.
                const bool waiting = item.translation_state == TranslationState::Absent ||
                                     item.translation_state == TranslationState::Translating;
                // Frozen items, items with another text and items with a settled translation are
                // left alone.
                if (item.block_id != block_id || item.text_hash != hash || item.frozen || !waiting) continue;
                item.translated_text = text;
                item.streaming = true;
                changed = true;
            }
        });
        if (changed) stages_.overlay.redraw_active_items();
    } catch (...) {
        app_log().error("Error showing a translation as it is written: {}", current_error());
    }
}

// The model's answer, else the cache, else the previous translation, else the failure text.
void TranslationCycle::apply_result(ActiveItem& item, const TranslationMap& results, double now) const {
    // With no answer, an empty value goes to resolve_answer together with the cache and the
    // previous translation.
    const auto found = results.find({item.block_id, item.text_hash});
    const std::string value = found == results.end() ? std::string() : found->second;
    const std::string& source = item.normalized_text.empty() ? item.source_text : item.normalized_text;
    const ResolvedAnswer answer = resolve_answer(value, source, stages_.cache, item.fallback_translated_text,
                                                 config_.get_string("ui_lang", "ko"));
    log_answer(item, source, answer);
    item.translated_text = answer.text;
    item.streaming = false;
    item.last_seen = now;
    // The item is marked ready, with no stale time or latch, whatever the answer's source.
    item.translation_state = TranslationState::Ready;
    item.stale_since.reset();
    item.latch_until.reset();
}

void TranslationCycle::log_answer(const ActiveItem& item, const std::string& source, const ResolvedAnswer& answer) const {
    const int id = item.block_id;
    // Skipped and model answers log one line. The rest log the cache lookup and then the cache,
    // previous or failure outcome.
    switch (answer.source) {
    case AnswerSource::skipped:
        block_log(config_, spdlog::level::info, "[TranslationCycle] 번역 건너뛰기 block_id={}: src='{}'", id, source);
        return;
    case AnswerSource::model:
        block_log(config_, spdlog::level::info, "[TranslationCycle] LLM 번역 성공 block_id={}: '{}'", id,
                  answer.text);
        return;
    default:
        break;
    }
    block_log(config_, spdlog::level::info, "DB cache lookup block_id={}: src='{}' -> result='{}'", id, source,
              answer.cached);
    if (answer.source == AnswerSource::cache) {
        block_log(config_, spdlog::level::info, "DB cache apply success block_id={}: '{}'", id, answer.text);
        return;
    }
    const std::string& fallback = item.fallback_translated_text;
    block_log(config_, spdlog::level::info, "DB cache miss, check fallback block_id={}: fallback='{}'", id,
              fallback);
    if (answer.source == AnswerSource::previous) {
        block_log(config_, spdlog::level::info, "Fallback restored block_id={}: '{}'", id, fallback);
        return;
    }
    block_log(config_, spdlog::level::warn, "Fallback restore failed block_id={}. Translation marked as failed.", id);
    log_failure(item, source, answer.cached);
}

void TranslationCycle::log_failure(const ActiveItem& item, const std::string& source, const std::string& cached) const {
    // Writes three records for one failure: first with the cached value, then with the in-memory
    // fallback instead, then with neither.
    if (!config_.get_bool("enable_failure_logging", false)) return;
    const int id = item.block_id;
    FailureDetails details;
    details.match_key = item.match_key;
    details.db_cached_val = cached;
    stages_.failure_log.log_translation_failure(config_, id, source, "DB_CACHE_MISS", details);
    details.db_cached_val.reset();
    details.memory_fallback = item.fallback_translated_text;
    stages_.failure_log.log_translation_failure(config_, id, source, "FALLBACK_EMPTY", details);
    details.memory_fallback.reset();
    stages_.failure_log.log_translation_failure(config_, id, source, "FINAL_FAILED", details);
}

void TranslationCycle::on_cached_draw_done(const std::shared_ptr<Run>& run) {
    try {
        if (draws_for(run->target_changes)) {
            stages_.overlay.render_translations(run->blocks, run->translations);
            // The draw time is the overlay's own last measurement rather than timed here, and the
            // LLM time is logged as zero.
            const double t_draw = stages_.overlay.last_draw_time();
            if (config_.get_bool("enable_performance_logging", false))
                performance_log().info(
                    "[Performance] Capture: {:.3f}s | OCR: {:.3f}s | Grouping: {:.3f}s | Cache: {:.3f}s | LLM: 0.000s | "
                    "Draw: {:.3f}s | Total: {:.3f}s",
                    run->t_capture, run->t_ocr, run->t_group, run->t_cache, t_draw, clock_.monotonic() - run->started);
        }
    } catch (...) {
        app_log().error("Error in on_cached_draw_done callback: {}", current_error());
    }
    // Always clears the mark, since this task owns it when no model call was made.
    finish();
}

}  // namespace qvo
