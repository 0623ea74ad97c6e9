#pragma once
// System-wide key combinations that never swallow the key: the focused program still gets
// every key. Create and destroy on the GUI thread; callbacks run on the GUI thread, handed
// over by the caller's poster.

#include <functional>
#include <memory>
#include <string>

namespace qvo::platform {

using HotkeyHandle = int;

// Runs a task on the GUI thread (some time later, in the order posted); callable from any thread.
using TaskPoster = std::function<void(std::function<void()>)>;

class KeyboardHook {
public:
    virtual ~KeyboardHook() = default;
    // Fires `callback` when exactly the combination's modifiers are held and its key goes
    // down. Throws PlatformError with a message for a name the keyboard does not know.
    virtual HotkeyHandle register_hotkey(const std::string& combination, std::function<void()> callback) = 0;
    virtual void unregister_hotkey(HotkeyHandle handle) = 0;
    virtual void unregister_all() = 0;
    // Whether the named key is down now ("shift" means either Shift key); false for unknown
    // names and on any failure.
    virtual bool is_key_pressed(const std::string& key_name) = 0;
};

// Throws PlatformError when there is no display. Without a poster the X11 backend posts to
// the toolkit's event loop of the creating thread; the Windows backend, built without the
// toolkit, needs one.
std::unique_ptr<KeyboardHook> create_keyboard_hook(TaskPoster post = {});

}  // namespace qvo::platform
