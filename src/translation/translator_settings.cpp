/*
 * Reads the translator's settings out of the configuration key by key, each with a fallback used
 * when the key is absent. translator_settings fills the general fields and then embeds the result
 * of server_settings, so the server block is read by the same code whether it is asked for alone
 * or as part of the whole.
 */
#include "translation/translator_settings.h"

namespace qvo {

TranslatorSettings translator_settings(const Config& config) {
    TranslatorSettings s;
    s.glossary = config.get("glossary", Json::object());
    // The engine mode is fixed here, and no configuration key changes it.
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
    s.server = server_settings(config);
    return s;
}

ServerSettings server_settings(const Config& config) {
    ServerSettings s;
    s.enabled = config.get_bool("server_engine_enabled", false);
    // Fields read with s.base_url, s.timeout_s or s.connect_timeout_s as fallback keep
    // ServerSettings' own default when the key is missing.
    s.base_url = config.get_string("server_base_url", s.base_url);
    s.model = config.get_string("server_model", "");
    s.api = server_api_from(config.get_string("server_api", "chat"));
    s.timeout_s = config.get_double("server_timeout_s", s.timeout_s);
    s.connect_timeout_s = config.get_double("server_connect_timeout_s", s.connect_timeout_s);
    s.send_schema = config.get_bool("server_send_schema", true);
    // Only string elements of an array are kept: a value that is not an array, or a non-string
    // element, is skipped without error, so a malformed list leaves insecure_hosts empty or
    // partial.
    const Json hosts = config.get("server_insecure_hosts", Json::array());
    if (hosts.is_array())
        for (const Json& host : hosts)
            if (host.is_string()) s.insecure_hosts.push_back(host.get<std::string>());
    return s;
}

}  // namespace qvo
