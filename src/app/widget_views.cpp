/*
 * Adapts Qt windows to the view interfaces: the overlay's geometry is converted between Qt's
 * position-and-size form and CaptureRect's corners, and the host keeps at most one mini controller
 * open.
 */
#include "app/widget_views.h"

namespace qvo {

CaptureRect OverlayWindowView::geometry() const {
    const QRect g = window_.geometry();
    // Example: x 10 with width 100 gives x1 10 and x2 110.
    return {g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
}

void OverlayWindowView::set_geometry(const CaptureRect& rect) {
    window_.setGeometry(rect.x1, rect.y1, rect.width(), rect.height());
}

void MiniControllerWindowHost::show_mini_controller(const MiniActions& actions, bool is_auto) {
    // A second show while a window is open is ignored, so that window keeps its earlier actions
    // and auto state.
    if (window_) return;
    window_ = new MiniController(nullptr, {actions.toggle_auto, actions.toggle_visibility, actions.restore,
                                           actions.close});
    window_->set_auto_state(is_auto);
    window_->show();
}

void MiniControllerWindowHost::hide_mini_controller() {
    // The pointer is cleared in every case, so a later show builds a new window.
    if (window_) window_->close();  // deletes itself
    window_ = nullptr;
}

void MiniControllerWindowHost::set_auto_state(bool is_auto) {
    if (window_) window_->set_auto_state(is_auto);
}

}  // namespace qvo
