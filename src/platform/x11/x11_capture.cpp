#include "platform/x11/x11_capture.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include <X11/extensions/Xcomposite.h>

#include "platform/image_mat.h"
#include "platform/platform_error.h"
#include "platform/x11/x11_windows.h"

namespace qvo::platform::x11 {
namespace {

// A window redirected for the first time shows what was on screen at that moment (our
// overlay included) until its program repaints; it is asked to repaint and given this long.
constexpr auto kRepaintWait = std::chrono::milliseconds(60);

cv::Rect to_cv(const ScreenRect& rect) { return {rect.x1, rect.y1, rect.width(), rect.height()}; }

std::vector<Window> children_of_root(Display* display) {
    Window root_return = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<Window> out;
    if (XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count) && children)
        out.assign(children, children + count);
    if (children) XFree(children);
    return out;
}

}  // namespace

Capturer::Capturer(Display* display) : display_(display), reader_(display) {
    int event_base = 0, error_base = 0, major = 0, minor = 2;
    has_composite_ = XCompositeQueryExtension(display_, &event_base, &error_base) &&
                     XCompositeQueryVersion(display_, &major, &minor) && (major > 0 || minor >= 2);
}

cv::Rect Capturer::screen_area() const {
    return {0, 0, DisplayWidth(display_, DefaultScreen(display_)), DisplayHeight(display_, DefaultScreen(display_))};
}

// A window manager that takes a window in (reparents it into its frame) ends its
// redirection, so a window whose parent changed is redirected anew.
std::chrono::steady_clock::time_point Capturer::redirect_now(Window window, std::optional<Window> parent) {
    if (auto it = redirected_.find(window); it != redirected_.end()) {
        if (!parent || it->second.parent == *parent) return it->second.at;
        redirected_.erase(it);
    }
    const Window parent_now = parent ? *parent : parent_of(display_, window);
    XCompositeRedirectWindow(display_, window, CompositeRedirectAutomatic);
    const Window client = client_of(display_, window);
    XClearArea(display_, window, 0, 0, 0, 0, True);
    if (client != window) XClearArea(display_, client, 0, 0, 0, 0, True);
    XFlush(display_);
    const auto now = std::chrono::steady_clock::now();
    redirected_.emplace(window, Redirection{now, parent_now});
    return now;
}

void Capturer::prepare(Window window) {
    if (has_composite_) redirect_now(window, parent_of(display_, window));
}

void Capturer::wait_for_repaint(std::chrono::steady_clock::time_point redirected) {
    const auto ready = redirected + kRepaintWait;
    if (ready <= std::chrono::steady_clock::now()) return;
    XSync(display_, False);
    std::this_thread::sleep_until(ready);
}

void Capturer::read_pixmap(Window window, const XWindowAttributes& attributes, const std::vector<cv::Rect>& sources,
                           const std::vector<cv::Mat>& targets) {
    // A window's pixmap changes with every resize and map, so it is named anew per capture.
    const Pixmap pixmap = XCompositeNameWindowPixmap(display_, window);
    bool ok = true;
    for (std::size_t i = 0; i < sources.size() && ok; ++i)
        ok = reader_.read(pixmap, attributes.visual, attributes.depth, sources[i], targets[i]);
    XFreePixmap(display_, pixmap);
    if (!ok) throw PlatformError("reading a window's pixels failed");
}

std::vector<Image> Capturer::capture_window(Window window, const ScreenRect& rect,
                                            const std::vector<ScreenRect>& parts) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, window, &attributes)) {
        redirected_.erase(window);
        throw PlatformError("the window is gone");
    }
    if (attributes.map_state != IsViewable) throw PlatformError("the window is not shown");
    // The lookup that found the window checks its parent; a capture only reads.
    wait_for_repaint(redirect_now(window, std::nullopt));
    const cv::Point border(attributes.border_width, attributes.border_width);
    const cv::Rect inside = cv::Rect(0, 0, rect.width(), rect.height()) &
                            cv::Rect(0, 0, attributes.width, attributes.height);
    std::vector<Image> images;
    images.reserve(parts.size());  // the targets below view into them
    std::vector<cv::Rect> sources;
    std::vector<cv::Mat> targets;
    for (const ScreenRect& part : parts) {
        Image& image = images.emplace_back(part.width(), part.height());
        const cv::Rect area = to_cv(part) & inside;
        if (area.empty()) continue;  // outside the window: black
        sources.push_back(area + border);
        targets.push_back(mat_view(image)(area - cv::Point(part.x1, part.y1)));
    }
    try {
        read_pixmap(window, attributes, sources, targets);
    } catch (const PlatformError&) {
        // A reused window id may not be redirected yet: redirect again next time.
        redirected_.erase(window);
        throw;
    }
    return images;
}

bool Capturer::is_own_top_level(Window top_level) {
    if (auto it = own_top_levels_.find(top_level); it != own_top_levels_.end()) return it->second;
    const bool own = is_own_window(display_, top_level) || is_own_window(display_, client_of(display_, top_level));
    own_top_levels_[top_level] = own;
    return own;
}

std::vector<Capturer::Layer> Capturer::visible_layers(const cv::Rect& clip) {
    const auto children = children_of_root(display_);
    // Window ids are reused after a window is destroyed; forget the ones that are gone.
    std::unordered_map<Window, bool> still_there;
    for (Window child : children)
        if (auto it = own_top_levels_.find(child); it != own_top_levels_.end()) still_there.insert(*it);
    own_top_levels_.swap(still_there);

    std::vector<Layer> layers;
    for (Window child : children) {
        Layer layer{child, {}, {}};
        if (!XGetWindowAttributes(display_, child, &layer.attributes)) continue;
        const auto& a = layer.attributes;
        if (a.map_state != IsViewable || a.c_class == InputOnly) continue;
        layer.area = cv::Rect(a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width);
        if ((layer.area & clip).empty() || is_own_top_level(child)) continue;
        layers.push_back(layer);
    }
    // Whatever lies beneath the topmost window that covers the whole area is never seen.
    for (std::size_t i = layers.size(); i-- > 0;) {
        if ((layers[i].area & clip) == clip) {
            layers.erase(layers.begin(), layers.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    return layers;
}

Image Capturer::compose(const ScreenRect& rect) {
    const cv::Rect wanted = to_cv(rect);
    const cv::Rect clip = wanted & screen_area();
    Image image(wanted.width, wanted.height);
    const cv::Mat frame = mat_view(image);
    if (clip.empty()) return image;
    const auto layers = visible_layers(clip);
    const Window root = DefaultRootWindow(display_);
    std::chrono::steady_clock::time_point latest{};
    for (const auto& layer : layers) latest = std::max(latest, redirect_now(layer.window, root));
    wait_for_repaint(latest);
    for (const auto& layer : layers) {
        const cv::Rect part = layer.area & clip;
        try {
            read_pixmap(layer.window, layer.attributes, {part - layer.area.tl()}, {frame(part - wanted.tl())});
        } catch (const PlatformError&) {
            // Unmapped between the listing and the read (then it is off screen as well), or a
            // reused id that still needs its redirection.
            redirected_.erase(layer.window);
        }
    }
    return image;
}

Image Capturer::root_grab(const ScreenRect& rect) {
    const cv::Rect wanted = to_cv(rect);
    const cv::Rect clip = wanted & screen_area();
    Image image(wanted.width, wanted.height);
    const cv::Mat frame = mat_view(image);
    const Window root = DefaultRootWindow(display_);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, root, &attributes)) throw PlatformError("cannot read the screen");
    if (!clip.empty() && !reader_.read(root, attributes.visual, attributes.depth, clip, frame(clip - wanted.tl())))
        throw PlatformError("grabbing the screen failed");
    return image;
}

}  // namespace qvo::platform::x11
