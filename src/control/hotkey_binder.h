#pragma once
// The five global hotkeys, registered from the configuration with run control's actions.
// GUI thread only; without a keyboard hook (no window system) nothing is registered.

#include <functional>
#include <string>
#include <vector>

#include "platform/keyboard_hook.h"

namespace qvo {

class Config;

class HotkeyBinder {
public:
    // The actions in registration order: translate, start/stop, automatic mode, visibility, close.
    using Actions = std::function<std::vector<std::function<void()>>()>;

    HotkeyBinder(Config& config, platform::KeyboardHook* hook, Actions actions);

    // Drops the registrations made before and registers the configured combinations; one
    // that the keyboard refuses is logged and the others still work.
    void register_all();
    void unregister_all();
    // While a key is being recorded the hotkeys are off, so pressing one records it instead of
    // running its action. register_all meanwhile only takes effect at resume.
    void suspend();
    void resume();
    bool is_key_pressed(const std::string& key_name) const;

private:
    // `report` logs each registration and each refusal.
    void register_configured(bool report);
    void drop_registrations();

    Config& config_;
    platform::KeyboardHook* hook_;
    Actions actions_;
    std::vector<platform::HotkeyHandle> handles_;
    bool suspended_ = false;
    bool changed_while_suspended_ = false;  // register_all was asked for meanwhile
};

}  // namespace qvo
