/*
 * Checks the Win32 styles the overlay helpers put on a plain window of the test process: the
 * extended style flags and colour key, switching input transparency on and off, and raising the
 * window only while something covers it. Each test creates its own OwnWindow, so none depends on
 * another.
 */
#include <gtest/gtest.h>

#include "platform/native_overlay.h"
#include "platform/win32/overlay_style.h"
#include "test_windows.h"

namespace qvo::test {
namespace {

LONG_PTR extended_style(HWND window) { return GetWindowLongPtrW(window, GWL_EXSTYLE); }

platform::NativeWindowId id_of(HWND window) { return reinterpret_cast<platform::NativeWindowId>(window); }

TEST(OverlayStyleTest, MakesTheOverlayAKeyedTopMostToolWindowThatIsNeverActivated) {
    OwnWindow overlay("Quelvo Overlay Style", {100, 100, 500, 400});
    platform::apply_overlay_style(id_of(overlay.handle()), 0x123456);
    const LONG_PTR style = extended_style(overlay.handle());
    const std::initializer_list<LONG_PTR> wanted = {WS_EX_LAYERED, WS_EX_TOPMOST, WS_EX_TOOLWINDOW, WS_EX_NOACTIVATE};
    for (const LONG_PTR flag : wanted)
        EXPECT_TRUE(style & flag) << std::hex << "0x" << flag << " missing in 0x" << style;
    COLORREF key = 0;
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(overlay.handle(), &key, &alpha, &flags));
    // Passing 0x123456 yields RGB(0x12, 0x34, 0x56), so the value is read as 0xRRGGBB, although a
    // COLORREF keeps red in its low byte.
    EXPECT_EQ(key, RGB(0x12, 0x34, 0x56));
    EXPECT_TRUE(flags & LWA_COLORKEY);
}

// Interactive mode drops input transparency only: the window stays layered (keyed).
TEST(OverlayStyleTest, SwitchesBetweenClickThroughAndInteractive) {
    OwnWindow overlay("Quelvo Overlay Input", {100, 100, 500, 400});
    const HWND window = overlay.handle();
    platform::set_click_through(id_of(window));
    // Both bits are masked out together, so only those two flags are compared.
    EXPECT_EQ(extended_style(window) & (WS_EX_TRANSPARENT | WS_EX_LAYERED), WS_EX_TRANSPARENT | WS_EX_LAYERED);
    platform::set_interactive(id_of(window));
    EXPECT_EQ(extended_style(window) & (WS_EX_TRANSPARENT | WS_EX_LAYERED), WS_EX_LAYERED);
    platform::set_click_through(id_of(window));
    EXPECT_TRUE(extended_style(window) & WS_EX_TRANSPARENT);
}

TEST(OverlayStyleTest, RaisesTheOverlayOnlyWhenAnotherProgramsWindowCoversIt) {
    OwnWindow overlay("Quelvo Overlay Above", {100, 100, 500, 400});
    const HWND window = overlay.handle();
    // Top-most first, so nothing covers the window and keep_above has nothing to do.
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_FALSE(platform::keep_above(id_of(window)));

    TargetWindow cover("Quelvo Overlay Cover", {200, 200, 400, 350});
    SetWindowPos(cover.handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // A window before ours in the z-order means something now sits above it; polled because the
    // cover lives in another process.
    ASSERT_TRUE(wait_until([&] { return GetWindow(window, GW_HWNDPREV) != nullptr; }));
    EXPECT_TRUE(platform::keep_above(id_of(window)));
    // The first call raised the window, so an immediate second call finds nothing above it.
    EXPECT_FALSE(platform::keep_above(id_of(window)));
}

}  // namespace
}  // namespace qvo::test
