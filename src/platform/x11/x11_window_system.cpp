#include <QString>

#include <algorithm>
#include <mutex>
#include <set>
#include <string_view>

#include "log/log_utils.h"
#include "platform/platform_error.h"
#include "platform/window_system.h"
#include "platform/x11/drawn_areas.h"
#include "platform/x11/x11_capture.h"
#include "platform/x11/x11_windows.h"

#include <X11/extensions/Xrandr.h>

namespace qvo::platform {
namespace {

using namespace x11;

bool title_contains(const std::string& title, const std::string& part) {
    return QString::fromStdString(title).contains(QString::fromStdString(part), Qt::CaseInsensitive);
}

// Xwayland names its outputs "XWAYLAND<n>" (newer ones also have an extension of that name).
bool is_xwayland(Display* display) {
    int opcode = 0, event = 0, error = 0;
    if (XQueryExtension(display, "XWAYLAND", &opcode, &event, &error)) return true;
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
    if (!resources) return false;
    bool found = false;
    for (int i = 0; i < resources->noutput && !found; ++i) {
        XRROutputInfo* output = XRRGetOutputInfo(display, resources, resources->outputs[i]);
        if (!output) continue;
        found = std::string_view(output->name, static_cast<std::size_t>(output->nameLen)).starts_with("XWAYLAND");
        XRRFreeOutputInfo(output);
    }
    XRRFreeScreenResources(resources);
    return found;
}

class X11WindowSystem final : public WindowSystem {
public:
    X11WindowSystem()
        : display_(open_display()), capturer_(display_.get()), drawn_(display_.get()),
          xwayland_(is_xwayland(display_.get())) {}

    std::optional<WindowGeometry> get_window_rect_by_title(const std::string& title_substring) override {
        std::lock_guard lock(mutex_);
        if (cached_window_ && cached_title_ == title_substring) {
            if (auto geometry = geometry_if_matching(cached_window_, title_substring)) {
                capturer_.prepare(cached_window_);  // again after a window manager took it in
                cached_rect_ = geometry->rect;
                return geometry;
            }
        }
        cached_window_ = 0;
        cached_title_.clear();
        for (const auto& top_level : list_top_levels(display_.get())) {
            if (is_own_window(display_.get(), top_level.client)) continue;
            if (!title_contains(window_title(display_.get(), top_level.client), title_substring)) continue;
            // Not shown (on another desktop, or just being unmapped): a later match may be.
            auto geometry = window_geometry(display_.get(), top_level.client);
            if (!geometry) continue;
            cached_window_ = top_level.client;
            cached_title_ = title_substring;
            cached_rect_ = geometry->rect;
            capturer_.prepare(cached_window_);  // its first capture then finds it painted
            return geometry;
        }
        explain_missing_window(title_substring);
        return std::nullopt;
    }

    bool misses_native_windows() override { return xwayland_; }

    std::vector<std::string> get_all_visible_windows() override {
        std::lock_guard lock(mutex_);
        std::set<std::string> unique;
        for (const auto& top_level : list_top_levels(display_.get())) {
            if (is_own_window(display_.get(), top_level.client)) continue;
            const QString title = QString::fromStdString(window_title(display_.get(), top_level.client)).trimmed();
            if (!title.isEmpty()) unique.insert(title.toStdString());
        }
        std::vector<std::string> titles(unique.begin(), unique.end());
        std::stable_sort(titles.begin(), titles.end(), [](const std::string& a, const std::string& b) {
            return QString::fromStdString(a).toLower() < QString::fromStdString(b).toLower();
        });
        return titles;
    }

    Image capture_screen(const std::optional<ScreenRect>& bbox) override {
        std::lock_guard lock(mutex_);
        const ScreenRect rect = bbox ? *bbox : primary_monitor_locked();
        return std::move(capture_locked(rect, {{0, 0, rect.width(), rect.height()}}, bbox.has_value()).front());
    }

    std::vector<Image> capture_parts(const ScreenRect& bbox, const std::vector<ScreenRect>& parts) override {
        std::lock_guard lock(mutex_);
        return capture_locked(bbox, parts, true);
    }

    std::optional<std::vector<ScreenRect>> drawn_since_last_ask(const ScreenRect& bbox) override {
        std::lock_guard lock(mutex_);
        // Only for the window the last lookup found, and only while it is where it was found.
        return drawn_.since_last_ask(cached_rect_ == bbox ? cached_window_ : 0);
    }

    ScreenRect primary_monitor() override {
        std::lock_guard lock(mutex_);
        return primary_monitor_locked();
    }

    bool is_compositing_manager_running() override {
        std::lock_guard lock(mutex_);
        return compositing_manager_owner(display_.get()) != 0;
    }

    static Window compositing_manager_owner(Display* display) {
        const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
        return XGetSelectionOwner(display, atom(display, name.c_str()));
    }

private:
    // Under Xwayland only X11 clients are windows we can see: a window of a native Wayland
    // program is "not found" for a reason the user can act on. Said once per title.
    void explain_missing_window(const std::string& title) {
        if (!xwayland_ || !explained_.insert(title).second) return;
        app_log().warn("No X11 window is titled '{}' in this Wayland session: a window of a native Wayland "
                       "program cannot be found or captured; run the program under Xwayland (as an X11 client)",
                       title);
    }

    std::optional<WindowGeometry> geometry_if_matching(Window window, const std::string& part) {
        if (is_own_window(display_.get(), window)) return std::nullopt;
        auto geometry = window_geometry(display_.get(), window);
        if (!geometry || !title_contains(window_title(display_.get(), window), part)) return std::nullopt;
        return geometry;
    }

    std::vector<Image> capture_locked(const ScreenRect& rect, const std::vector<ScreenRect>& parts, bool of_window) {
        if (rect.width() <= 0 || rect.height() <= 0) throw PlatformError("empty capture rectangle");
        const auto on_screen = [&rect](const ScreenRect& part) {
            return ScreenRect{rect.x1 + part.x1, rect.y1 + part.y1, rect.x1 + part.x2, rect.y1 + part.y2};
        };
        std::vector<Image> images;
        if (!capturer_.has_composite()) {
            static std::once_flag logged;
            std::call_once(logged, [] {
                app_log().warn("Composite extension missing: captures use a plain screen grab and may "
                                  "show our own windows");
            });
            for (const ScreenRect& part : parts) images.push_back(capturer_.root_grab(on_screen(part)));
            return images;
        }
        // A window's own pixels when one covers exactly the area, also where others lie on it:
        // the one the last lookup found (so a change of target never reads the previous one),
        // else the topmost of that rectangle. The primary monitor is read as it is seen, with
        // everything stacked on a window that fills it.
        if (of_window) {
            if (auto frames = capture_if_window_at(cached_window_, rect, parts)) return std::move(*frames);
            for (const auto& top_level : list_top_levels(display_.get())) {
                if (top_level.client == cached_window_ || is_own_window(display_.get(), top_level.client)) continue;
                if (auto frames = capture_if_window_at(top_level.client, rect, parts)) return std::move(*frames);
            }
        }
        for (const ScreenRect& part : parts) images.push_back(capturer_.compose(on_screen(part)));
        return images;
    }

    std::optional<std::vector<Image>> capture_if_window_at(Window window, const ScreenRect& rect,
                                                           const std::vector<ScreenRect>& parts) {
        if (!window) return std::nullopt;
        XWindowAttributes attributes;  // the size first: one request rules most windows out
        if (!XGetWindowAttributes(display_.get(), window, &attributes) || attributes.width != rect.width() ||
            attributes.height != rect.height())
            return std::nullopt;
        const auto geometry = window_geometry(display_.get(), window);
        if (!geometry || geometry->minimized || geometry->rect != rect) return std::nullopt;
        try {
            return capturer_.capture_window(window, rect, parts);
        } catch (const PlatformError&) {
            return std::nullopt;  // gone between the check and the read
        }
    }

    ScreenRect primary_monitor_locked() {
        Display* display = display_.get();
        int count = 0;
        XRRMonitorInfo* monitors = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
        std::optional<ScreenRect> chosen;
        for (int i = 0; monitors && i < count; ++i) {
            const auto& m = monitors[i];
            if (m.primary || !chosen) chosen = ScreenRect{m.x, m.y, m.x + m.width, m.y + m.height};
            if (m.primary) break;
        }
        if (monitors) XRRFreeMonitors(monitors);
        if (chosen) return *chosen;
        const int screen = DefaultScreen(display);
        return {0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
    }

    std::set<std::string> explained_;
    std::mutex mutex_;
    // Declared before the capturer so the capturer (with its shared memory) goes first.
    DisplayPtr display_;
    Capturer capturer_;
    DrawnAreas drawn_;
    const bool xwayland_;  // the X server is Xwayland: native Wayland windows are invisible to it
    Window cached_window_ = 0;
    std::string cached_title_;
    ScreenRect cached_rect_;  // where the last lookup found it
};

}  // namespace

void init_platform() { init_xlib(); }

std::unique_ptr<WindowSystem> create_window_system() { return std::make_unique<X11WindowSystem>(); }

}  // namespace qvo::platform
