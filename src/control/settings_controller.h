#pragma once
// The engines behind the control center's settings: the model and its warm-up, the
// language pair, the glossary, the hotkeys and the bug report. GUI thread, apart from the
// warm-up's own thread.

#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "control/hotkey_binder.h"
#include "control/settings_actions.h"
#include "control/status_lines.h"
#include "translation/llm_translator.h"
#include "translation/server_key_store.h"

namespace qvo {

class SettingsController final : public SettingsActions {
public:
    // `write_support_package` asks where to write the package and reports how it went.
    SettingsController(Config& config, LlmTranslator& translator, HotkeyBinder& hotkeys, StatusLines& status,
                       ServerKeyStore& keys, std::function<void()> write_support_package);

    // Loads the model on a thread of its own and reports on the model's status line.
    void start_warmup();

    void profile_loaded() override;
    void apply_model_settings() override;
    void language_pair_changed(const std::string& source, const std::string& target) override;
    void glossary_changed(const Json& glossary) override { translator_.update_glossary(glossary); }
    void hotkeys_changed() override { hotkeys_.register_all(); }
    void set_hotkeys_suspended(bool suspended) override { suspended ? hotkeys_.suspend() : hotkeys_.resume(); }
    bool is_key_pressed(const std::string& key_name) override { return hotkeys_.is_key_pressed(key_name); }
    void write_support_package() override { write_support_package_(); }
    bool server_key_stored() override { return !server_key().empty(); }
    void store_server_key(const std::string& key) override;
    ServerProbeReport probe_model_server(const ServerSettings& settings, const std::string& typed_key) override;
    // Reads the stored key into the engine when the server engine is on; call before the
    // first warm-up.
    void load_server_key_if_used();

private:
    void apply_translator_settings();
    void reload_model();
    // The stored key, read from the store once and handed to the engine. Any thread.
    std::string server_key();

    Config& config_;
    LlmTranslator& translator_;
    HotkeyBinder& hotkeys_;
    StatusLines& status_;
    ServerKeyStore& keys_;
    std::mutex key_mutex_;
    std::optional<std::string> key_;  // read from the store yet?
    std::function<void()> write_support_package_;
};

}  // namespace qvo
