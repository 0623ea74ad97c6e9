/*
 * Helpers for reading the desktop's top-level windows: enumeration, cloak tests, titles, client
 * rectangles in screen coordinates, ownership checks and case-insensitive title matching. Text
 * crosses between UTF-8 and the system's UTF-16 through to_wide and to_utf8, which size the output
 * with a first call and fill it with a second.
 */
#include "platform/win32/win32_windows.h"

#include <dwmapi.h>

#include "platform/own_windows.h"

namespace qvo::platform::win32 {
namespace {

BOOL CALLBACK collect_visible(HWND window, LPARAM windows) {
    // Returning TRUE keeps EnumWindows going through every top-level window.
    if (IsWindowVisible(window)) reinterpret_cast<std::vector<HWND>*>(windows)->push_back(window);
    return TRUE;
}

}  // namespace

bool is_cloaked(HWND window) {
    DWORD cloaked = 0;
    return SUCCEEDED(DwmGetWindowAttribute(window, DWMWA_CLOAKED, &cloaked, sizeof cloaked)) && cloaked != 0;
}

std::vector<HWND> visible_top_levels() {
    std::vector<HWND> windows;
    EnumWindows(collect_visible, reinterpret_cast<LPARAM>(&windows));
    // Cloaked windows are removed after enumeration. A failed cloak query answers false, so that
    // window stays.
    std::erase_if(windows, is_cloaked);
    return windows;
}

std::string window_title(HWND window) {
    const int length = GetWindowTextLengthW(window);
    if (length <= 0) return {};
    // The buffer has room for the terminator GetWindowTextW writes. It is then cut to the count
    // actually copied, which is shorter if the title shrank meanwhile and 0 on failure.
    std::wstring title(static_cast<std::size_t>(length) + 1, L'\0');
    title.resize(static_cast<std::size_t>(std::max(GetWindowTextW(window, title.data(), length + 1), 0)));
    return to_utf8(title);
}

std::optional<WindowGeometry> client_geometry(HWND window) {
    RECT client{};
    POINT origin{0, 0};
    if (!IsWindow(window) || !GetClientRect(window, &client) || !ClientToScreen(window, &origin)) return std::nullopt;
    // The client rectangle starts at 0,0, so right and bottom are its size. An origin of (100,50)
    // with an 800x600 client gives 100,50 to 900,650.
    return WindowGeometry{{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom},
                          IsIconic(window) != FALSE};
}

bool is_own_window(HWND window) {
    if (is_marked_own_window(reinterpret_cast<std::uintptr_t>(window))) return true;
    DWORD process = 0;
    // When the process cannot be read, process stays 0 and never equals ours.
    GetWindowThreadProcessId(window, &process);
    return process == GetCurrentProcessId();
}

std::wstring folded(const std::string& text) {
    std::wstring wide = to_wide(text);
    // Lower-cases in place with the system's mapping, so both sides of a comparison fold the same
    // way.
    if (!wide.empty()) CharLowerBuffW(wide.data(), static_cast<DWORD>(wide.size()));
    return wide;
}

bool title_contains(const std::string& title, const std::string& part) {
    return folded(title).find(folded(part)) != std::wstring::npos;
}

std::wstring to_wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    // A failed size query gives 0, and so an empty result.
    std::wstring wide(static_cast<std::size_t>(std::max(size, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
    return wide;
}

std::string to_utf8(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(std::max(size, 0)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size, nullptr, nullptr);
    return utf8;
}

}  // namespace qvo::platform::win32
