#pragma once
// What the control center asks of the engines when settings change: the model, the
// language pair, the glossary, the hotkeys, and the bug report. Every call comes on the
// GUI thread.

#include <string>

#include "core/config.h"
#include "translation/server_probe.h"
#include "translation/server_request.h"

namespace qvo {

class SettingsActions {
public:
    virtual ~SettingsActions() = default;
    // A profile replaced the configuration and the widgets show it: hand the settings to
    // the engines, drop the loaded model, register the hotkeys again and start the
    // warm-up. May throw; the window reports the failure.
    virtual void profile_loaded() = 0;
    // The model settings were checked, stored and saved (Apply on the model tab or the
    // dashboard): hand them to the engine, drop the loaded model and start the warm-up.
    // May throw; the window reports the failure.
    virtual void apply_model_settings() = 0;
    // Source or target language changed; both codes are current.
    virtual void language_pair_changed(const std::string& source, const std::string& target) = 0;
    // The glossary was edited, imported or replaced: the translation engine takes it.
    virtual void glossary_changed(const Json& glossary) = 0;
    // New hotkeys were checked, stored and saved: register the global hotkeys again.
    virtual void hotkeys_changed() = 0;
    // A key recorder starts (true) or ends (false) listening: the global hotkeys are off
    // meanwhile, so the keys pressed are recorded rather than acted on.
    virtual void set_hotkeys_suspended(bool suspended) = 0;
    // Whether the named key ("ctrl", "alt", "shift") is down now; false when nobody can tell.
    virtual bool is_key_pressed(const std::string& key_name) = 0;
    // The About tab's bug-report button.
    virtual void write_support_package() = 0;
    // Whether an API key for the model server is stored. The store is first read here, not
    // at start, so with the server engine off nothing asks the desktop's secret service.
    virtual bool server_key_stored() = 0;
    // Stores the model server's API key (empty: forgets it) and hands it to the engine. May
    // throw; the message never holds the key.
    virtual void store_server_key(const std::string& key) = 0;
    // "Test connection": asks the server with `settings` and `typed_key`, or the stored key
    // when none is typed. Blocks for the server's time: called on a worker thread.
    virtual ServerProbeReport probe_model_server(const ServerSettings& settings, const std::string& typed_key) = 0;
};

}  // namespace qvo
