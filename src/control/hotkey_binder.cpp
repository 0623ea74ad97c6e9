/*
 * Registers the five global hotkeys from the configuration with a keyboard hook and keeps their
 * handles so they can be dropped and registered again. Each registration drops the earlier ones
 * first. While suspended for key recording it only notes that a change was asked for, and resume
 * registers again, logging only if such a change came. Actions come from a callback called on
 * every registration and are matched to HOTKEYS by position.
 */
#include "control/hotkey_binder.h"

#include <utility>

#include "core/ascii.h"
#include "core/config.h"
#include "log/log_utils.h"

namespace qvo {
namespace {

// key is the configuration entry, fallback the hotkey used when it is absent, label the name in
// the log.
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

}  // namespace

HotkeyBinder::HotkeyBinder(Config& config, platform::KeyboardHook* hook, Actions actions)
    : config_(config), hook_(hook), actions_(std::move(actions)) {}

void HotkeyBinder::register_all() { register_configured(true); }

void HotkeyBinder::register_configured(bool report) {
    if (!hook_) return;
    drop_registrations();
    if (suspended_) {
        changed_while_suspended_ = true;
        return;
    }
    const std::vector<std::function<void()>> actions = actions_();
    // Actions beyond the fifth are ignored; with fewer actions, the later hotkeys stay
    // unregistered.
    for (std::size_t i = 0; i < std::size(HOTKEYS) && i < actions.size(); ++i) {
        // Lowercased, so a configured "Ctrl+Alt+S" is registered as "ctrl+alt+s".
        const std::string hotkey = ascii_lower(config_.get_string(HOTKEYS[i].key, HOTKEYS[i].fallback));
        // A hotkey the hook rejects is skipped and the rest are still registered.
        try {
            handles_.push_back(hook_->register_hotkey(hotkey, actions[i]));
            if (report) app_log().info("Successfully hooked global hotkey ({}): {}", HOTKEYS[i].label, hotkey);
        } catch (const std::exception& e) {
            if (report) app_log().error("Failed to hook hotkey {}: {}", hotkey, e.what());
        }
    }
}

void HotkeyBinder::drop_registrations() {
    // Errors are swallowed so that every handle is tried and the list is always emptied.
    for (const platform::HotkeyHandle handle : handles_) {
        try {
            hook_->unregister_hotkey(handle);
        } catch (...) {
        }
    }
    handles_.clear();
}

void HotkeyBinder::suspend() {
    if (suspended_) return;
    suspended_ = true;
    if (hook_) drop_registrations();
    app_log().info("Global hotkeys suspended while a key is recorded");
}

void HotkeyBinder::resume() {
    if (!suspended_) return;
    suspended_ = false;
    app_log().info("Global hotkeys restored");
    // The same keys as before the recording were logged then; only a change is news.
    register_configured(std::exchange(changed_while_suspended_, false));
}

// Asks the hook to drop every registration at once and leaves the suspended state as it is.
void HotkeyBinder::unregister_all() {
    if (hook_) {
        try {
            hook_->unregister_all();
        } catch (...) {
        }
    }
    handles_.clear();
}

// False when there is no hook.
bool HotkeyBinder::is_key_pressed(const std::string& key_name) const {
    return hook_ && hook_->is_key_pressed(key_name);
}

}  // namespace qvo
