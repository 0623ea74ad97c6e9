#pragma once
// Reading the top-level windows of the desktop. For the backend's own source files only:
// <windows.h> stays out of every header above the platform layer.

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/window_system.h"

namespace qvo::platform::win32 {

// Visible top-level windows, topmost first; minimised ones included.
std::vector<HWND> visible_top_levels();
// Kept "visible" by the system but never drawn (suspended store apps, windows on another
// virtual desktop): no target.
bool is_cloaked(HWND window);

// UTF-8; empty when the window has no title or is gone.
std::string window_title(HWND window);

// The client area in screen coordinates; absent when the window is gone.
std::optional<WindowGeometry> client_geometry(HWND window);

// Windows of this process or marked as ours.
bool is_own_window(HWND window);

// Case-insensitive containment of UTF-8 texts, by the system's case mapping.
bool title_contains(const std::string& title, const std::string& part);
// The key that sorts titles case-insensitively.
std::wstring folded(const std::string& text);

std::wstring to_wide(const std::string& utf8);
std::string to_utf8(const std::wstring& wide);

}  // namespace qvo::platform::win32
