#pragma once
// What the control center asks of the application that owns the engines, the overlay and
// the run state. Every call comes on the GUI thread.

#include <string>
#include <vector>

#include "core/config.h"

namespace qvo {

class ControlCenterActions {
public:
    virtual ~ControlCenterActions() = default;

    // The start/stop button.
    virtual void toggle_run() = 0;
    // The automatic-mode switch was flipped by the user to `on`.
    virtual void set_auto_mode(bool on) = 0;
    // Titles of the visible windows for the window picker; may throw.
    virtual std::vector<std::string> refresh_window_list() = 0;
    // A window title was picked (already put into the target-window field).
    virtual void select_target_window(const std::string& title) = 0;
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
    // Whether the named key ("ctrl", "alt", "shift") is down now; false when nobody can tell.
    virtual bool is_key_pressed(const std::string& key_name) = 0;
    // The About tab's bug-report button.
    virtual void write_support_package() = 0;
    // The window manager asked to close the control center.
    virtual void close_requested() = 0;
};

}  // namespace qvo
