/*
 * Implements the view adapters' longer methods. Overlay geometry goes straight to the overlay
 * window. The control center's dialogs go through a message box presenter made for it, and text
 * prompts go through QInputDialog. Capture-state changes are painted at once. The mini controller
 * host creates at most one controller window and tracks it through a guarded pointer.
 */
#include "ui/views/widget_views.h"

#include <QCoreApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>

#include "ui/control_center/ocr_tab.h"

namespace qvo {

CaptureRect OverlayWindowView::geometry() const { return window_.picture_geometry(); }

void OverlayWindowView::set_geometry(const CaptureRect& rect) { window_.set_picture_geometry(rect); }

// The presenter is made once, with the control center as the parent of every box it shows.
ControlCenterEditorView::ControlCenterEditorView(ControlCenter& window)
    : window_(window), boxes_(make_message_box_presenter(&window)) {}

bool ControlCenterEditorView::ask_yes_no(const std::string& title, const std::string& text) {
    return boxes_->ask_yes_no(title, text);
}

void ControlCenterEditorView::show_info(const std::string& title, const std::string& text) { boxes_->info(title, text); }

void ControlCenterEditorView::show_warning(const std::string& title, const std::string& text) {
    boxes_->warning(title, text);
}

void ControlCenterEditorView::show_error(const std::string& title, const std::string& text) {
    boxes_->error(title, text);
}

// Returns nullopt only when the dialog is cancelled; an accepted empty field gives an empty
// string.
std::optional<std::string> ControlCenterEditorView::ask_text(const std::string& title, const std::string& prompt) {
    bool accepted = false;
    const QString text = QInputDialog::getText(&window_, QString::fromStdString(title), QString::fromStdString(prompt),
                                               QLineEdit::Normal, QString(), &accepted);
    if (!accepted) return std::nullopt;
    return text.toStdString();
}

void ControlCenterEditorView::set_capture_state(CaptureState state) {
    window_.ocr_tab()->set_capture_state(state);
    // The button must read "Analyzing..." before the window goes.
    window_.ocr_tab()->capture_button()->repaint();
}

void ControlCenterEditorView::show_capture_complete(int item_count) {
    window_.ocr_tab()->show_capture_complete(item_count);
}

void ControlCenterEditorView::hide_window() {
    window_.hide();
    // Runs the pending events so the hide takes effect before the caller goes on; user input is
    // held back so no click or key runs meanwhile.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ControlCenterEditorView::show_window() {
    window_.show();
    window_.raise();
}

void ControlCenterEditorView::sync_sliders_from_config() { window_.ocr_tab()->sync_sliders_from_config(); }

void MiniControllerWindowHost::show_mini_controller(const MiniActions& actions, bool is_auto) {
    // A second call while the window exists does nothing, so the first call's actions and auto
    // state stay.
    if (window_) return;
    window_ = new MiniController(nullptr, {actions.toggle_auto, actions.toggle_visibility, actions.restore,
                                           actions.close});
    window_->set_auto_state(is_auto);
    window_->show();
}

void MiniControllerWindowHost::hide_mini_controller() {
    // window_ is a QPointer, so it also turns null by itself if the window is destroyed by other
    // means; every check here then sees no window.
    if (window_) window_->close();  // deletes itself
    window_ = nullptr;
}

void MiniControllerWindowHost::set_auto_state(bool is_auto) {
    if (window_) window_->set_auto_state(is_auto);
}

}  // namespace qvo
