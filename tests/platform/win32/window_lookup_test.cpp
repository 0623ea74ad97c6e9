/*
 * Tests the Windows lookup of windows by title through the fixture's `windows_`. The tests check
 * four things: matching on any part of a title regardless of case, reporting the client area and
 * the minimised flag, staying with a window already found while it still matches, and listing
 * titles for the picker. Each test creates `TargetWindow` windows, which should be found, and
 * `OwnWindow` windows, which must never appear in any result.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/window_system.h"
#include "test_windows.h"

namespace qvo::test {
namespace {

using platform::ScreenRect;

class WindowLookupTest : public WindowSystemTest {};

// The client area in screen coordinates, whatever the case of the title part, and ours left
// out even when it is on top and matches too.
TEST_F(WindowLookupTest, FindsAnotherProgramsWindowByTitleButNeverOurs) {
    const ScreenRect area{200, 150, 840, 630};
    TargetWindow target("Quelvo Lookup Target", area);
    OwnWindow ours("Quelvo Lookup Target (ours)", {220, 170, 420, 320});
    // Our window's title contains every part searched for below, and it is raised above the
    // target, so a result that is still the target shows that ours is left out by ownership and
    // not by stacking order.
    SetWindowPos(ours.handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    // These parts differ from the title in case or cover only part of it, and each must resolve to
    // the same client area.
    for (const std::string part : {"Quelvo Lookup Target", "quelvo lookup", "LOOKUP TARGET"}) {
        const auto found = windows_->get_window_rect_by_title(part);
        ASSERT_TRUE(found) << part;
        EXPECT_EQ(found->rect, area) << part;
        EXPECT_FALSE(found->minimized);
    }
    // Only our own window contains "(ours)", so nothing may be found.
    EXPECT_FALSE(windows_->get_window_rect_by_title("(ours)"));
    EXPECT_FALSE(windows_->get_window_rect_by_title("no such window anywhere"));
}

// Once found, a window is kept while it matches, even when another matching one comes on top.
TEST_F(WindowLookupTest, KeepsTheFoundWindowUntilItStopsMatching) {
    auto first = std::make_unique<TargetWindow>("Quelvo Kept One", ScreenRect{100, 100, 400, 300});
    const auto found = windows_->get_window_rect_by_title("quelvo kept");
    ASSERT_TRUE(found);
    TargetWindow second("Quelvo Kept Two", ScreenRect{500, 400, 800, 600});
    // The second window matches the same part and is now above the first, yet the next lookup must
    // give back exactly what the first one did.
    SetWindowPos(second.handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(windows_->get_window_rect_by_title("quelvo kept"), found);

    // Destroying the first window makes it stop matching, so the lookup has to move on to the
    // second.
    first.reset();
    const auto after = windows_->get_window_rect_by_title("quelvo kept");
    ASSERT_TRUE(after);
    EXPECT_EQ(after->rect, (ScreenRect{500, 400, 800, 600}));
}

TEST_F(WindowLookupTest, FlagsAMinimisedWindow) {
    TargetWindow target("Quelvo Minimised Target", ScreenRect{300, 200, 700, 500});
    ShowWindow(target.handle(), SW_MINIMIZE);
    // Waits until IsIconic confirms the state, so the lookup cannot run before the window is
    // minimised.
    ASSERT_TRUE(wait_until([&] { return IsIconic(target.handle()) != FALSE; }));
    const auto found = windows_->get_window_rect_by_title("Minimised Target");
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->minimized);

    ShowWindow(target.handle(), SW_RESTORE);
    ASSERT_TRUE(wait_until([&] { return !IsIconic(target.handle()); }));
    const auto restored = windows_->get_window_rect_by_title("Minimised Target");
    ASSERT_TRUE(restored);
    EXPECT_FALSE(restored->minimized);
    // After restoring, the window reports its original client area again.
    EXPECT_EQ(restored->rect, (ScreenRect{300, 200, 700, 500}));
}

// The picker's list: trimmed, each title once, sorted without regard to case, ours left out.
TEST_F(WindowLookupTest, ListsOtherProgramsWindowsOnceAndSorted) {
    TargetWindow b("  Quelvo List B  ", ScreenRect{100, 100, 300, 200});
    TargetWindow a("quelvo list a", ScreenRect{120, 120, 320, 220});
    TargetWindow a_again("quelvo list a", ScreenRect{140, 140, 340, 240});
    OwnWindow ours("Quelvo List Ours", ScreenRect{160, 160, 360, 260});

    const auto titles = windows_->get_all_visible_windows();
    std::vector<std::string> listed;
    // The list also holds other windows on the desktop, so only this test's prefixes are kept. B
    // only passes this filter once its surrounding spaces are trimmed. The expectation lists
    // "quelvo list a" once although two windows carry it, puts it before "Quelvo List B" as in
    // case-insensitive order, and leaves out our window.
    std::copy_if(titles.begin(), titles.end(), std::back_inserter(listed), [](const std::string& title) {
        return title.starts_with("Quelvo List") || title.starts_with("quelvo list");
    });
    EXPECT_EQ(listed, (std::vector<std::string>{"quelvo list a", "Quelvo List B"}));
}

}  // namespace
}  // namespace qvo::test
