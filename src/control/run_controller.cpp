#include "control/run_controller.h"

#include <chrono>
#include <thread>

#include "core/config.h"
#include "core/unicode_text.h"
#include "log/crash_hooks.h"

namespace qvo {

RunController::RunController(Config& config, OverlayModel& overlay_model, TranslationCycle* cycle, RunViews views,
                             GuiPoster& gui, CycleLauncher launch_cycle, RunHooks hooks)
    : config_(config), overlay_model_(overlay_model), cycle_(cycle), views_(views), gui_(gui),
      launch_cycle_(std::move(launch_cycle)), hooks_(std::move(hooks)) {}

RunController::~RunController() {
    ++auto_generation_;
    std::unique_lock lock(loops_mutex_);
    loops_done_.wait(lock, [this] { return loops_ == 0; });
}

std::vector<std::function<void()>> RunController::hotkey_actions() {
    return {
        [this] { gui_.post([this] { on_hotkey_triggered(); }); },
        [this] { post_toggle(&RunController::is_running, &RunController::toggle_translation_active); },
        [this] {
            if (is_running_) post_toggle(&RunController::is_auto_translating, &RunController::toggle_auto_translate_mode);
        },
        [this] { if (is_running_) gui_.post([this] { toggle_overlay_visibility(); }); },
        [this] { if (is_running_) post_toggle(&RunController::is_running, &RunController::toggle_translation_active); },
    };
}

// Presses queue up behind each other: a toggle runs only if its state is still the one it was
// pressed in, so a second quick press never undoes the first.
void RunController::post_toggle(bool (RunController::*state)() const, void (RunController::*toggle)()) {
    const bool pressed_in = (this->*state)();
    gui_.post([this, state, toggle, pressed_in] {
        if ((this->*state)() == pressed_in) (this->*toggle)();
    });
}

void RunController::stop_if_running() {
    if (is_running_) stop_translation();
}

void RunController::on_hotkey_triggered() {
    if (!is_running_ || !cycle_) return;
    // The window tracker shows the overlay as soon as the target is found, before anything
    // is drawn: only translations on screen are hidden by the key, an empty overlay is not.
    if (views_.overlay.is_shown() && !overlay_model_.empty()) {
        cycle_->set_overlay_visible(false);
        views_.overlay.hide_window();
        // Pressed again, the key must bring translations back even on an unchanged screen.
        cycle_->forget_previous_frame();
        return;
    }
    cycle_->set_overlay_visible(true);
    launch_cycle_(false);
}

void RunController::toggle_translation_active() {
    if (is_running_) stop_translation();
    else start_translation();
}

void RunController::start_translation() {
    is_running_ = true;
    if (cycle_) {
        cycle_->reset_for_start();
        cycle_->set_overlay_visible(true);
        cycle_->set_target_window_title(views_.control_center.target_window_text());
    }
    views_.overlay.clear_active_items();
    views_.control_center.set_running(true);
    views_.control_center.hide_window();
    show_mini_controller();
}

void RunController::stop_translation() {
    is_running_ = false;
    if (cycle_) {
        cycle_->set_overlay_visible(false);
        cycle_->cancel_model_call();
    }
    views_.control_center.set_running(false);
    if (is_auto_translating_) {
        is_auto_translating_ = false;
        views_.control_center.set_auto_switch(false);
        views_.mini_controller.set_auto_state(false);
    }
    views_.overlay.clear_active_items();
    views_.overlay.hide_window();
    hide_mini_controller();
    views_.control_center.show_window();
}

void RunController::set_auto_mode(bool on) {
    if (on != is_auto_translating_) toggle_auto_translate_mode();
    else if (!is_running_) views_.control_center.set_auto_switch(false);
}

void RunController::toggle_auto_translate_mode() {
    if (!is_running_) {
        views_.control_center.set_auto_switch(false);
        return;
    }
    const bool on = !is_auto_translating_;
    is_auto_translating_ = on;
    views_.control_center.set_auto_switch(on);
    views_.mini_controller.set_auto_state(on);
    if (!on) return;
    // A loop that is no longer the current one ends at its next check, so switching off and
    // on quickly never leaves two loops running side by side.
    const int generation = ++auto_generation_;
    {
        std::lock_guard lock(loops_mutex_);
        ++loops_;
    }
    named_thread("AutoTranslateLoop", [this, generation] {
        auto_translation_loop(generation);
        std::lock_guard lock(loops_mutex_);
        --loops_;
        loops_done_.notify_all();
    }).detach();
}

void RunController::auto_translation_loop(int generation) {
    const auto current = [this, generation] {
        return is_running_ && is_auto_translating_ && auto_generation_ == generation;
    };
    while (current()) {
        if (cycle_) cycle_->run_single_translation_cycle(false);
        const auto wake = std::chrono::steady_clock::now() +
                          std::chrono::duration<double>(config_.get_double("loop_interval", 1.0));
        while (current() && std::chrono::steady_clock::now() < wake)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void RunController::toggle_overlay_visibility() {
    if (!is_running_ || !cycle_) return;
    if (views_.overlay.is_shown()) {
        views_.overlay.hide_window();
        cycle_->set_overlay_visible(false);
        return;
    }
    cycle_->set_overlay_visible(true);
    views_.overlay.show_window(cycle_->last_bbox());
    views_.overlay.redraw_active_items();
}

void RunController::show_mini_controller() {
    views_.mini_controller.show_mini_controller({[this] { toggle_auto_translate_mode(); },
                                                 [this] { toggle_overlay_visibility(); },
                                                 [this] { restore_dashboard(); },
                                                 [this] { stop_if_running(); }},
                                                is_auto_translating_);
}

void RunController::hide_mini_controller() { views_.mini_controller.hide_mini_controller(); }

void RunController::restore_dashboard() {
    hide_mini_controller();
    views_.control_center.show_window();
}

// Another window starts clean: the old one's boxes go at once, and the cycle draws nothing
// it found in the old window.
void RunController::select_target_window(const std::string& title) {
    if (!is_running_ || !cycle_) return;
    const std::string picked = trimmed(title);
    if (picked == cycle_->target_window_title()) return;
    cycle_->set_target_window_title(picked);
    views_.overlay.clear_active_items();
}

WindowListing RunController::refresh_window_list() {
    return hooks_.list_windows ? hooks_.list_windows() : WindowListing{};
}

void RunController::close_requested() {
    if (hooks_.close) hooks_.close();
}

}  // namespace qvo
