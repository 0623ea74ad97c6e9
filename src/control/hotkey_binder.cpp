#include "control/hotkey_binder.h"

#include "core/ascii.h"
#include "core/config.h"
#include "log/log_utils.h"

namespace qvo {
namespace {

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

void HotkeyBinder::register_all() {
    if (!hook_) return;
    for (const platform::HotkeyHandle handle : handles_) {
        try {
            hook_->unregister_hotkey(handle);
        } catch (...) {
        }
    }
    handles_.clear();
    const std::vector<std::function<void()>> actions = actions_();
    for (std::size_t i = 0; i < std::size(HOTKEYS) && i < actions.size(); ++i) {
        const std::string hotkey = ascii_lower(config_.get_string(HOTKEYS[i].key, HOTKEYS[i].fallback));
        try {
            handles_.push_back(hook_->register_hotkey(hotkey, actions[i]));
            app_log().info("Successfully hooked global hotkey ({}): {}", HOTKEYS[i].label, hotkey);
        } catch (const std::exception& e) {
            app_log().error("Failed to hook hotkey {}: {}", hotkey, e.what());
        }
    }
}

void HotkeyBinder::unregister_all() {
    if (hook_) {
        try {
            hook_->unregister_all();
        } catch (...) {
        }
    }
    handles_.clear();
}

bool HotkeyBinder::is_key_pressed(const std::string& key_name) const {
    return hook_ && hook_->is_key_pressed(key_name);
}

}  // namespace qvo
