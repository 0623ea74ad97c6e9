#pragma once
// The registered key combinations of a keyboard hook, kept the same way by every backend;
// keys are the backend's own codes (key symbols, virtual keys). Safe to use from the GUI
// thread and the hook's thread at once.

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/hotkey_names.h"
#include "platform/keyboard_hook.h"

namespace qvo::platform {

class HotkeyRegistry {
public:
    using KeyCodes = std::vector<unsigned long>;
    // The codes of a key name; empty for names the keyboard does not know.
    using KeyLookup = std::function<KeyCodes(const std::string&)>;

    explicit HotkeyRegistry(KeyLookup codes_for) : codes_for_(std::move(codes_for)) {}

    // Throws PlatformError for a malformed combination or an unknown key.
    HotkeyHandle add(const std::string& combination, std::function<void()> callback);
    void remove(HotkeyHandle handle);
    void clear();
    // The callbacks of the combinations whose modifiers are exactly `held` and whose key has
    // one of `codes` (a key can have several: as typed and as printed on it).
    std::vector<std::function<void()>> matching(const HeldModifiers& held, const KeyCodes& codes) const;
    // The codes of the key a name or combination ends with; empty when unknown or malformed.
    KeyCodes codes_of(const std::string& key_name) const;
    // Whether the whole combination is held: each of its modifiers is in `held` and its key
    // is down, as `key_down` answers for the key's codes (a modifier named as the key counts
    // through `held`). False for a malformed or unknown combination.
    bool is_held(const std::string& combination, const HeldModifiers& held,
                 const std::function<bool(const KeyCodes&)>& key_down) const;

private:
    struct Registration {
        HeldModifiers modifiers;
        KeyCodes codes;
        std::function<void()> callback;
    };

    KeyLookup codes_for_;
    mutable std::mutex mutex_;
    std::map<HotkeyHandle, Registration> registrations_;
    HotkeyHandle next_handle_ = 1;
};

}  // namespace qvo::platform
