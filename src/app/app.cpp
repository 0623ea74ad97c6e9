/*
 * Builds the whole program inside App's constructor, in a fixed order: configuration first, then
 * engines, run control, the control center, the grouping editor, overlay wiring and background
 * work. The order matters because each step takes references to objects that earlier steps made.
 * Run control needs cycle_, the control center needs run_ and settings_, and the overlay wiring
 * needs editor_. When no window system can be created, no cycle or tracker is built, and an
 * UnavailableScreen serves the editor as its locator and capturer. Translation cycles and
 * diagnostics run on detached threads, and on_close ends the process without unwinding.
 */
#include "app/app.h"

#include <cstdlib>
#include <filesystem>

#include <spdlog/spdlog.h>

#include "app/diagnostics.h"
#include "app/startup_notifier.h"
#include "core/config_file.h"
#include "core/paths.h"
#include "grammar/grammar_pass.h"
#include "log/crash_hooks.h"
#include "log/log_utils.h"
#include "log/support_package.h"
#include "translation/translator_settings.h"
#include "ui/control_center/support_package_flow.h"

namespace qvo {

App::App() : overlay_model_(config_) {
    // A corrupt file is found before any window exists; its warning waits for the control center.
    auto notifier = std::make_shared<StartupNotifier>();
    // The notifier is shared: the lambda posted at the end of the constructor keeps it alive until
    // attach runs.
    load_config(config_, notifier.get());
    // Set after loading, so whatever engine_mode the file held is replaced for this run.
    config_.set("engine_mode", "local_gguf");

    build_engines();
    build_run_control();
    build_windows();
    build_grouping_editor();
    wire_overlay();
    start_background_work();
    control_center_->show();
    // Attaching is posted rather than done here, so a warning from a corrupt file is shown only
    // once the control center exists and is visible.
    poster_.post([this, notifier] { notifier->attach(control_center_->dialogs()); });
}

App::~App() = default;

void App::build_engines() {
    ocr_ = std::make_unique<OcrEngine>("gpu", config_, OcrBackendFactory{}, program_dir());
    ocr_->set_grammar_pass(make_grammar_pass_hook());
    translator_ = std::make_unique<LlmTranslator>(db_path(), translator_settings(config_));
    translator_->set_cfg(&config_);
    try {
        windows_ = platform::create_window_system();
        // Every task the keyboard hook hands over goes through poster_.post.
        hook_ = platform::create_keyboard_hook([this](std::function<void()> task) { poster_.post(std::move(task)); });
    } catch (const std::exception&) {
        // The failure is only logged. If the window system itself failed, windows_ stays null and
        // everything below builds without a screen. If only the hook failed, windows_ is set and
        // hook_ stays null.
        log_exception(app_log(), "The window system is not available");
    }
    overlay_ = std::make_unique<OverlayWindow>(config_, overlay_model_);
    if (windows_) {
        locator_ = std::make_unique<PlatformWindowLocator>(*windows_);
        capturer_ = std::make_unique<PlatformScreenCapturer>(*windows_);
        // ocr_ and translator_ each appear twice because each fills two roles in CycleStages.
        cycle_ = std::make_unique<TranslationCycle>(
            config_, overlay_model_,
            CycleStages{*locator_, *capturer_, *ocr_, *ocr_, *translator_, *translator_, failure_log_, *overlay_,
                        poster_});
        cycle_->set_model_call_canceller([this] { translator_->cancel(); });
    } else {
        // Used by build_grouping_editor in place of the locator and capturer that do not exist
        // here.
        no_screen_ = std::make_unique<UnavailableScreen>();
    }
}

void App::build_run_control() {
    overlay_view_ = std::make_unique<OverlayWindowView>(*overlay_);
    RunHooks hooks{[this] {
                       // Without a window system the window listing is empty rather than an error.
                       if (!windows_) return WindowListing{};
                       return WindowListing{windows_->get_all_visible_windows(), windows_->misses_native_windows()};
                   },
                   [this] { on_close(); }};
    // cycle_.get() is null when no window system was created.
    run_ = std::make_unique<RunController>(config_, overlay_model_, cycle_.get(),
                                           RunViews{*overlay_view_, control_center_view_, mini_host_}, poster_,
                                           [this](bool force) { start_cycle_thread(force); }, std::move(hooks));
    // hook_.get() may be null. The hotkey actions are fetched from run_ on each call, not copied
    // now.
    hotkeys_ = std::make_unique<HotkeyBinder>(config_, hook_.get(), [this] { return run_->hotkey_actions(); });
    // check_cuda_available is called once here for the first status text. The diagnostics thread
    // later sets the processor line again.
    status_ = std::make_unique<StatusLines>(control_center_view_, poster_,
                                            check_cuda_available() ? "GPU Active (CUDA)" : "CPU Mode",
                                            "Testing Connection...");
    settings_ = std::make_unique<SettingsController>(config_, *translator_, *hotkeys_, *status_, server_keys_, [this] {
        on_generate_support_package(control_center_->dialogs(), [] {
            // The package is generated only when the callback runs, not while building.
            return generate_support_package({get_app_data_dir(), logs_dir()}, support_package_destination());
        });
    });
    cache_ = std::make_unique<CacheController>(*translator_);
    // The tracker exists only beside a cycle. track_target_window checks tracker_ on every tick.
    if (cycle_)
        tracker_ = std::make_unique<WindowTracker>(config_, *locator_, *capturer_, *cycle_, overlay_model_,
                                                   *overlay_view_, [this] { return run_->is_running(); });
}

// The control center fills its window picker while it is built.
void App::build_windows() {
    // Built after run_ and settings_, which it takes by reference.
    control_center_ = std::make_unique<ControlCenter>(config_, *run_, *settings_, program_dir());
    control_center_view_.bind(*control_center_);
    control_center_->set_cache_db_store(cache_.get());
}

void App::build_grouping_editor() {
    // The static_cast gives both branches of the conditional one type, the common base.
    WindowLocator* locator = locator_ ? static_cast<WindowLocator*>(locator_.get()) : no_screen_.get();
    ScreenCapturer* capturer = capturer_ ? static_cast<ScreenCapturer*>(capturer_.get()) : no_screen_.get();
    editor_view_ = std::make_unique<ControlCenterEditorView>(*control_center_);
    editor_ = std::make_unique<GroupingEditor>(config_, EditorStages{*locator, *capturer, *ocr_, *ocr_}, *editor_view_,
                                               make_grammar_pass_hook());
    // Every cycle reads the editor's current user merges through this callback, so edits take
    // effect on the next cycle.
    if (cycle_) cycle_->set_merge_source([this] { return editor_->edits().user_merges(); });
}

void App::wire_overlay() {
    overlay_control_ = std::make_unique<OverlayController>(OverlayControllerParts{
        *overlay_view_, control_center_view_, *editor_, editor_->edits(), control_center_->config_saver(),
        cycle_.get(), locator_.get(), capturer_.get(), [this] { start_cycle_thread(true); }});
    control_center_->set_ocr_tab_actions(overlay_control_.get());
    control_center_->set_zone_tab_actions(overlay_control_.get());
    overlay_->set_interactive_key_test([this](const std::string& key) { return hotkeys_->is_key_pressed(key); });
    overlay_->set_host(overlay_control_.get());
}

void App::start_background_work() {
    status_->publish();
    hotkeys_->register_all();
    settings_->load_server_key_if_used();
    settings_->start_warmup();
    // The timer is single-shot and restarted at the end of each tick, so optical_flow_interval is
    // read again every time. start(0) schedules the first tick as soon as the event loop runs.
    tracking_timer_.setSingleShot(true);
    connect(&tracking_timer_, &QTimer::timeout, this, &App::track_target_window);
    tracking_timer_.start(0);
    run_once_diagnostics();
}

void App::start_cycle_thread(bool force_retranslate) {
    // The thread is detached and checks cycle_ itself, so a request without a window system does
    // nothing.
    named_thread("TranslationCycle", [this, force_retranslate] {
        if (cycle_) cycle_->run_single_translation_cycle(force_retranslate);
    }).detach();
}

void App::run_once_diagnostics() {
    // The OCR probe throws when the program folder has no models folder, which the diagnostics
    // report as "Import Error (...)".
    const DiagnosticsProbes probes{check_cuda_available, [this] {
                                       if (!std::filesystem::is_directory(program_dir() / "models"))
                                           throw std::runtime_error("no models folder beside the program");
                                   }};
    named_thread("Diagnostics", [this, probes] {
        // The status line is set from the diagnostics thread once all four checks are done.
        status_->set_processor(diagnostics_status(run_diagnostics(config_, db_path(), program_dir(), probes)));
    }).detach();
}

void App::track_target_window() {
    if (tracker_) tracker_->track_target_window();
    // For example, with the default of 30 the next tick comes 30 ms after this one finishes.
    tracking_timer_.start(static_cast<int>(config_.get_int("optical_flow_interval", 30)));
}

void App::on_close() {
    // The order matters: hotkeys are released, the pending configuration is written and loggers
    // are flushed before _Exit. _Exit runs no destructors or atexit handlers and does not flush
    // buffers.
    hotkeys_->unregister_all();
    app_log().info("Control center closed; exiting.");
    control_center_->config_saver().flush();
    spdlog::apply_all([](const std::shared_ptr<spdlog::logger>& logger) { logger->flush(); });
    // Cycles, model calls and the warm-up may still run: ending here without unwinding
    // keeps them from keeping the process alive or tripping over torn-down objects.
    std::_Exit(0);
}

}  // namespace qvo
