// Global hotkeys and key state on a desktop with a window manager, typed through XTEST as a
// user would.

#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>

#include "desktop_fixture.h"
#include "platform/platform_error.h"

namespace qvo::test {
namespace {

using namespace std::chrono_literals;

// Builds the keyboard hook in SetUp, after the base constructor has started the X server and the
// application. As a member declared after `desktop_`, the hook is destroyed before them, so it
// never outlives its server.
class KeysTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        hook_ = platform::create_keyboard_hook();
    }

    // Lets the hook thread and the posted callbacks run.
    static void settle() { wait_until([] { return false; }, 300ms); }
};

// Matches whole lines only, so "key k" does not match a line "key k2". If the target has not
// written the file yet, the stream fails, no line is read and the result is false, which lets
// callers poll it.
bool file_has(const std::filesystem::path& file, const std::string& needle) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (line == needle) return true;
    return false;
}

TEST_P(KeysTest, HotkeyFiresOnGuiThreadAndTheFocusedProgramStillGetsTheKey) {
    const auto events = temp_ / "events.txt";
    start({"Quelvo Key Target", "400x300+100+100", "#00c000", events});
    focus_window(find_window("Quelvo Key Target"));

    int ctrl_alt_k = 0, ctrl_k = 0, shift_bang = 0, ctrl_plus = 0;
    std::thread::id callback_thread;
    hook_->register_hotkey("ctrl+alt+k", [&] {
        ++ctrl_alt_k;
        callback_thread = std::this_thread::get_id();
    });
    hook_->register_hotkey("ctrl+k", [&] { ++ctrl_k; });
    hook_->register_hotkey("shift+!", [&] { ++shift_bang; });
    hook_->register_hotkey("ctrl++", [&] { ++ctrl_plus; });
    // Lets the four registrations take effect before anything is typed.
    settle();

    press_keys({"Control_L", "Alt_L", "k"});
    EXPECT_TRUE(wait_until([&] { return ctrl_alt_k == 1; }));
    // The test body runs on the thread that owns the QApplication, so equality shows that the
    // callback was not run on the hook's own thread.
    EXPECT_EQ(callback_thread, std::this_thread::get_id());
    EXPECT_TRUE(wait_until([&] { return file_has(events, "key k"); })) << "the target did not get the key";

    // Only exactly its modifiers fire a combination.
    press_keys({"Control_L", "Shift_L", "k"});
    // With an extra Shift held, neither "ctrl+alt+k" nor "ctrl+k" may fire. An absence cannot be
    // waited for, so a fixed settle comes next.
    press_keys({"Control_L", "Alt_L", "Shift_L", "k"});
    settle();
    EXPECT_EQ(ctrl_k, 0);
    EXPECT_EQ(ctrl_alt_k, 1);
    // The right-hand Control counts as ctrl too.
    press_keys({"Control_R", "k"});
    EXPECT_TRUE(wait_until([&] { return ctrl_k == 1; }));

    // Shifted names: "!" is Shift with 1. "+" needs Shift on the main row of this layout,
    // so "ctrl++" (Ctrl alone) is the keypad plus.
    press_keys({"Shift_L", "1"});
    EXPECT_TRUE(wait_until([&] { return shift_bang == 1; }));
    press_keys({"Control_L", "KP_Add"});
    EXPECT_TRUE(wait_until([&] { return ctrl_plus == 1; }));
    // This types "+" on the main row but also holds Shift, which "ctrl++" does not include, so the
    // count must stay at 1.
    press_keys({"Control_L", "Shift_L", "equal"});
    settle();
    EXPECT_EQ(ctrl_plus, 1);
}

// A caller's poster decides where callbacks run: nothing runs until it runs the task.
TEST_P(KeysTest, CallbacksGoThroughTheCallersPoster) {
    std::mutex mutex;
    std::vector<std::function<void()>> posted;
    // The poster is called from the hook's thread while the test reads `posted`, hence the mutex
    // on both sides.
    hook_ = platform::create_keyboard_hook([&](std::function<void()> task) {
        std::lock_guard lock(mutex);
        posted.push_back(std::move(task));
    });
    int fired = 0;
    hook_->register_hotkey("ctrl+alt+j", [&] { ++fired; });
    settle();
    press_keys({"Control_L", "Alt_L", "j"});
    ASSERT_TRUE(wait_until([&] {
        std::lock_guard lock(mutex);
        return posted.size() == 1;
    }));
    // Waiting again and still seeing 0 shows that the hook never runs the callback itself; only
    // running the posted task does.
    settle();
    EXPECT_EQ(fired, 0);
    posted.front()();
    EXPECT_EQ(fired, 1);
}

TEST_P(KeysTest, UnknownKeyNamesAreRegistrationErrors) {
    for (const char* name : {"scroll lock", "f12", "shift+!", "ctrl++", "ctrl+alt+s", "shift", "page down", "esc"})
        EXPECT_NO_THROW(hook_->register_hotkey(name, [] {})) << name;
    // Each of these must fail with a PlatformError whose message is not empty; a name that
    // registers records a failure instead.
    for (const char* name : {"ctrl+sroll lock", "hyperkey", "f99", "ctrl+"}) {
        try {
            hook_->register_hotkey(name, [] {});
            ADD_FAILURE() << "accepted " << name;
        } catch (const platform::PlatformError& error) {
            EXPECT_FALSE(std::string(error.what()).empty());
        }
    }
}

TEST_P(KeysTest, KeyStateFollowsTheKeyWithin50ms) {
    // Busy-polls until the state equals `wanted` or 1s passes, and returns the time taken. A
    // timeout therefore yields more than 1s and fails the 50ms check.
    const auto within = [&](bool wanted) {
        const auto start = std::chrono::steady_clock::now();
        while (hook_->is_key_pressed("shift") != wanted)
            if (std::chrono::steady_clock::now() - start > 1s) break;
        return std::chrono::steady_clock::now() - start;
    };
    EXPECT_FALSE(hook_->is_key_pressed("shift"));
    fake_key("Shift_R", true);
    EXPECT_LT(within(true), 50ms);
    // Shift is still down here: another modifier must not read as held.
    EXPECT_FALSE(hook_->is_key_pressed("ctrl"));
    fake_key("Shift_R", false);
    EXPECT_LT(within(false), 50ms);
    EXPECT_FALSE(hook_->is_key_pressed("no such key"));
}

// The interactive key may be a combination: all of it must be held, and a shifted symbol is
// the key that types it.
TEST_P(KeysTest, KeyStateMatchesTheWholeCombination) {
    struct Case {
        std::vector<std::string> held;  // key symbols, pressed in order
        const char* last;               // the last of them by its own name
        const char* combination;
        bool pressed;
    };
    const Case cases[] = {
        {{"i"}, "i", "ctrl+alt+i", false},
        {{"Control_L", "i"}, "i", "ctrl+alt+i", false},
        {{"Control_L", "Alt_L", "i"}, "i", "ctrl+alt+i", true},
        {{"Shift_L", "1"}, "1", "shift+!", true},
        {{"1"}, "1", "shift+!", false},
        {{"Shift_L"}, "shift", "shift+!", false},
        {{"Control_R", "Shift_R"}, "shift", "ctrl+shift", true},
        {{"Shift_R"}, "shift", "ctrl+shift", false},
        {{"Scroll_Lock"}, "scroll lock", "scroll lock", true},
    };
    // Keys go down in order, and the wait on the last one makes sure the state is current before
    // the combination is checked. For example, with only Shift_L held, "shift+!" is false because
    // the key of "1" is up. Release goes in reverse, and the wait for release keeps one case from
    // leaking into the next.
    for (const Case& c : cases) {
        for (const std::string& key : c.held) fake_key(key, true);
        ASSERT_TRUE(wait_until([&] { return hook_->is_key_pressed(c.last); }, 1s)) << c.last;
        EXPECT_EQ(hook_->is_key_pressed(c.combination), c.pressed) << c.combination << " with " << c.held.size()
                                                                   << " keys held";
        for (auto it = c.held.rbegin(); it != c.held.rend(); ++it) fake_key(*it, false);
        ASSERT_TRUE(wait_until([&] { return !hook_->is_key_pressed(c.last); }, 1s)) << c.last;
    }
}

TEST_P(KeysTest, MinimisedTargetIsReportedAsSuch) {
    start({"Quelvo Minimise Target", "400x300+100+100"});
    minimise_window(find_window("Quelvo Minimise Target"));
    EXPECT_TRUE(wait_until([&] {
        // The lowercase part-title still finds "Quelvo Minimise Target"; the window manager sets
        // the minimised flag some time after the request.
        const auto found = windows_->get_window_rect_by_title("minimise target");
        return found && found->minimized;
    }));
}

// Runs only on the desktop with a window manager, which the minimise test needs.
INSTANTIATE_TEST_SUITE_P(Desktops, KeysTest, ::testing::Values(Desktop::window_manager), desktop_label);

}  // namespace
}  // namespace qvo::test
