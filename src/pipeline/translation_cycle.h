#pragma once
// One translation cycle: capture, recognise, group, decide what is already known, draw it
// at once and ask the model for the rest on a second worker thread.
//
// Threads: run_single_translation_cycle runs on a worker thread; the model call on another;
// everything that touches the overlay's window is posted to the GUI thread. Only one cycle
// runs at a time; its mark stays set until the cycle's asynchronous tail has finished.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "overlay/model/clock.h"
#include "overlay/model/overlay_model.h"
#include "records/gui_poster.h"
#include "records/records.h"
#include "pipeline/cycle_steps.h"
#include "records/stages.h"

namespace qvo {

class Config;

struct CycleStages {
    WindowLocator& locator;
    ScreenCapturer& capturer;
    OcrStage& ocr;
    GroupingStage& grouping;
    CacheLookup& cache;
    BlockTranslator& translator;
    FailureLog& failure_log;
    OverlayStage& overlay;
    GuiPoster& gui;
};

class TranslationCycle {
public:
    TranslationCycle(Config& config, OverlayModel& overlay_model, CycleStages stages,
                     const Clock& clock = system_clock());
    // Waits for model-call threads still running; posted tasks must not run afterwards.
    ~TranslationCycle();

    TranslationCycle(const TranslationCycle&) = delete;
    TranslationCycle& operator=(const TranslationCycle&) = delete;

    void run_single_translation_cycle(bool force_retranslate = false);
    bool translation_in_progress() const { return in_progress_.load(); }

    // Run state shared with run control and window tracking.
    void set_target_window_title(std::string title);
    std::string target_window_title() const;
    // Hiding also withdraws the showing that cycles begun before it have posted or will post.
    void set_overlay_visible(bool visible);
    bool overlay_visible() const { return overlay_visible_.load(); }
    // Where the user's manual merge groups come from. Called on the cycle's thread once per
    // grouping; it must hand back one consistent copy (the editor changes the groups at any time).
    using MergeSource = std::function<MergeGroups()>;
    void set_merge_source(MergeSource source);
    std::optional<CaptureRect> last_bbox() const;
    void set_last_bbox(std::optional<CaptureRect> rect);
    // Replaced as a whole, never changed in place, so a reader's copy stays valid.
    cv::Mat prev_gray_img() const;
    void set_prev_gray_img(cv::Mat grey);
    // Stores `grey` and returns the picture it replaces.
    cv::Mat exchange_prev_gray_img(cv::Mat grey);
    int block_id_counter() const;
    // A new run: the first frame is never skipped as unchanged and ids start at 1 again.
    void reset_for_start();
    // The next frame goes through recognition even if it looks like the last one (the user
    // hid the overlay and asks for a translation again).
    void forget_previous_frame();
    // Translation stopped: a model call still waiting on a server ends now instead of
    // holding its worker until the answer or the timeout. `cancel` is what ends it (the
    // translator's cancel), set once by the application.
    void set_model_call_canceller(std::function<void()> cancel) { cancel_model_call_ = std::move(cancel); }
    void cancel_model_call() {
        if (cancel_model_call_) cancel_model_call_();
    }

private:
    struct Run;

    // Returns true when the cycle's tail took over the in-progress mark.
    bool run_cycle(const std::shared_ptr<Run>& run);
    bool is_unchanged(const Run& run, const cv::Mat& frame);
    std::vector<OcrItem> recognise(const Run& run, const cv::Mat& frame);
    std::vector<TranslationBlock> group(const Run& run, const std::vector<OcrItem>& items, int width, int height);
    void assign_identities(Run& run);
    void store_tracking_points(Run& run, const cv::Mat& frame);
    void decide_blocks(Run& run, const std::vector<ActiveItem>& items);
    // Whether what a run found may still be drawn: the overlay exists and the target is the
    // one the run began with (`target_changes` as it began).
    bool draws_for(int target_changes) const;
    void post_if_overlay(const Run& run, std::function<void()> task);
    void start_model_call(const std::shared_ptr<Run>& run);
    void run_async_translation(const std::shared_ptr<Run>& run);
    void on_translation_done(const std::shared_ptr<Run>& run, const TranslationMap& results);
    // A block's text while the model writes it, into its box if that still waits for it.
    void show_partial(const std::shared_ptr<Run>& run, int block_id, const std::string& text);
    void apply_result(ActiveItem& item, const TranslationMap& results, double now) const;
    void log_answer(const ActiveItem& item, const std::string& source, const ResolvedAnswer& answer) const;
    void log_failure(const ActiveItem& item, const std::string& source, const std::string& cached) const;
    void on_cached_draw_done(const std::shared_ptr<Run>& run);
    void refresh_last_seen();
    void finish();

    Config& config_;
    OverlayModel& model_;
    CycleStages stages_;
    std::function<void()> cancel_model_call_;
    const Clock& clock_;

    std::atomic<bool> in_progress_{false};
    std::atomic<bool> overlay_visible_{true};
    std::atomic<int> overlay_hidings_{0};
    int target_changes_ = 0;  // guarded by state_mutex_

    mutable std::mutex state_mutex_;
    std::string target_window_title_;
    MergeSource merge_source_;
    std::optional<CaptureRect> last_bbox_;
    cv::Mat prev_raw_img_;
    cv::Mat prev_gray_img_;
    int block_id_counter_ = 1;

    std::mutex workers_mutex_;
    std::condition_variable workers_done_;
    int workers_ = 0;
};

}  // namespace qvo
