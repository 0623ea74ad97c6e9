/*
 * Fires registered hotkeys from key presses anywhere on the X server. A worker thread on its own
 * connection selects XInput 2 raw key events on the root window and keeps a bitset of the keys
 * that are down. On each fresh press it works out the held modifiers and the key's symbols, asks
 * the registry for matching callbacks, and posts each one to the GUI side. is_key_pressed works
 * separately: under a mutex it reads the server's current keymap through a second connection. The
 * destructor wakes the worker through an eventfd and joins it before closing that descriptor.
 */
#include <QObject>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <bitset>
#include <mutex>
#include <thread>

#include "log/crash_hooks.h"
#include "log/log_utils.h"
#include "platform/hotkey_registry.h"
#include "platform/keyboard_hook.h"
#include "platform/platform_error.h"
#include "platform/x11/x11_keys.h"
#include "platform/x11/xlib.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XInput2.h>

namespace qvo::platform {
namespace {

using namespace x11;
using KeyState = std::bitset<256>;

// `opcode` receives the extension's major opcode, which handle_event compares against to pick out
// its events. The version request asks for 2.0, and the server's reply must be at least major
// version 2.
bool has_xinput2(Display* display, int* opcode) {
    int event = 0, error = 0;
    if (!XQueryExtension(display, "XInputExtension", opcode, &event, &error)) return false;
    int major = 2, minor = 0;
    return XIQueryVersion(display, &major, &minor) == Success && major >= 2;
}

// XQueryKeymap gives 32 bytes with one bit per keycode, low bit first; keycode 37, for example, is
// byte 4, bit 5.
KeyState keys_down(Display* display) {
    char keymap[32] = {};
    XQueryKeymap(display, keymap);
    KeyState down;
    for (int code = 0; code < 256; ++code) down[code] = (keymap[code / 8] >> (code % 8)) & 1;
    return down;
}

// NoSymbol never matches, even when the list holds it.
bool contains(const std::vector<KeySym>& keysyms, KeySym keysym) {
    return keysym != NoSymbol && std::find(keysyms.begin(), keysyms.end(), keysym) != keysyms.end();
}

// Watches raw key events of the whole server on a connection of its own; the events are
// copies, so the focused program still receives every key.
class X11KeyboardHook final : public KeyboardHook {
public:
    explicit X11KeyboardHook(TaskPoster post)
        : post_(std::move(post)),
          registry_([](const std::string& name) {
              // The registry's key codes are key symbols here, resolved from names by
              // keysyms_for_key.
              const auto keysyms = keysyms_for_key(name);
              return HotkeyRegistry::KeyCodes(keysyms.begin(), keysyms.end());
          }),
          query_display_(open_display()),
          wake_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
        int opcode = 0;
        if (!has_xinput2(query_display_.get(), &opcode)) throw PlatformError("the X server lacks XInput 2");
        if (wake_fd_ < 0) throw PlatformError("eventfd failed");
        // Started last, so run() only sees members that are already built.
        thread_ = named_thread("KeyboardHook", [this] { run(); });
    }

    ~X11KeyboardHook() override {
        const std::uint64_t one = 1;
        // Makes the eventfd readable, which ends run()'s poll. The join comes before close so the
        // worker never polls a closed descriptor.
        [[maybe_unused]] const auto written = write(wake_fd_, &one, sizeof one);
        if (thread_.joinable()) thread_.join();
        close(wake_fd_);
    }

    HotkeyHandle register_hotkey(const std::string& combination, std::function<void()> callback) override {
        return registry_.add(combination, std::move(callback));
    }

    void unregister_hotkey(HotkeyHandle handle) override { registry_.remove(handle); }

    void unregister_all() override { registry_.clear(); }

    // The whole combination: "ctrl+alt+i" needs Ctrl and Alt as well as I, and a shifted
    // symbol ("shift+!") is the key that types it with Shift held.
    bool is_key_pressed(const std::string& key_name) override {
        try {
            std::lock_guard lock(query_mutex_);
            Display* display = query_display_.get();
            // A fresh snapshot from the server, independent of the worker thread's tracked state.
            const KeyState down = keys_down(display);
            const HeldModifiers held = held_modifiers(display, down);
            int min_code = 0, max_code = 0;
            XDisplayKeycodes(display, &min_code, &max_code);
            // The registry gets the held modifiers and a test of whether any down key yields one
            // of the given symbols.
            return registry_.is_held(key_name, held, [&](const HotkeyRegistry::KeyCodes& codes) {
                for (int code = min_code; code <= max_code && code < 256; ++code) {
                    if (!down[code]) continue;
                    if (contains(codes, XkbKeycodeToKeysym(display, code, 0, 0))) return true;
                    // The shifted level counts only while Shift is down, so "shift+!" matches the
                    // key that types "!".
                    if (held.shift && contains(codes, XkbKeycodeToKeysym(display, code, 0, 1))) return true;
                }
                return false;
            });
        } catch (const std::exception&) {
            // An unknown name or a lost connection counts as "not pressed".
        }
        // Also reached when no down key matches.
        return false;
    }

private:
    void run() {
        const DisplayPtr display = open_display();
        int opcode = 0;
        // The constructor already checked this on its own connection; a failure here just ends the
        // thread quietly.
        if (!has_xinput2(display.get(), &opcode)) return;
        unsigned char mask_bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(mask_bits, XI_RawKeyPress);
        XISetMask(mask_bits, XI_RawKeyRelease);
        // All master devices, selected on the root window: raw events arrive whichever window has
        // the focus.
        XIEventMask mask{XIAllMasterDevices, sizeof mask_bits, mask_bits};
        XISelectEvents(display.get(), DefaultRootWindow(display.get()), &mask, 1);
        // The selection is in effect before the snapshot, so a key pressed after the snapshot
        // still arrives as an event.
        XSync(display.get(), False);
        // Keys already held at start count as down, so their first release is tracked and they
        // cannot fire as new presses.
        KeyState down = keys_down(display.get());

        pollfd fds[2] = {{ConnectionNumber(display.get()), POLLIN, 0}, {wake_fd_, POLLIN, 0}};
        while (true) {
            while (XPending(display.get())) handle_event(display.get(), opcode, down);
            if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
            // The eventfd is never read, so once it is written it keeps ending the loop.
            if (fds[1].revents & POLLIN) return;
            if (fds[0].revents & (POLLERR | POLLHUP)) return;
        }
    }

    void handle_event(Display* display, int opcode, KeyState& down) {
        XEvent event;
        XNextEvent(display, &event);
        XGenericEventCookie* cookie = &event.xcookie;
        // Only events of this extension whose data could be fetched are handled. Returning before
        // XFreeEventData is correct, since the data was never fetched in that case.
        if (cookie->type != GenericEvent || cookie->extension != opcode || !XGetEventData(display, cookie)) return;
        const auto* raw = static_cast<const XIRawEvent*>(cookie->data);
        const int code = raw->detail;
        if (code >= 0 && code < 256) {
            if (cookie->evtype == XI_RawKeyRelease) {
                down[code] = false;
            } else if (cookie->evtype == XI_RawKeyPress && !down[code]) {
                // Modifiers are taken before the new key is marked down, so pressing Ctrl alone
                // does not count Ctrl as held for itself.
                const HeldModifiers held = held_modifiers(display, down);
                down[code] = true;
                fire_matching(display, code, held);
            }
        }
        XFreeEventData(display, cookie);
    }

    static HeldModifiers held_modifiers(Display* display, const KeyState& down) {
        HeldModifiers held;
        for (int code = 0; code < 256; ++code) {
            if (!down[code]) continue;
            // Each key's unshifted symbol; Meta counts as Alt.
            switch (XkbKeycodeToKeysym(display, code, 0, 0)) {
                case XK_Control_L: case XK_Control_R: held.ctrl = true; break;
                case XK_Alt_L: case XK_Alt_R: case XK_Meta_L: case XK_Meta_R: held.alt = true; break;
                case XK_Shift_L: case XK_Shift_R: held.shift = true; break;
                default: break;
            }
        }
        return held;
    }

    // The key as typed ("!" with Shift) and as printed on it ("1"), so both spellings match.
    void fire_matching(Display* display, int code, const HeldModifiers& held) {
        HotkeyRegistry::KeyCodes keysyms;
        for (const KeySym keysym : {XkbKeycodeToKeysym(display, code, 0, 0),
                                    held.shift ? XkbKeycodeToKeysym(display, code, 0, 1) : KeySym(NoSymbol)})
            if (keysym != NoSymbol) keysyms.push_back(keysym);
        // Each callback runs wrapped, so a throwing action is logged and never reaches the loop
        // that runs it.
        for (auto& callback : registry_.matching(held, keysyms)) {
            auto task = [callback = std::move(callback)] {
                try {
                    callback();
                } catch (...) {
                    log_exception(app_log(), "Hotkey action failed");
                }
            };
            // Without a poster, the task is queued to context_ and runs on the thread that created
            // the hook.
            if (post_)
                post_(std::move(task));
            else
                QMetaObject::invokeMethod(&context_, std::move(task), Qt::QueuedConnection);
        }
    }

    TaskPoster post_;
    HotkeyRegistry registry_;
    QObject context_;  // lives on the creating (GUI) thread: posted callbacks run there
    // Guards query_display_, since is_key_pressed may be called from any thread and an Xlib
    // connection is not shared safely across threads.
    std::mutex query_mutex_;
    DisplayPtr query_display_;
    int wake_fd_ = -1;
    std::thread thread_;
};

}  // namespace

std::unique_ptr<KeyboardHook> create_keyboard_hook(TaskPoster post) {
    return std::make_unique<X11KeyboardHook>(std::move(post));
}

}  // namespace qvo::platform
