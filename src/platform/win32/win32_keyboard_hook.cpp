#include <windows.h>

#include <algorithm>
#include <bitset>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "platform/hotkey_names.h"
#include "platform/keyboard_hook.h"
#include "platform/platform_error.h"
#include "platform/platform_log.h"
#include "platform/win32/win32_keys.h"

namespace qvo::platform {
namespace {

using KeyState = std::bitset<256>;

struct Modifiers {
    bool ctrl = false, alt = false, shift = false;
    bool operator==(const Modifiers&) const = default;
};

struct Registration {
    Modifiers modifiers;
    std::vector<unsigned> keys;
    std::function<void()> callback;
};

bool contains(const std::vector<unsigned>& keys, unsigned key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

Modifiers held_modifiers(const KeyState& down) {
    return {down[VK_LCONTROL] || down[VK_RCONTROL] || down[VK_CONTROL],
            down[VK_LMENU] || down[VK_RMENU] || down[VK_MENU],
            down[VK_LSHIFT] || down[VK_RSHIFT] || down[VK_SHIFT]};
}

KeyState keys_down_now() {
    KeyState down;
    for (int key = 1; key < 256; ++key) down[key] = (GetAsyncKeyState(key) & 0x8000) != 0;
    return down;
}

// A low-level keyboard hook sees every key of the session and passes it on unchanged. The
// system calls it on the thread that installed it, from that thread's message loop, so the
// hook has a thread of its own and hands matches to the caller's poster.
class Win32KeyboardHook final : public KeyboardHook {
public:
    explicit Win32KeyboardHook(TaskPoster post) : post_(std::move(post)) {
        if (!post_) throw PlatformError("the keyboard hook needs a poster to reach the GUI thread");
        std::promise<DWORD> started;
        auto result = started.get_future();
        thread_ = std::thread([this, &started] { run(started); });
        if (const DWORD error = result.get()) {
            thread_.join();
            throw PlatformError("installing the keyboard hook failed (error " + std::to_string(error) + ")");
        }
    }

    ~Win32KeyboardHook() override {
        PostThreadMessageW(thread_id_, WM_QUIT, 0, 0);
        thread_.join();
    }

    HotkeyHandle register_hotkey(const std::string& combination, std::function<void()> callback) override {
        HotkeyCombo combo;
        try {
            combo = parse_hotkey(combination);
        } catch (const std::invalid_argument& error) {
            throw PlatformError(error.what());
        }
        auto keys = win32::virtual_keys_for_key(combo.key);
        if (keys.empty()) throw PlatformError("unknown key name '" + combo.key + "'");
        std::lock_guard lock(mutex_);
        registrations_[next_handle_] = {{combo.ctrl, combo.alt, combo.shift}, std::move(keys), std::move(callback)};
        return next_handle_++;
    }

    void unregister_hotkey(HotkeyHandle handle) override {
        std::lock_guard lock(mutex_);
        registrations_.erase(handle);
    }

    void unregister_all() override {
        std::lock_guard lock(mutex_);
        registrations_.clear();
    }

    bool is_key_pressed(const std::string& key_name) override {
        try {
            for (unsigned key : win32::virtual_keys_for_key(parse_hotkey(key_name).key))
                if (GetAsyncKeyState(static_cast<int>(key)) & 0x8000) return true;
        } catch (const std::exception&) {
            // An unknown name counts as "not pressed".
        }
        return false;
    }

private:
    // The hook procedure has no context argument; each hook thread knows its own object.
    static thread_local Win32KeyboardHook* current_;

    void run(std::promise<DWORD>& started) {
        thread_id_ = GetCurrentThreadId();
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);  // the queue exists before anyone posts to it
        current_ = this;
        down_ = keys_down_now();
        const HHOOK hook =
            SetWindowsHookExW(WH_KEYBOARD_LL, &Win32KeyboardHook::procedure, GetModuleHandleW(nullptr), 0);
        started.set_value(hook ? 0 : GetLastError());
        if (!hook) return;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
        UnhookWindowsHookEx(hook);
    }

    static LRESULT CALLBACK procedure(int code, WPARAM event, LPARAM data) {
        if (code == HC_ACTION && current_) {
            const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(data);
            if (key->vkCode < 256) current_->handle_key(key->vkCode, event == WM_KEYDOWN || event == WM_SYSKEYDOWN);
        }
        return CallNextHookEx(nullptr, code, event, data);
    }

    void handle_key(unsigned key, bool pressed) {
        if (!pressed) {
            down_[key] = false;
            return;
        }
        if (down_[key]) return;  // auto-repeat
        const Modifiers held = held_modifiers(down_);
        down_[key] = true;
        fire_matching(key, held);
    }

    void fire_matching(unsigned key, const Modifiers& held) {
        std::vector<std::function<void()>> callbacks;
        {
            std::lock_guard lock(mutex_);
            for (const auto& [handle, registration] : registrations_)
                if (registration.modifiers == held && contains(registration.keys, key))
                    callbacks.push_back(registration.callback);
        }
        for (auto& callback : callbacks) {
            post_([callback = std::move(callback)] {
                try {
                    callback();
                } catch (const std::exception& error) {
                    log_warning(std::string("Hotkey action failed: ") + error.what());
                } catch (...) {
                    log_warning("Hotkey action failed");
                }
            });
        }
    }

    TaskPoster post_;
    std::mutex mutex_;
    std::map<HotkeyHandle, Registration> registrations_;
    HotkeyHandle next_handle_ = 1;
    KeyState down_;  // the hook thread's own view of the keyboard
    DWORD thread_id_ = 0;
    std::thread thread_;
};

thread_local Win32KeyboardHook* Win32KeyboardHook::current_ = nullptr;

}  // namespace

std::unique_ptr<KeyboardHook> create_keyboard_hook(TaskPoster post) {
    return std::make_unique<Win32KeyboardHook>(std::move(post));
}

}  // namespace qvo::platform
