/*
 * Resolves the configured model path, loads the model through the supplied loader with a
 * flash-attention fallback, and runs the warm-up that reports engine status.
 * warmup_and_check_local_gguf reads the settings once. With a server enabled, it only probes the
 * server. Otherwise it loads through the translator's init_local_gguf, then computes the shared
 * prompt prefix before reporting success. Status texts go out through `set_status`, and failure
 * reasons through the optional `on_failure`.
 */
#include "translation/local_model.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "core/paths.h"
#include "log/log_utils.h"
#include "log/secret_masking.h"
#include "translation/llm_translator.h"
#include "translation/server_probe.h"

namespace qvo {

// Example: "models\\a.gguf" becomes "models/a.gguf" and resolves to program_dir/models/a.gguf. An
// absolute path is returned unchanged.
std::filesystem::path resolve_model_path(std::string_view model_path, const std::filesystem::path& program_dir) {
    if (model_path.empty()) return program_dir / "models" / DEFAULT_MODEL_FILE;
    std::string portable(model_path);
    // Separators are converted before the path is built, so Windows-style components split
    // correctly on any platform.
    std::replace(portable.begin(), portable.end(), '\\', '/');
    const std::filesystem::path path(portable);
    return path.is_absolute() ? path : program_dir / path;
}

void setup_cuda_dlls() {}

std::shared_ptr<CompletionModel> load_local_gguf(const ModelLoader& loader, ModelLoadParams params) {
    setup_cuda_dlls();
    const std::filesystem::path path = resolve_model_path(params.path, program_dir());
    // Checked before calling the loader, so the error names the resolved path that was actually
    // searched.
    if (!std::filesystem::exists(path)) throw std::runtime_error("GGUF model file not found at: " + path.string());
    translator_log().info("Initializing Local GGUF engine with Flash Attention: {} (n_gpu_layers={})", path.string(),
                          params.n_gpu_layers);
    // The loader receives the resolved path, not the configured one.
    params.path = path.string();
    params.flash_attn = true;
    std::shared_ptr<CompletionModel> model;
    try {
        model = loader(params);
    } catch (const UnsupportedChatTemplate&) {
        throw;  // the file's template is the same without flash attention
    } catch (const std::exception& e) {
        translator_log().warn("Flash Attention failed or not supported. Retrying without Flash Attention: {}", e.what());
        params.flash_attn = false;
        model = loader(params);
    }
    // A loader that returns null without throwing is turned into an error here.
    if (!model) throw std::runtime_error("the model loader returned no instance");
    translator_log().info("Chat template: {}", describe(model->chat_format()));
    return model;
}

std::string loading_status(int percent) {
    return std::string(STATUS_LOADING_MODEL) + " " + std::to_string(percent) + "%";
}

namespace {

// The server's warm-up: nothing to load, so it asks whether the server answers (a model list
// costs no tokens) and reports that instead.
void check_model_server(const ServerSettings& server, const std::string& api_key,
                        const std::function<void(const std::string&)>& set_status,
                        const std::function<void(const std::string&)>& on_failure) {
    set_status(std::string(STATUS_CONNECTING_SERVER));
    const ServerProbeReport report = probe_server(server, api_key, false);
    // On failure, the raw error is logged. `on_failure` gets it with secrets masked.
    if (report.fault) app_log().warn("[App] Model server check failed: {}", report.error);
    set_status(std::string(report.fault ? STATUS_SERVER_UNREACHABLE : STATUS_CONNECTED_SERVER));
    if (report.fault && on_failure) on_failure(mask_secrets(report.error));
}

}  // namespace

void warmup_and_check_local_gguf(LlmTranslator& translator, const std::function<void(const std::string&)>& set_status,
                                 const std::function<void(const std::string&)>& on_failure) {
    // Server mode skips the local load entirely and returns after the probe.
    if (const TranslatorSettings s = translator.settings(); s.server.enabled) {
        check_model_server(s.server, translator.server_api_key(), set_status, on_failure);
        return;
    }
    set_status(std::string(STATUS_LOADING_MODEL));
    std::string failure;
    try {
        // Each progress percentage becomes a status line; for example, 42 gives "Loading Local
        // Model... 42%".
        translator.init_local_gguf([&set_status](int percent) { set_status(loading_status(percent)); });
    } catch (const std::exception& e) {
        // Exceptions are captured rather than rethrown, which is what keeps this function from
        // ever throwing.
        failure = e.what();
    } catch (...) {
        // Exceptions not derived from std::exception still produce a non-empty failure text, so
        // the failure branch below is taken.
        failure = "unknown error";
    }
    if (failure.empty()) {
        // Reported loaded only with the shared prefix computed, so a request sent at that
        // moment costs what later ones do.
        translator.warm_prefix();
        set_status(std::string(STATUS_CONNECTED));
        return;
    }
    // Logged first, then the status, then the optional `on_failure` callback with the unmasked
    // library text.
    app_log().warn("[App] Local model check failed: {}", failure);
    set_status(std::string(STATUS_LOAD_FAILED));
    if (on_failure) on_failure(failure);
}

}  // namespace qvo
