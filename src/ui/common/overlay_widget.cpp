/*
 * Prepares overlay windows before they are shown and keeps them stacked on a timer, both by
 * calling the platform layer. Any std::exception from that layer is caught here, so a
 * window-system failure does not escape into widget code.
 */
#include "ui/common/overlay_widget.h"

#include "log/log_utils.h"
#include "platform/native_overlay.h"

namespace qvo {

void prepare_overlay_widget(QWidget& widget) {
    widget.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool |
                          Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus);
    widget.setAttribute(Qt::WA_ShowWithoutActivating);
    // Starts false, so a failed compositing check leaves the background opaque, the case callers
    // already mask.
    bool translucent = false;
    try {
        translucent = platform::is_compositing_manager_running();
    } catch (const std::exception&) {
        log_exception(app_log(), "Could not check for a compositing manager");
    }
    widget.setAttribute(Qt::WA_TranslucentBackground, translucent);
}

// Parented to the widget, so the keeper and its timer are destroyed with it; QPointer still guards
// check, which can also be called directly.
AboveKeeper::AboveKeeper(QWidget* widget, int interval_ms) : QObject(widget), widget_(widget) {
    timer_.setInterval(interval_ms);
    connect(&timer_, &QTimer::timeout, this, &AboveKeeper::check);
    timer_.start();
}

void AboveKeeper::check() {
    // A hidden or destroyed widget is skipped, so the timer can keep running while nothing is
    // shown.
    if (!widget_ || !widget_->isVisible()) return;
    try {
        platform::keep_above(widget_->winId());
    } catch (const std::exception&) {
        // A window that is just being unmapped can vanish between the checks; the next tick
        // sees the new state.
    }
}

}  // namespace qvo
