#include <windows.h>

#include <algorithm>
#include <bitset>
#include <future>
#include <thread>

#include "platform/hotkey_registry.h"
#include "platform/keyboard_hook.h"
#include "platform/platform_error.h"
#include "platform/platform_log.h"
#include "platform/win32/win32_keys.h"

namespace qvo::platform {
namespace {

using KeyState = std::bitset<256>;

HeldModifiers held_modifiers(const KeyState& down) {
    return {down[VK_LCONTROL] || down[VK_RCONTROL] || down[VK_CONTROL],
            down[VK_LMENU] || down[VK_RMENU] || down[VK_MENU],
            down[VK_LSHIFT] || down[VK_RSHIFT] || down[VK_SHIFT]};
}

bool is_down_now(int key) { return (GetAsyncKeyState(key) & 0x8000) != 0; }

KeyState keys_down_now() {
    KeyState down;
    for (int key = 1; key < 256; ++key) down[key] = is_down_now(key);
    return down;
}

// A low-level keyboard hook sees every key of the session and passes it on unchanged. The
// system calls it on the thread that installed it, from that thread's message loop, so the
// hook has a thread of its own and hands matches to the caller's poster.
class Win32KeyboardHook final : public KeyboardHook {
public:
    explicit Win32KeyboardHook(TaskPoster post)
        : post_(std::move(post)), registry_([](const std::string& name) {
              const auto keys = win32::virtual_keys_for_key(name);
              return HotkeyRegistry::KeyCodes(keys.begin(), keys.end());
          }) {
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
        return registry_.add(combination, std::move(callback));
    }

    void unregister_hotkey(HotkeyHandle handle) override { registry_.remove(handle); }

    void unregister_all() override { registry_.clear(); }

    // The whole combination: its modifiers and its key. An unknown name has no keys: "not
    // pressed".
    bool is_key_pressed(const std::string& key_name) override {
        const KeyState down = keys_down_now();
        return registry_.is_held(key_name, held_modifiers(down), [&](const HotkeyRegistry::KeyCodes& keys) {
            return std::any_of(keys.begin(), keys.end(), [&](unsigned long key) { return key < 256 && down[key]; });
        });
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

    // A key-up the hook never saw (the system skips a hook that answers too slowly; a secure
    // desktop hides keys from it) would leave a key held for good. So at every key-down the
    // modifiers are read again from the system, and a key marked down that the system has up
    // is pressed anew, not repeated. The system's state still lacks the key being handled.
    void handle_key(unsigned key, bool pressed) {
        if (!pressed) {
            down_[key] = false;
            return;
        }
        for (const int modifier : {VK_LCONTROL, VK_RCONTROL, VK_CONTROL, VK_LMENU, VK_RMENU, VK_MENU, VK_LSHIFT,
                                   VK_RSHIFT, VK_SHIFT})
            if (static_cast<unsigned>(modifier) != key) down_[modifier] = is_down_now(modifier);
        if (down_[key] && is_down_now(static_cast<int>(key))) return;  // auto-repeat
        const HeldModifiers held = held_modifiers(down_);
        down_[key] = true;
        fire_matching(key, held);
    }

    void fire_matching(unsigned key, const HeldModifiers& held) {
        for (auto& callback : registry_.matching(held, {key})) {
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
    HotkeyRegistry registry_;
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
