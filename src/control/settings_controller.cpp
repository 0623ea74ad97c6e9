/*
 * Hands the configuration to the LlmTranslator and reloads the model. apply_translator_settings
 * reads TranslatorSettings from the configuration, passes each field to the translator and then
 * clears its loaded model. reload_model then sets the status line and starts a detached warm-up
 * thread that reports through StatusLines. The server API key is cached in key_ under key_mutex_.
 * It is read from the store once and handed to the translator at that first read.
 */
#include "control/settings_controller.h"

#include "log/crash_hooks.h"
#include "log/log_utils.h"
#include "log/secret_masking.h"
#include "translation/local_model.h"
#include "translation/translator_settings.h"

namespace qvo {

SettingsController::SettingsController(Config& config, LlmTranslator& translator, HotkeyBinder& hotkeys,
                                       StatusLines& status, ServerKeyStore& keys,
                                       std::function<void()> write_support_package)
    : config_(config), translator_(translator), hotkeys_(hotkeys), status_(status), keys_(keys),
      write_support_package_(std::move(write_support_package)) {}

void SettingsController::start_warmup() {
    // The warm-up's progress goes to set_model and its problems go to set_model_problem, both
    // posted to the GUI thread by StatusLines.
    named_thread("ModelWarmup", [this] {
        warmup_and_check_local_gguf(
            translator_, [this](const std::string& status) { status_.set_model(status); },
            [this](const std::string& problem) { status_.set_model_problem(problem); });
    }).detach();
}

void SettingsController::apply_translator_settings() {
    const TranslatorSettings s = translator_settings(config_);
    translator_.set_engine_mode(s.engine_mode);
    translator_.set_model_path(s.model_path);
    translator_.set_n_gpu_layers(s.n_gpu_layers);
    translator_.set_n_ctx(s.n_ctx);
    translator_.set_use_chunking(s.use_chunking);
    translator_.set_constrain_answer(s.constrain_answer);
    translator_.set_system_prompt(s.system_prompt);
    translator_.set_enable_failure_logging(s.enable_failure_logging);
    translator_.set_server(s.server);
    translator_.update_glossary(s.glossary);
    translator_.update_languages(s.source_lang, s.target_lang);
    translator_.set_llm(nullptr);
}

// The loaded model is dropped with the old settings; the warm-up loads it with the new ones.
void SettingsController::reload_model() {
    // set_model also clears any earlier model problem, so the line shows only this text until the
    // warm-up reports.
    status_.set_model("Testing Connection...");
    start_warmup();
}

void SettingsController::profile_loaded() {
    // The engine mode is overwritten before the settings are read, so the profile's own engine
    // mode never reaches the translator.
    config_.set("engine_mode", "local_gguf");
    apply_translator_settings();
    hotkeys_.register_all();
    reload_model();
}

void SettingsController::apply_model_settings() {
    apply_translator_settings();
    reload_model();
}

std::string SettingsController::server_key() {
    std::lock_guard lock(key_mutex_);
    // An empty optional means the store was not read yet. An empty string counts as read, so a
    // missing key is not fetched again on each call.
    if (!key_) {
        key_ = keys_.load();
        translator_.set_server_api_key(*key_);
    }
    return *key_;
}

void SettingsController::load_server_key_if_used() {
    if (translator_settings(config_).server.enabled) server_key();
}

void SettingsController::store_server_key(const std::string& key) {
    std::lock_guard lock(key_mutex_);
    keys_.save(key);
    // The cache takes what the store gives back, not the argument, so it matches the store.
    key_ = keys_.load();
    translator_.set_server_api_key(*key_);
    app_log().info("[App] Model server API key {}", key_->empty() ? "removed" : "stored");
}

ServerProbeReport SettingsController::probe_model_server(const ServerSettings& settings, const std::string& typed_key) {
    add_secret(typed_key);
    // With nothing typed, the cached stored key is used, which may read the store first.
    const std::string key = typed_key.empty() ? server_key() : typed_key;
    app_log().info("[App] Testing the model server at {}", mask_secrets(settings.base_url));
    ServerProbeReport report = probe_server(settings, key, true);
    // The error is masked before it is logged and returned, so the window shows the masked text
    // too.
    report.error = mask_secrets(report.error);
    if (report.fault)
        app_log().warn("[App] Model server test failed: {}", report.error);
    else
        app_log().info("[App] Model server test: reachable, {} models listed, answered in {:.0f} ms",
                       report.models.size(), report.round_trip_ms);
    return report;
}

void SettingsController::language_pair_changed(const std::string& source, const std::string& target) {
    // Only the languages change; the loaded model is kept.
    translator_.update_languages(source, target);
}

}  // namespace qvo
