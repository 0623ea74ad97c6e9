#pragma once
// Run control: start and stop, automatic mode with its loop, overlay visibility, and the
// actions behind the hotkeys and the mini controller.
//
// Threads: every method runs on the GUI thread except hotkey_actions' functions (the
// keyboard hook's thread), which only read the run flags and post. The automatic loop runs
// on its own thread and reads the flags, which are atomics written on the GUI thread.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "control/run_actions.h"
#include "control/views.h"
#include "overlay/model/overlay_model.h"
#include "records/gui_poster.h"
#include "pipeline/translation_cycle.h"

namespace qvo {

class Config;

struct RunViews {
    OverlayView& overlay;
    ControlCenterView& control_center;
    MiniControllerHost& mini_controller;
};

// What run control asks of the composition root: the window picker's list and the end of
// the program (the root knows the order of shutdown).
struct RunHooks {
    std::function<WindowListing()> list_windows;
    std::function<void()> close;
};

class RunController final : public RunActions {
public:
    // Starts one cycle away from the GUI thread.
    using CycleLauncher = std::function<void(bool force_retranslate)>;

    // Without a cycle (no window system) starting and stopping still switch the windows.
    RunController(Config& config, OverlayModel& overlay_model, TranslationCycle* cycle, RunViews views,
                  GuiPoster& gui, CycleLauncher launch_cycle, RunHooks hooks = {});
    // Ends the automatic loop and waits for its thread.
    ~RunController() override;

    RunController(const RunController&) = delete;
    RunController& operator=(const RunController&) = delete;

    bool is_running() const { return is_running_.load(); }
    bool is_auto_translating() const { return is_auto_translating_.load(); }

    void on_hotkey_triggered();
    void toggle_translation_active();
    void toggle_auto_translate_mode();
    // The dashboard's automatic switch.
    void set_auto_mode(bool on) override;
    void toggle_overlay_visibility();
    void show_mini_controller();
    void hide_mini_controller();
    void restore_dashboard();
    // Leading and trailing white space is no part of a title.
    void select_target_window(const std::string& title) override;

    // RunActions
    void toggle_run() override { toggle_translation_active(); }
    WindowListing refresh_window_list() override;
    void close_requested() override;

    // The five global hotkeys' actions, in registration order: translate, start/stop,
    // automatic mode, visibility, close.
    std::vector<std::function<void()>> hotkey_actions();

private:
    void start_translation();
    void stop_translation();
    void stop_if_running();
    void post_toggle(bool (RunController::*state)() const, void (RunController::*toggle)());
    void auto_translation_loop(int generation);

    Config& config_;
    OverlayModel& overlay_model_;
    TranslationCycle* cycle_;
    RunViews views_;
    GuiPoster& gui_;
    CycleLauncher launch_cycle_;
    RunHooks hooks_;

    std::atomic<bool> is_running_{false};
    std::atomic<bool> is_auto_translating_{false};
    std::atomic<int> auto_generation_{0};

    std::mutex loops_mutex_;
    std::condition_variable loops_done_;
    int loops_ = 0;
};

}  // namespace qvo
