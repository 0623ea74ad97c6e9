/*
 * Implements WindowSystem on Windows over the helpers in win32_windows and win32_capture. The
 * title lookup keeps the last found window and its search text under a mutex. A repeated search
 * rechecks that window first and falls back to a fresh scan of visible top-level windows, in
 * stacking order, once it no longer qualifies. Listing titles, capturing and the monitor query
 * keep no state of their own.
 */
#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <mutex>

#include "platform/native_overlay.h"
#include "platform/platform_error.h"
#include "platform/win32/win32_capture.h"
#include "platform/win32/win32_windows.h"
#include "platform/window_system.h"

namespace qvo::platform {
namespace {

using namespace win32;

class Win32WindowSystem final : public WindowSystem {
public:
    std::optional<WindowGeometry> get_window_rect_by_title(const std::string& title_substring) override {
        std::lock_guard lock(mutex_);
        // The cache only serves the same search text. A different text, or a window that stopped
        // matching, clears it below, so a failed scan leaves nothing cached.
        if (cached_window_ && cached_title_ == title_substring) {
            if (auto geometry = geometry_if_matching(cached_window_, title_substring)) return geometry;
        }
        cached_window_ = nullptr;
        cached_title_.clear();
        for (HWND window : visible_top_levels()) {
            // Our own windows are skipped so the lookup never finds the overlay itself.
            if (is_own_window(window) || !title_contains(window_title(window), title_substring)) continue;
            auto geometry = client_geometry(window);
            if (!geometry) continue;  // closed between the listing and the read
            cached_window_ = window;
            cached_title_ = title_substring;
            return geometry;
        }
        return std::nullopt;
    }

    std::vector<std::string> get_all_visible_windows() override {
        std::vector<std::string> titles;
        for (HWND window : visible_top_levels()) {
            if (is_own_window(window)) continue;
            std::string title = trimmed(window_title(window));
            if (!title.empty()) titles.push_back(std::move(title));
        }
        // Sorting and then removing duplicates drops exact repeats only. The stable case-folded
        // sort then places "ABC" and "abc" together, both kept, with "ABC" first from the
        // byte-wise order.
        std::sort(titles.begin(), titles.end());
        titles.erase(std::unique(titles.begin(), titles.end()), titles.end());
        std::stable_sort(titles.begin(), titles.end(),
                         [](const std::string& a, const std::string& b) { return folded(a) < folded(b); });
        return titles;
    }

    Image capture_screen(const std::optional<ScreenRect>& bbox) override {
        const ScreenRect rect = bbox ? *bbox : primary_monitor_rect();
        // Zero or negative sizes are refused before any grab.
        if (rect.width() <= 0 || rect.height() <= 0) throw PlatformError("empty capture rectangle");
        return grab_screen(rect);
    }

    ScreenRect primary_monitor() override { return primary_monitor_rect(); }

    bool is_compositing_manager_running() override { return platform::is_compositing_manager_running(); }

private:
    static std::string trimmed(const std::string& title) {
        // Trimming works on wide characters so that iswspace sees whole characters rather than
        // UTF-8 bytes.
        std::wstring wide = to_wide(title);
        const auto is_space = [](wchar_t c) { return iswspace(c) != 0; };
        const auto first = std::find_if_not(wide.begin(), wide.end(), is_space);
        // base() gives the position just past the last non-space. For an all-space title, first is
        // the end and last the beginning, so the result is empty; "  ab " becomes "ab".
        const auto last = std::find_if_not(wide.rbegin(), wide.rend(), is_space).base();
        return first < last ? to_utf8(std::wstring(first, last)) : std::string();
    }

    static std::optional<WindowGeometry> geometry_if_matching(HWND window, const std::string& part) {
        // The same filter as the listing: a window cloaked since it was found is no target.
        if (!IsWindow(window) || !IsWindowVisible(window) || is_cloaked(window) || is_own_window(window))
            return std::nullopt;
        // A title that changed since the window was cached is rechecked as well.
        if (!title_contains(window_title(window), part)) return std::nullopt;
        return client_geometry(window);
    }

    // Guards the two cache fields, which only the title lookup reads and writes.
    std::mutex mutex_;
    HWND cached_window_ = nullptr;
    std::string cached_title_;
};

}  // namespace

// Coordinates in physical pixels on every monitor, whatever its scaling: the capture, the
// lookup and the overlay then agree. Fails harmlessly when the manifest already chose.
void init_platform() { SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2); }

std::unique_ptr<WindowSystem> create_window_system() { return std::make_unique<Win32WindowSystem>(); }

}  // namespace qvo::platform
