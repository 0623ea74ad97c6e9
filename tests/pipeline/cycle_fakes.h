/*
 * Scripted implementations of the stage interfaces the translation cycle calls, plus a poster that
 * queues GUI tasks for the test thread to run in order. A test fills the public fields (windows,
 * frame, OCR lines, cache entries, answers, partials) before a cycle, then reads the recorded
 * calls afterwards. QueuePoster and FakeTranslator guard their state with a mutex because the
 * cycle reaches them from another thread while the test thread drains the queue or waits. Setting
 * FakeTranslator::hold parks a model call so a test can look at the overlay mid-call and then
 * release it. FakeOverlay forwards each render into a shared OverlayModel, so assertions on active
 * items see what a window would draw.
 */
#pragma once
// Stand-ins for every stage the translation cycle calls, and a task queue the test drains
// as the GUI thread would.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "overlay/model/overlay_model.h"
#include "records/gui_poster.h"
#include "records/stages.h"

namespace qvo::test {

// Posted tasks wait in a FIFO deque and run only when the test calls run_until or run_pending, so
// the test thread plays the GUI loop's part.
class QueuePoster final : public GuiPoster {
public:
    // Locked because posts come from the cycle's other threads; notify_all wakes a run_until
    // parked in wait_for, so it need not sit out its 5 ms slice.
    void post(std::function<void()> task) override {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        posted_.notify_all();
    }
    // Runs posted tasks in order until `done` holds; false after 10 s without it.
    bool run_until(const std::function<bool()>& done) {
        // Taken once, so the 10 s limit spans the whole run rather than each wait.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // done() is called without mutex_ held, so a predicate that locks mutex_ itself, as
        // run_pending's does, cannot deadlock on the non-recursive mutex.
        while (!done()) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex_);
                // Short waits: the cycle may also finish on a worker without posting anything.
                posted_.wait_for(lock, std::chrono::milliseconds(5), [this] { return !tasks_.empty(); });
                // The deadline is checked only while the queue is empty, so a steady stream of
                // tasks keeps the loop running past it.
                if (tasks_.empty()) {
                    if (std::chrono::steady_clock::now() > deadline) return false;
                    continue;
                }
                // The task is moved out and the lock dropped before it runs, so a task that posts
                // another can take the lock.
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            task();
        }
        return true;
    }
    void run_pending() {
        // Emptiness is rechecked before each task, so tasks posted by running tasks are drained as
        // well; with nothing queued this returns at once.
        run_until([this] {
            std::lock_guard lock(mutex_);
            return tasks_.empty();
        });
    }

private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> tasks_;
};

struct FakeLocator final : WindowLocator {
    std::map<std::string, CaptureRect> windows;
    WindowLookup get_window_rect_by_title(const std::string& title) override {
        const auto found = windows.find(title);
        // An unknown title gives a value-initialised WindowLookup rather than State::found, which
        // is how a test reaches the missing-window path.
        if (found == windows.end()) return {};
        return {WindowLookup::State::found, found->second};
    }
};

struct FakeCapturer final : ScreenCapturer {
    // 240 wide, 120 high, three channels at grey level 40; tests overwrite it to change or empty
    // the captured picture.
    Frame frame = Frame(120, 240, CV_8UC3, cv::Scalar(40, 40, 40));
    std::optional<CaptureRect> last_rect;
    std::optional<Frame> capture_screen(const std::optional<CaptureRect>& rect) override {
        last_rect = rect;
        // A deep copy, so later setTo calls on frame do not alter a picture the cycle already
        // holds; an empty frame comes back as an empty Mat, not nullopt.
        return frame.clone();
    }
};

// Returns the same lines for every picture; records the size of each picture it was given.
struct FakeOcr final : OcrStage {
    std::vector<OcrItem> lines;
    // One frame size per call, so tests can count OCR calls and check crop sizes such as 120 x 60
    // for a quarter-frame zone.
    std::vector<cv::Size> calls;
    std::vector<OcrItem> extract_ocr_items(const Frame& frame, double) override {
        calls.push_back(frame.size());
        return lines;
    }
};

// One block per line.
struct FakeGrouping final : GroupingStage {
    // Ignores config and the other arguments; ids run upward from start_id in item order, so one
    // line starting at 1 gives block 1 and leaves 2 as the next id.
    std::vector<TranslationBlock> make_blocks(const std::vector<OcrItem>& items, int, const Config&, int start_id,
                                              int, const MergeGroups*) override {
        std::vector<TranslationBlock> blocks;
        for (const OcrItem& item : items) blocks.push_back(make_block(start_id++, {item}));
        return blocks;
    }
};

struct FakeCache final : CacheLookup {
    std::mutex mutex;
    std::map<std::string, std::string> entries;
    // Lookups are exact and case-sensitive on the source text; a miss gives nullopt.
    std::optional<std::string> get_cache(const std::string& source_text) override {
        std::lock_guard lock(mutex);
        const auto found = entries.find(source_text);
        if (found == entries.end()) return std::nullopt;
        return found->second;
    }
};

// Answers from `answers` by source text; can hold the call until released.
struct FakeTranslator final : BlockTranslator {
    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::string, std::string> answers;
    // What the model is heard writing for a source text before the call is held or ends.
    std::map<std::string, std::vector<std::string>> partials;
    // One entry per call, holding the source texts in block order.
    std::vector<std::vector<std::string>> requests;
    // While true, each call parks after replaying its partials until release() clears it.
    bool hold = false;
    bool in_call = false;
    // Checked only after the hold ends, so a failing call still blocks while held.
    bool fail = false;

    // Partials are replayed with the mutex held, so on_partial must not call back into this
    // object; in_call is raised only after they are all sent, so wait_in_call returns once the
    // streamed text has been delivered.
    BatchResult translate_blocks(const std::vector<TranslationBlock>& blocks, bool,
                                 const PartialTranslation& on_partial) override {
        std::unique_lock lock(mutex);
        std::vector<std::string> sources;
        for (const TranslationBlock& b : blocks) sources.push_back(b.source_text);
        requests.push_back(sources);
        for (const TranslationBlock& b : blocks)
            for (const std::string& text : partials[b.source_text])
                if (on_partial) on_partial(b.block_id, text);
        in_call = true;
        changed.notify_all();
        changed.wait(lock, [this] { return !hold; });
        in_call = false;
        if (fail) throw std::runtime_error("model gone");
        BatchResult result;
        // A source with no answer maps its block id to an empty string, which the cycle then
        // resolves through its fallbacks.
        for (const TranslationBlock& b : blocks) result[b.block_id] = answers.count(b.source_text) ? answers[b.source_text] : "";
        return result;
    }
    // Precondition: hold must be set before the cycle starts, because in_call drops back to false
    // when an unheld call ends, and this would then wait for the next call.
    void wait_in_call() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return in_call; });
    }
    void release() {
        std::lock_guard lock(mutex);
        hold = false;
        changed.notify_all();
    }
    // Locked so the count can be read while a call is running.
    std::size_t request_count() {
        std::lock_guard lock(mutex);
        return requests.size();
    }
};

struct FakeFailureLog final : FailureLog {
    std::vector<std::string> reasons;
    std::vector<FailureDetails> details;
    // Only the reason and details are kept; the config and the other arguments are ignored.
    void log_translation_failure(const Config&, int, const std::string&, const std::string& reason,
                                 const FailureDetails& d) override {
        reasons.push_back(reason);
        details.push_back(d);
    }
};

// Keeps the overlay model up to date as the real window does, and records the calls.
struct FakeOverlay final : OverlayStage {
    explicit FakeOverlay(OverlayModel& m) : model(m) {}
    // Held by reference, so the model must outlive this object; CycleTest declares it first.
    OverlayModel& model;
    bool exists = true;
    // Entries are "show", "render" and "redraw" in call order.
    std::vector<std::string> calls;
    TranslationMap last_render;
    double draw_time = 0.0;

    void show_window(const std::optional<CaptureRect>&) override { calls.push_back("show"); }
    void render_translations(const std::vector<TranslationBlock>& blocks, const TranslationMap& map) override {
        calls.push_back("render");
        last_render = map;
        // Recorded first, then applied to the model as the window would apply it.
        model.render_translations(blocks, map);
    }
    void redraw_active_items() override { calls.push_back("redraw"); }
    double last_draw_time() const override { return draw_time; }
    void set_last_draw_time(double seconds) override { draw_time = seconds; }
    bool window_exists() const override { return exists; }
};

// Confidence is fixed at 0.95; the box is given as left, top, right, bottom.
inline OcrItem line(int id, const std::string& text, int x1, int y1, int x2, int y2) {
    return make_ocr_item(id, text, 0.95, {x1, y1, x2, y2});
}

}  // namespace qvo::test
