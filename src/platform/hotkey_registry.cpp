/*
 * Keeps registered combinations in a map from handle to modifiers, key codes and callback, all
 * guarded by one mutex. add parses the text and resolves its key through the backend's lookup.
 * matching copies out the callbacks that fit a key event, so the caller runs them after the lock
 * is released. is_held checks a combination against live key state and does not consult the
 * registrations.
 */
#include "platform/hotkey_registry.h"

#include <algorithm>
#include <stdexcept>

#include "platform/hotkey_names.h"
#include "platform/platform_error.h"

namespace qvo::platform {

HotkeyHandle HotkeyRegistry::add(const std::string& combination, std::function<void()> callback) {
    HotkeyCombo combo;
    try {
        combo = parse_hotkey(combination);
    } catch (const std::invalid_argument& error) {
        // Parse failures are rethrown as PlatformError, so callers see one exception type for
        // malformed text and for unknown keys.
        throw PlatformError(error.what());
    }
    // The lookup runs before the lock is taken, so the lock is never held during it.
    KeyCodes codes = codes_for_(combo.key);
    if (codes.empty()) throw PlatformError("unknown key name '" + combo.key + "'");
    std::lock_guard lock(mutex_);
    registrations_[next_handle_] = {{combo.ctrl, combo.alt, combo.shift}, std::move(codes), std::move(callback)};
    // Handles start at 1 and only increase, so a removed handle is not handed out again;
    // registering the same combination twice keeps both registrations.
    return next_handle_++;
}

void HotkeyRegistry::remove(HotkeyHandle handle) {
    std::lock_guard lock(mutex_);
    // An unknown or already removed handle changes nothing.
    registrations_.erase(handle);
}

void HotkeyRegistry::clear() {
    std::lock_guard lock(mutex_);
    registrations_.clear();
}

std::vector<std::function<void()>> HotkeyRegistry::matching(const HeldModifiers& held, const KeyCodes& codes) const {
    const auto has_code = [&](const Registration& registration) {
        return std::any_of(codes.begin(), codes.end(), [&](unsigned long code) {
            return std::find(registration.codes.begin(), registration.codes.end(), code) != registration.codes.end();
        });
    };
    std::vector<std::function<void()>> callbacks;
    std::lock_guard lock(mutex_);
    for (const auto& [handle, registration] : registrations_)
        if (registration.modifiers == held && has_code(registration)) callbacks.push_back(registration.callback);
    return callbacks;
}

HotkeyRegistry::KeyCodes HotkeyRegistry::codes_of(const std::string& key_name) const {
    try {
        // A whole combination works too; only its last key is looked up, so "ctrl+s" gives the
        // codes of "s".
        return codes_for_(parse_hotkey(key_name).key);
    } catch (const std::invalid_argument&) {
        return {};
    }
}

bool HotkeyRegistry::is_held(const std::string& combination, const HeldModifiers& held,
                             const std::function<bool(const KeyCodes&)>& key_down) const {
    HotkeyCombo combo;
    try {
        combo = parse_hotkey(combination);
    } catch (const std::invalid_argument&) {
        return false;
    }
    // Unlike matching, extra held modifiers do not stop this from answering true.
    if ((combo.ctrl && !held.ctrl) || (combo.alt && !held.alt) || (combo.shift && !held.shift)) return false;
    // When the key is itself a modifier, as in "ctrl+shift", its state comes from held rather than
    // from key_down.
    const std::string modifier = modifier_name(combo.key);
    if (modifier == "ctrl") return held.ctrl;
    if (modifier == "alt") return held.alt;
    if (modifier == "shift") return held.shift;
    const KeyCodes codes = codes_for_(combo.key);
    return !codes.empty() && key_down(codes);
}

}  // namespace qvo::platform
