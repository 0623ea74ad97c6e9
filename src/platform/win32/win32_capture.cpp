#include "platform/win32/win32_capture.h"

#include <windows.h>

#include <dwmapi.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "platform/platform_error.h"

namespace qvo::platform::win32 {
namespace {

struct ScreenDc {
    HDC dc = GetDC(nullptr);
    ~ScreenDc() {
        if (dc) ReleaseDC(nullptr, dc);
    }
};

struct MemoryDc {
    HDC dc;
    explicit MemoryDc(HDC compatible) : dc(CreateCompatibleDC(compatible)) {}
    ~MemoryDc() {
        if (dc) DeleteDC(dc);
    }
};

struct Bitmap {
    HBITMAP handle = nullptr;
    ~Bitmap() {
        if (handle) DeleteObject(handle);
    }
};

ScreenRect virtual_screen() {
    const int x = GetSystemMetrics(SM_XVIRTUALSCREEN), y = GetSystemMetrics(SM_YVIRTUALSCREEN);
    return {x, y, x + GetSystemMetrics(SM_CXVIRTUALSCREEN), y + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

ScreenRect intersect(const ScreenRect& a, const ScreenRect& b) {
    ScreenRect r{std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2), std::min(a.y2, b.y2)};
    if (r.width() <= 0 || r.height() <= 0) return {};
    return r;
}

// BGRA rows of a top-down section into the BGR image.
void copy_pixels(const std::uint8_t* bgra, Image& image) {
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* source = bgra + static_cast<std::size_t>(y) * image.width * 4;
        std::uint8_t* target = image.pixel(0, y);
        for (int x = 0; x < image.width; ++x, source += 4, target += 3) std::copy_n(source, 3, target);
    }
}

// The windows to hide around grabs, each with the number of grabs that hold it hidden now.
struct HiddenWindows {
    std::mutex mutex;
    std::unordered_map<HWND, int> holds;
};

HiddenWindows& hidden_windows() {
    static HiddenWindows windows;
    return windows;
}

// The windows belong to the GUI thread, which may be waiting for the thread that grabs: a
// synchronous SetWindowPos or ShowWindow from here would then never return. So the change
// is posted to the window's thread (SWP_ASYNCWINDOWPOS; done at once on that thread itself)
// and the grab waits a bounded time for the window to report itself hidden. Hiding rather
// than lowering the layered window's alpha, because the translucent overlay is drawn with
// UpdateLayeredWindow, which has no alpha to lower, and each repaint would set it again.
constexpr UINT kPostedInPlace =
    SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS;
constexpr auto kHideTimeout = std::chrono::milliseconds(200);
// Without composition the screen catches up in its own time: the windows beneath repaint
// themselves once uncovered, and under Wine the X server hears of the hiding a moment later.
constexpr auto kRepaintTime = std::chrono::milliseconds(50);

// The foreground window stays: hiding it would hand the keyboard focus to another window,
// and showing it again without activating would not give it back. A handle that went to
// another process's window since it was registered is left alone too.
bool should_hide(HWND window, const ScreenRect& rect, HWND foreground) {
    RECT bounds{};
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    return process == GetCurrentProcessId() && window != foreground && IsWindowVisible(window) &&
           !IsIconic(window) && GetWindowRect(window, &bounds) &&
           intersect(rect, {bounds.left, bounds.top, bounds.right, bounds.bottom}).width() > 0;
}

void wait_until_off_screen(const std::vector<HWND>& windows) {
    const auto deadline = std::chrono::steady_clock::now() + kHideTimeout;
    while (std::any_of(windows.begin(), windows.end(), [](HWND w) { return IsWindowVisible(w) != FALSE; }) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    BOOL composed = FALSE;
    // The next composed frame is the first without them.
    if (SUCCEEDED(DwmIsCompositionEnabled(&composed)) && composed && SUCCEEDED(DwmFlush())) return;
    std::this_thread::sleep_for(kRepaintTime);
}

}  // namespace

bool hide_during_captures(HWND window) {
    HiddenWindows& hidden = hidden_windows();
    std::lock_guard lock(hidden.mutex);
    return hidden.holds.try_emplace(window, 0).second;
}

bool is_hidden_during_captures(HWND window) {
    HiddenWindows& hidden = hidden_windows();
    std::lock_guard lock(hidden.mutex);
    return hidden.holds.contains(window);
}

HiddenDuringGrab::HiddenDuringGrab(const ScreenRect& rect) {
    HiddenWindows& hidden = hidden_windows();
    {
        std::lock_guard lock(hidden.mutex);
        const HWND foreground = GetForegroundWindow();
        for (auto it = hidden.holds.begin(); it != hidden.holds.end();) {
            auto& [window, holds] = *it;
            if (holds == 0 && !IsWindow(window)) {
                it = hidden.holds.erase(it);
                continue;
            }
            if (holds > 0 || should_hide(window, rect, foreground)) {
                if (holds++ == 0) SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | kPostedInPlace);
                windows_.push_back(window);
            }
            ++it;
        }
    }
    if (!windows_.empty()) wait_until_off_screen(windows_);
}

HiddenDuringGrab::~HiddenDuringGrab() {
    HiddenWindows& hidden = hidden_windows();
    std::lock_guard lock(hidden.mutex);
    for (HWND window : windows_) {
        if (--hidden.holds[window] == 0)
            SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | kPostedInPlace);
    }
}

Image grab_screen(const ScreenRect& rect) {
    Image image(rect.width(), rect.height());
    const ScreenRect visible = intersect(rect, virtual_screen());
    if (visible.width() == 0) return image;

    const HiddenDuringGrab hiding(visible);
    const ScreenDc screen;
    if (!screen.dc) throw PlatformError("cannot open the screen for reading");
    const MemoryDc memory(screen.dc);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = rect.width();
    info.bmiHeader.biHeight = -rect.height();  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    Bitmap bitmap{CreateDIBSection(screen.dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0)};
    if (!memory.dc || !bitmap.handle || !bits) throw PlatformError("cannot allocate the capture bitmap");
    // A new section is zero-filled: what lies beyond the desktop stays black.
    const HGDIOBJ previous = SelectObject(memory.dc, bitmap.handle);
    const BOOL copied = BitBlt(memory.dc, visible.x1 - rect.x1, visible.y1 - rect.y1, visible.width(),
                               visible.height(), screen.dc, visible.x1, visible.y1, SRCCOPY | CAPTUREBLT);
    const DWORD error = copied ? 0 : GetLastError();
    SelectObject(memory.dc, previous);
    if (!copied) throw PlatformError("reading the screen failed (error " + std::to_string(error) + ")");
    GdiFlush();
    copy_pixels(static_cast<const std::uint8_t*>(bits), image);
    return image;
}

ScreenRect primary_monitor_rect() {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info))
        return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    const RECT& r = info.rcMonitor;
    return {r.left, r.top, r.right, r.bottom};
}

}  // namespace qvo::platform::win32
