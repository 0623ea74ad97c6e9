#include "app/app.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include <QMessageBox>
#include <opencv2/imgproc.hpp>
#include <spdlog/spdlog.h>

#include "app/diagnostics.h"
#include "app/startup_notifier.h"
#include "core/ascii.h"
#include "core/config_file.h"
#include "core/paths.h"
#include "grammar/grammar_pass.h"
#include "log/crash_hooks.h"
#include "log/log_utils.h"
#include "pipeline/optical_flow.h"
#include "translation/local_model.h"

namespace qvo {
namespace {

struct HotkeySpec {
    const char* key;
    const char* fallback;
    const char* label;
};

// Registration order and log labels of the five global hotkeys.
constexpr HotkeySpec HOTKEYS[] = {
    {"hotkey_translate", "scroll lock", "Translate"},
    {"hotkey_toggle_run", "ctrl+alt+s", "Toggle Run"},
    {"hotkey_toggle_auto", "ctrl+alt+a", "Toggle Auto"},
    {"hotkey_toggle_vis", "ctrl+alt+o", "Toggle Vis"},
    {"hotkey_close_controller", "ctrl+alt+q", "Close"},
};

std::string trimmed(const QString& text) { return text.trimmed().toStdString(); }

TranslatorSettings translator_settings(const Config& config) {
    TranslatorSettings s;
    s.glossary = config.get("glossary", Json::object());
    s.engine_mode = "local_gguf";
    s.model_path = config.get_string("model_path", "");
    s.n_gpu_layers = static_cast<int>(config.get_int("n_gpu_layers", -1));
    s.system_prompt = config.get_string("system_prompt", "");
    s.n_ctx = static_cast<int>(config.get_int("n_ctx", 2048));
    s.use_chunking = config.get_bool("use_translation_chunking", false);
    s.source_lang = config.get_string("source_lang", "en");
    s.target_lang = config.get_string("target_lang", "ko");
    s.enable_failure_logging = config.get_bool("enable_failure_logging", false);
    return s;
}

}  // namespace

App::App() : overlay_model_(config_) {
    // A corrupt file is found before any window exists; its warning waits for the control center.
    auto notifier = std::make_shared<StartupNotifier>();
    load_config(config_, notifier.get());
    config_.set("engine_mode", "local_gguf");

    ocr_ = std::make_unique<OcrEngine>("gpu", config_, OcrBackendFactory{}, program_dir());
    ocr_->set_grammar_pass(make_grammar_pass_hook());
    translator_ = std::make_unique<LlmTranslator>(db_path(), translator_settings(config_));
    translator_->set_cfg(&config_);

    status_gpu_ = check_cuda_available() ? "GPU Active (CUDA)" : "CPU Mode";
    status_llm_ = "Testing Connection...";

    poster_ = std::make_unique<QtGuiPoster>(this);
    try {
        windows_ = platform::create_window_system();
        hook_ = platform::create_keyboard_hook();
    } catch (const std::exception&) {
        log_exception(app_log(), "The window system is not available");
    }
    // The control center fills its window picker while it is built.
    control_center_ = std::make_unique<ControlCenter>(config_, *this, program_dir());
    overlay_ = new OverlayWindow(config_, overlay_model_, control_center_.get());
    if (windows_) {
        locator_ = std::make_unique<PlatformWindowLocator>(*windows_);
        capturer_ = std::make_unique<PlatformScreenCapturer>(*windows_);
        cycle_ = std::make_unique<TranslationCycle>(
            config_, overlay_model_,
            CycleStages{*locator_, *capturer_, *ocr_, *ocr_, *translator_, *translator_, failure_log_, *overlay_,
                        *poster_});
    }
    overlay_->set_interactive_key_test([this] {
        return hook_ && hook_->is_key_pressed(config_.get_string("hotkey_interactive", "shift"));
    });

    update_status_labels();
    setup_global_hotkeys();
    start_warmup();
    tracking_timer_.setSingleShot(true);
    connect(&tracking_timer_, &QTimer::timeout, this, &App::track_target_window);
    tracking_timer_.start(0);
    run_once_diagnostics();
    control_center_->show();
    post([this, notifier] { notifier->attach(control_center_->dialogs()); });
}

App::~App() = default;

void App::post(std::function<void()> task) { poster_->post(std::move(task)); }

void App::run_single_translation_cycle(bool force_retranslate) {
    if (cycle_) cycle_->run_single_translation_cycle(force_retranslate);
}

void App::start_cycle_thread(bool force_retranslate) {
    named_thread("TranslationCycle", [this, force_retranslate] { run_single_translation_cycle(force_retranslate); })
        .detach();
}

// --- status lines ---

void App::set_status_llm(const std::string& status) {
    {
        std::lock_guard lock(status_mutex_);
        status_llm_ = status;
    }
    update_status_labels();
}

void App::update_status_labels() {
    post([this] {
        std::lock_guard lock(status_mutex_);
        control_center_->set_status(status_gpu_, status_llm_);
    });
}

void App::start_warmup() {
    named_thread("ModelWarmup", [this] {
        warmup_and_check_local_gguf(*translator_, [this](const std::string& status) { set_status_llm(status); });
    }).detach();
}

void App::run_once_diagnostics() {
    const DiagnosticsProbes probes{check_cuda_available, [this] {
                                       if (!std::filesystem::is_directory(program_dir() / "models"))
                                           throw std::runtime_error("no models folder beside the program");
                                   }};
    named_thread("Diagnostics", [this, probes] {
        const DiagnosticsResult result = run_diagnostics(config_, db_path(), program_dir(), probes);
        {
            std::lock_guard lock(status_mutex_);
            status_gpu_ = diagnostics_status(result);
        }
        update_status_labels();
    }).detach();
}

// --- hotkeys and run control ---

void App::setup_global_hotkeys() {
    if (!hook_) return;
    for (const platform::HotkeyHandle handle : hotkey_handles_) {
        try {
            hook_->unregister_hotkey(handle);
        } catch (...) {
        }
    }
    hotkey_handles_.clear();
    const std::function<void()> actions[] = {
        [this] { post([this] { on_hotkey_triggered(); }); },
        [this] { post([this] { toggle_translation_active(); }); },
        [this] { if (is_running_) post([this] { toggle_auto_translate_mode(); }); },
        [this] { if (is_running_) post([this] { toggle_overlay_visibility(); }); },
        [this] { if (is_running_) post([this] { toggle_translation_active(); }); },
    };
    for (std::size_t i = 0; i < std::size(HOTKEYS); ++i) {
        const std::string hotkey = ascii_lower(config_.get_string(HOTKEYS[i].key, HOTKEYS[i].fallback));
        try {
            hotkey_handles_.push_back(hook_->register_hotkey(hotkey, actions[i]));
            app_log().info("Successfully hooked global hotkey ({}): {}", HOTKEYS[i].label, hotkey);
        } catch (const std::exception& e) {
            app_log().error("Failed to hook hotkey {}: {}", hotkey, e.what());
        }
    }
}

void App::on_hotkey_triggered() {
    if (!is_running_ || !cycle_) return;
    // The window tracker shows the overlay as soon as the target is found, before anything
    // is drawn: only translations on screen are hidden by the key, an empty overlay is not.
    if (overlay_->isVisible() && !overlay_model_.empty()) {
        cycle_->set_overlay_visible(false);
        overlay_->hide_window();
        // Pressed again, the key must bring translations back even on an unchanged screen.
        cycle_->forget_previous_frame();
        return;
    }
    cycle_->set_overlay_visible(true);
    start_cycle_thread(false);
}

void App::toggle_translation_active() {
    if (is_running_) stop_translation();
    else start_translation();
}

void App::start_translation() {
    is_running_ = true;
    if (cycle_) {
        cycle_->reset_for_start();
        cycle_->set_overlay_visible(true);
        cycle_->set_target_window_title(control_center_->target_window_text());
    }
    overlay_->clear_active_items();
    control_center_->set_running(true);
    control_center_->hide();
    show_mini_controller();
}

void App::stop_translation() {
    is_running_ = false;
    control_center_->set_running(false);
    if (is_auto_translating_) {
        is_auto_translating_ = false;
        control_center_->set_auto_switch(false);
        if (mini_controller_) mini_controller_->set_auto_state(false);
    }
    overlay_->clear_active_items();
    overlay_->hide_window();
    hide_mini_controller();
    control_center_->show();
}

void App::set_auto_mode(bool on) {
    if (on != is_auto_translating_) toggle_auto_translate_mode();
    else if (!is_running_) control_center_->set_auto_switch(false);
}

void App::toggle_auto_translate_mode() {
    if (!is_running_) {
        control_center_->set_auto_switch(false);
        return;
    }
    const bool on = !is_auto_translating_;
    is_auto_translating_ = on;
    control_center_->set_auto_switch(on);
    if (mini_controller_) mini_controller_->set_auto_state(on);
    if (!on) return;
    // A loop that is no longer the current one ends at its next check, so switching off and
    // on quickly never leaves two loops running side by side.
    const int generation = ++auto_generation_;
    named_thread("AutoTranslateLoop", [this, generation] { auto_translation_loop(generation); }).detach();
}

void App::auto_translation_loop(int generation) {
    const auto current = [this, generation] {
        return is_running_ && is_auto_translating_ && auto_generation_ == generation;
    };
    while (current()) {
        run_single_translation_cycle(false);
        const auto wake = std::chrono::steady_clock::now() +
                          std::chrono::duration<double>(config_.get_double("loop_interval", 1.0));
        while (current() && std::chrono::steady_clock::now() < wake)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void App::toggle_overlay_visibility() {
    if (!is_running_ || !cycle_) return;
    if (overlay_->isVisible()) {
        overlay_->hide_window();
        cycle_->set_overlay_visible(false);
        return;
    }
    cycle_->set_overlay_visible(true);
    overlay_->show_window(cycle_->last_bbox());
    overlay_->redraw_active_items();
}

void App::show_mini_controller() {
    if (mini_controller_) return;
    mini_controller_ = new MiniController(nullptr, {[this] { toggle_auto_translate_mode(); },
                                                    [this] { toggle_overlay_visibility(); },
                                                    [this] { restore_dashboard(); },
                                                    [this] { toggle_translation_active(); }});
    mini_controller_->set_auto_state(is_auto_translating_);
    mini_controller_->show();
}

void App::hide_mini_controller() {
    if (mini_controller_) mini_controller_->close();  // deletes itself
    mini_controller_ = nullptr;
}

void App::restore_dashboard() {
    hide_mini_controller();
    control_center_->show();
}

// --- window tracking ---

void App::track_target_window() {
    try {
        const std::string title = cycle_ ? cycle_->target_window_title() : std::string();
        if (is_running_ && !title.empty()) {
            const auto found = windows_->get_window_rect_by_title(title);
            if (!found || found->minimized || found->rect.x1 < -10000 || found->rect.y1 < -10000) {
                if (overlay_->isVisible()) overlay_->hide_window();
            } else {
                const platform::ScreenRect& r = found->rect;
                const CaptureRect rect{r.x1, r.y1, r.x2, r.y2};
                if (overlay_->geometry() != QRect(r.x1, r.y1, r.width(), r.height())) {
                    overlay_->setGeometry(r.x1, r.y1, r.width(), r.height());
                    cycle_->set_last_bbox(rect);
                    if (!overlay_->isVisible() && cycle_->overlay_visible()) {
                        overlay_->show_window(rect);
                        overlay_->redraw_active_items();
                    }
                }
                if (!overlay_model_.empty() && config_.get_bool("use_optical_flow", true))
                    perform_optical_flow_tracking(rect);
            }
        }
    } catch (...) {
        log_exception(app_log(), "Error in track_target_window");
    }
    tracking_timer_.start(static_cast<int>(config_.get_int("optical_flow_interval", 30)));
}

void App::perform_optical_flow_tracking(const CaptureRect& bbox) {
    const cv::Mat frame = windows_->capture_screen(platform::ScreenRect{bbox.x1, bbox.y1, bbox.x2, bbox.y2});
    if (frame.empty()) return;
    cv::Mat grey;
    cv::cvtColor(frame, grey, cv::COLOR_BGR2GRAY);
    const cv::Mat previous = cycle_->prev_gray_img();
    if (!previous.empty() && previous.size() == grey.size()) {
        bool moved = false;
        overlay_model_.update_items(
            [&](std::vector<ActiveItem>& items) { moved = track_active_items(previous, grey, items); });
        if (moved) overlay_->redraw_active_items();
    }
    cycle_->set_prev_gray_img(std::move(grey));
}

// --- control center requests ---

std::vector<std::string> App::refresh_window_list() {
    if (!windows_) return {};
    return windows_->get_all_visible_windows();
}

void App::select_target_window(const std::string& title) {
    if (is_running_ && cycle_) cycle_->set_target_window_title(trimmed(QString::fromStdString(title)));
}

void App::apply_translator_settings() {
    const TranslatorSettings s = translator_settings(config_);
    translator_->set_engine_mode(s.engine_mode);
    translator_->set_model_path(s.model_path);
    translator_->set_n_gpu_layers(s.n_gpu_layers);
    translator_->set_n_ctx(s.n_ctx);
    translator_->set_use_chunking(s.use_chunking);
    translator_->set_system_prompt(s.system_prompt);
    translator_->set_enable_failure_logging(s.enable_failure_logging);
    translator_->update_glossary(s.glossary);
    translator_->update_languages(s.source_lang, s.target_lang);
    translator_->set_llm(nullptr);
}

void App::profile_loaded() {
    config_.set("engine_mode", "local_gguf");
    apply_translator_settings();
    setup_global_hotkeys();
    set_status_llm("Testing Connection...");
    start_warmup();
}

void App::apply_model_settings() {
    config_.set("model_path", control_center_->dashboard_model_path());
    save_config(config_);
    apply_translator_settings();
    set_status_llm("Testing Connection...");
    start_warmup();
}

void App::language_pair_changed(const std::string& source, const std::string& target) {
    translator_->update_languages(source, target);
}

void App::write_support_package() {
    QMessageBox::information(control_center_.get(), QStringLiteral("Quelvo"),
                             QStringLiteral("The support package is not available yet."));
}

void App::on_close() {
    if (hook_) {
        try {
            hook_->unregister_all();
        } catch (...) {
        }
    }
    hotkey_handles_.clear();
    app_log().info("Control center closed; exiting.");
    spdlog::apply_all([](const std::shared_ptr<spdlog::logger>& logger) { logger->flush(); });
    // Cycles, model calls and the warm-up may still run: ending here without unwinding
    // keeps them from keeping the process alive or tripping over torn-down objects.
    std::_Exit(0);
}

}  // namespace qvo
