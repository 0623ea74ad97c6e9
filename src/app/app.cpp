#include "app/app.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include <spdlog/spdlog.h>

#include "app/diagnostics.h"
#include "app/startup_notifier.h"
#include "core/ascii.h"
#include "core/config_file.h"
#include "core/paths.h"
#include "grammar/grammar_pass.h"
#include "log/crash_hooks.h"
#include "log/log_utils.h"
#include "log/support_package.h"
#include "translation/local_model.h"
#include "translation/translator_settings.h"
#include "ui/control_center/support_package_flow.h"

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
        hook_ = platform::create_keyboard_hook([this](std::function<void()> task) { post(std::move(task)); });
    } catch (const std::exception&) {
        log_exception(app_log(), "The window system is not available");
    }
    // The control center fills its window picker while it is built.
    control_center_ = std::make_unique<ControlCenter>(config_, *this, program_dir());
    overlay_ = new OverlayWindow(config_, overlay_model_, control_center_.get());
    control_center_->set_cache_db_store(this);
    if (windows_) {
        locator_ = std::make_unique<PlatformWindowLocator>(*windows_);
        capturer_ = std::make_unique<PlatformScreenCapturer>(*windows_);
        cycle_ = std::make_unique<TranslationCycle>(
            config_, overlay_model_,
            CycleStages{*locator_, *capturer_, *ocr_, *ocr_, *translator_, *translator_, failure_log_, *overlay_,
                        *poster_});
    }
    overlay_view_ = std::make_unique<OverlayWindowView>(*overlay_);
    control_center_view_ = std::make_unique<ControlCenterWindowView>(*control_center_);
    run_ = std::make_unique<RunController>(config_, overlay_model_, cycle_.get(),
                                           RunViews{*overlay_view_, *control_center_view_, mini_host_}, *poster_,
                                           [this](bool force) { start_cycle_thread(force); });
    if (cycle_)
        tracker_ = std::make_unique<WindowTracker>(config_, *locator_, *capturer_, *cycle_, overlay_model_,
                                                   *overlay_view_, [this] { return run_->is_running(); });
    build_grouping_editor();
    control_center_->set_zone_tab_actions(this);
    overlay_->set_interactive_key_test([this](const std::string& key) { return hook_ && hook_->is_key_pressed(key); });
    overlay_->set_host(this);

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

void App::build_grouping_editor() {
    WindowLocator* locator = locator_.get();
    ScreenCapturer* capturer = capturer_.get();
    if (!locator) {
        no_screen_ = std::make_unique<UnavailableScreen>();
        locator = no_screen_.get();
        capturer = no_screen_.get();
    }
    editor_view_ = std::make_unique<ControlCenterEditorView>(*control_center_);
    editor_ = std::make_unique<GroupingEditor>(config_, EditorStages{*locator, *capturer, *ocr_, *ocr_}, *editor_view_,
                                               make_grammar_pass_hook());
    if (cycle_) cycle_->set_merge_source([this] { return editor_->edits().user_merges(); });
    control_center_->set_ocr_tab_actions(this);
}

void App::overlay_config_changed() {
    if (overlay_->isVisible()) overlay_->redraw_active_items();
}

QImage App::capture_primary_monitor() {
    if (!windows_) return {};
    const platform::Image frame = windows_->capture_screen(std::nullopt);
    if (frame.empty()) return {};
    return QImage(frame.bgr.data(), frame.width, frame.height, static_cast<qsizetype>(frame.stride()),
                  QImage::Format_BGR888)
        .copy();
}

void App::add_user_merge(const std::vector<std::string>& signatures) {
    editor_->edits().merge_in_order(signatures);
    editor_->redraw_if_items();
}

bool App::drop_user_groups(const std::vector<std::string>& signatures) {
    const bool dropped = editor_->edits().unmerge({signatures.begin(), signatures.end()}) ==
                         GroupingEdits::UnmergeOutcome::removed;
    editor_->redraw_if_items();
    return dropped;
}

void App::update_zone_ui_status() { control_center_->update_zone_ui_status(); }

std::optional<CaptureRect> App::target_window_rect() {
    const std::string title = cycle_ ? cycle_->target_window_title() : std::string();
    if (title.empty() || !locator_) return std::nullopt;
    const WindowLookup lookup = locator_->get_window_rect_by_title(title);
    return lookup.found() ? std::optional(lookup.rect) : std::nullopt;
}

cv::Mat App::capture_beneath(const CaptureRect& area) {
    try {
        if (capturer_) {
            if (auto frame = capturer_->capture_screen(area)) return *frame;
        }
    } catch (const std::exception&) {
        log_exception(app_log(), "Failed to capture the screen beneath the zone veil");
    }
    return {};
}

void App::zone_mode_changed() {
    overlay_->update_zone_mode();
    editor_->redraw_if_items();
}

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
    const std::vector<std::function<void()>> actions = run_->hotkey_actions();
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

void App::set_auto_mode(bool on) { run_->set_auto_mode(on); }

// --- window tracking ---

void App::track_target_window() {
    if (tracker_) tracker_->track_target_window();
    tracking_timer_.start(static_cast<int>(config_.get_int("optical_flow_interval", 30)));
}

// --- control center requests ---

std::vector<std::string> App::refresh_window_list() {
    if (!windows_) return {};
    return windows_->get_all_visible_windows();
}

void App::select_target_window(const std::string& title) {
    run_->select_target_window(trimmed(QString::fromStdString(title)));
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
    apply_translator_settings();
    set_status_llm("Testing Connection...");
    start_warmup();
}

void App::language_pair_changed(const std::string& source, const std::string& target) {
    translator_->update_languages(source, target);
}

void App::write_support_package() {
    on_generate_support_package(control_center_->dialogs(), [] {
        return generate_support_package({get_app_data_dir(), logs_dir()}, support_package_destination());
    });
}

CacheDbPage App::search_cache(std::string_view search, std::size_t limit) {
    return {translator_->get_cached_entries(search, limit), translator_->count_cached_entries(search)};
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
    control_center_->config_saver().flush();
    spdlog::apply_all([](const std::shared_ptr<spdlog::logger>& logger) { logger->flush(); });
    // Cycles, model calls and the warm-up may still run: ending here without unwinding
    // keeps them from keeping the process alive or tripping over torn-down objects.
    std::_Exit(0);
}

}  // namespace qvo
