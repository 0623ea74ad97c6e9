#include "control/settings_controller.h"

#include "log/crash_hooks.h"
#include "translation/local_model.h"
#include "translation/translator_settings.h"

namespace qvo {

SettingsController::SettingsController(Config& config, LlmTranslator& translator, HotkeyBinder& hotkeys,
                                       StatusLines& status, std::function<void()> write_support_package)
    : config_(config), translator_(translator), hotkeys_(hotkeys), status_(status),
      write_support_package_(std::move(write_support_package)) {}

void SettingsController::start_warmup() {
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
    status_.set_model("Testing Connection...");
    start_warmup();
}

void SettingsController::profile_loaded() {
    config_.set("engine_mode", "local_gguf");
    apply_translator_settings();
    hotkeys_.register_all();
    reload_model();
}

void SettingsController::apply_model_settings() {
    apply_translator_settings();
    reload_model();
}

void SettingsController::language_pair_changed(const std::string& source, const std::string& target) {
    translator_.update_languages(source, target);
}

}  // namespace qvo
