/*
 * Tests the keyboard hook by injecting real key events with SendInput and checking which
 * registered callbacks run. The hook hands each callback to a poster the fixture supplies, which
 * queues it under a mutex, and the test thread drains that queue itself, standing in for a GUI
 * thread. Every sent sequence ends with an F8 press whose registered callback bumps a counter.
 * Once that counter moves, every earlier key has been processed, so results are checked without
 * fixed sleeps.
 */
#include <gtest/gtest.h>

#include <deque>
#include <mutex>

#include "platform/keyboard_hook.h"
#include "platform/platform_error.h"
#include "test_windows.h"

namespace qvo::test {
namespace {

// What a sequence sends: a key going down (true) or up (false).
struct KeyEvent {
    WORD key;
    bool down;
};

// Builds one INPUT per event carrying both the virtual key and its scan code, and injects them all
// in one SendInput call; SendInput returns how many events it inserted, so the assertion fails if
// any were dropped.
void send(const std::vector<KeyEvent>& events) {
    std::vector<INPUT> inputs;
    for (const auto& event : events) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = event.key;
        input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(event.key, MAPVK_VK_TO_VSC));
        input.ki.dwFlags = event.down ? 0 : KEYEVENTF_KEYUP;
        inputs.push_back(input);
    }
    ASSERT_EQ(SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)), inputs.size());
}

// Presses in the given order, then releases in reverse: press({VK_CONTROL, 'T'}) gives Ctrl down,
// T down, T up, Ctrl up, as when typing a combination.
std::vector<KeyEvent> press(std::vector<WORD> keys) {
    std::vector<KeyEvent> events;
    for (WORD key : keys) events.push_back({key, true});
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) events.push_back({*it, false});
    return events;
}

// Posted callbacks wait here until the test (the "GUI thread") runs them.
class KeyboardHookTest : public ::testing::Test {
protected:
    void SetUp() override {
        hook_ = platform::create_keyboard_hook([this](std::function<void()> task) {
            std::lock_guard lock(mutex_);
            posted_.push_back(std::move(task));
        });
        // Every sequence ends with F8; once it fired, the keys before it were all seen.
        hook_->register_hotkey("f8", [this] { ++sentinel_; });
    }

    // Swaps the queue out under the lock and runs the tasks outside it, so the hook can keep
    // posting meanwhile; tasks posted during the run wait for the next call.
    void run_posted() {
        std::deque<std::function<void()>> tasks;
        {
            std::lock_guard lock(mutex_);
            tasks.swap(posted_);
        }
        for (auto& task : tasks) task();
    }

    // Sends `events` and then F8, and runs what was posted until F8's callback ran.
    void send_and_settle(const std::vector<KeyEvent>& events) {
        // Comparing against the count before sending lets several calls in one test each wait for
        // their own F8.
        const int before = sentinel_;
        auto all = events;
        // F8 goes last in the same SendInput batch, after every key of `events`.
        for (const auto& event : press({VK_F8})) all.push_back(event);
        send(all);
        // Callbacks only run inside run_posted, so each poll drains the queue before checking the
        // sentinel.
        ASSERT_TRUE(wait_until([&] {
            run_posted();
            return sentinel_ > before;
        })) << "the hook saw no keys";
    }

    std::mutex mutex_;
    std::deque<std::function<void()>> posted_;
    int sentinel_ = 0;
    // Declared last, so it is destroyed first, while mutex_ and posted_, which its poster lambda
    // captures, still exist.
    std::unique_ptr<platform::KeyboardHook> hook_;
};

// Modifiers must match exactly; auto-repeat fires once; a character names the key that
// types it.
TEST_F(KeyboardHookTest, FiresOnTheExactCombinationOnly) {
    struct Case {
        const char* combination;
        std::vector<KeyEvent> keys;
        int fired;
    };
    // Left shift with right control must still match "ctrl+shift"; adding Alt must not. The alt+q
    // case sends Q down three times to stand for auto-repeat and expects one firing.
    const std::vector<Case> cases = {
        {"ctrl+shift+f9", press({VK_CONTROL, VK_SHIFT, VK_F9}), 1},
        {"ctrl+shift+f9", press({VK_LSHIFT, VK_RCONTROL, VK_F9}), 1},
        {"ctrl+shift+f9", press({VK_CONTROL, VK_MENU, VK_SHIFT, VK_F9}), 0},
        {"ctrl+shift+f9", press({VK_CONTROL, VK_F9}), 0},
        {"ctrl+shift+f9", press({VK_F9}), 0},
        {"alt+q", {{VK_MENU, true}, {'Q', true}, {'Q', true}, {'Q', true}, {'Q', false}, {VK_MENU, false}}, 1},
        {"alt+q", press({'Q'}), 0},
        {"scroll lock", press({VK_SCROLL}), 1},
        {"ctrl", press({VK_CONTROL}), 1},
        {"ctrl+5", press({VK_CONTROL, '5'}), 1},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        int fired = 0;
        // Registered per case and unregistered after it, so a combination cannot fire during later
        // cases.
        const auto handle = hook_->register_hotkey(cases[i].combination, [&] { ++fired; });
        send_and_settle(cases[i].keys);
        EXPECT_EQ(fired, cases[i].fired) << "case " << i << ": " << cases[i].combination;
        hook_->unregister_hotkey(handle);
    }
}

TEST_F(KeyboardHookTest, ForgetsUnregisteredCombinationsAndRejectsUnknownKeys) {
    int fired = 0;
    const auto handle = hook_->register_hotkey("ctrl+alt+t", [&] { ++fired; });
    send_and_settle(press({VK_CONTROL, VK_MENU, 'T'}));
    hook_->unregister_hotkey(handle);
    // After unregistering, the same keys leave `fired` at 1, while the F8 sentinel still proves
    // they were seen.
    send_and_settle(press({VK_CONTROL, VK_MENU, 'T'}));
    EXPECT_EQ(fired, 1);

    // Each of these strings must throw PlatformError at registration.
    for (const char* bad : {"ctrl+nosuchkey", "ctrl+", "f99", "x+t"})
        EXPECT_THROW(hook_->register_hotkey(bad, [] {}), platform::PlatformError) << bad;
}

TEST_F(KeyboardHookTest, TellsWhetherAKeyIsHeldNow) {
    send({{VK_LSHIFT, true}, {'K', true}});
    // Polled, because the hook sees the injected keys only after they pass through the input
    // queue.
    EXPECT_TRUE(wait_until([&] { return hook_->is_key_pressed("shift") && hook_->is_key_pressed("k"); }));
    EXPECT_FALSE(hook_->is_key_pressed("ctrl"));
    send({{'K', false}, {VK_LSHIFT, false}});
    EXPECT_TRUE(wait_until([&] { return !hook_->is_key_pressed("shift") && !hook_->is_key_pressed("k"); }));
    EXPECT_FALSE(hook_->is_key_pressed("no such key"));
}

TEST(KeyboardHookPosterTest, RefusesToStartWithoutAPoster) {
    // Creating the hook with no poster throws instead of starting.
    EXPECT_THROW(platform::create_keyboard_hook(), platform::PlatformError);
}

}  // namespace
}  // namespace qvo::test
