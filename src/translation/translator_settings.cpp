#include "translation/translator_settings.h"

namespace qvo {

TranslatorSettings translator_settings(const Config& config) {
    TranslatorSettings s;
    s.glossary = config.get("glossary", Json::object());
    s.engine_mode = "local_gguf";
    s.model_path = config.get_string("model_path", "");
    s.n_gpu_layers = static_cast<int>(config.get_int("n_gpu_layers", -1));
    s.system_prompt = config.get_string("system_prompt", "");
    s.n_ctx = static_cast<int>(config.get_int("n_ctx", 2048));
    s.use_chunking = config.get_bool("use_translation_chunking", false);
    s.constrain_answer = config.get_bool("constrain_model_answer", true);
    s.source_lang = config.get_string("source_lang", "en");
    s.target_lang = config.get_string("target_lang", "ko");
    s.enable_failure_logging = config.get_bool("enable_failure_logging", false);
    return s;
}

}  // namespace qvo
