#include "platform/win32/win32_capture.h"

#include <windows.h>

#include <algorithm>
#include <string>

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

}  // namespace

Image grab_screen(const ScreenRect& rect) {
    Image image(rect.width(), rect.height());
    const ScreenRect visible = intersect(rect, virtual_screen());
    if (visible.width() == 0) return image;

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
