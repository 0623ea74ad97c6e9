/*
 * Declares one adapter per controller-facing view interface, each backed by a real window.
 * OverlayWindowView and ControlCenterEditorView hold references, so their windows must outlive
 * them. ControlCenterWindowView holds a pointer that stays null until bind, and every call made
 * before then is dropped. MiniControllerWindowHost creates its own window on demand and forgets it
 * when it is closed.
 */
#pragma once
// The real windows behind the controllers' views: thin forwarding on the GUI thread.

#include <memory>

#include <QPointer>

#include "editor/controller/editor_view.h"
#include "control/views.h"
#include "ui/control_center/control_center.h"
#include "ui/mini_controller/mini_controller.h"
#include "ui/overlay/overlay_window.h"

namespace qvo {

// Adapts the overlay window to OverlayView; the visibility answer comes from Qt's isVisible.
class OverlayWindowView final : public OverlayView {
public:
    explicit OverlayWindowView(OverlayWindow& window) : window_(window) {}
    bool is_shown() const override { return window_.isVisible(); }
    void show_window(const std::optional<CaptureRect>& rect) override { window_.show_window(rect); }
    void hide_window() override { window_.hide_window(); }
    void redraw_active_items() override { window_.redraw_active_items(); }
    void clear_active_items() override { window_.clear_active_items(); }
    CaptureRect geometry() const override;
    void set_geometry(const CaptureRect& rect) override;
    void update_zone_mode() override { window_.update_zone_mode(); }

private:
    // A reference: the overlay window must live as long as this view.
    OverlayWindow& window_;
};

// Bound once the control center exists: run control is built before it, as the control
// center asks run control for the window list while it is built. Nothing is shown before.
class ControlCenterWindowView final : public ControlCenterView {
public:
    // Calling bind again points the view at another control center; the bound window must outlive
    // the view.
    void bind(ControlCenter& window) { window_ = &window; }
    void set_running(bool running) override {
        if (window_) window_->set_running(running);
    }
    void set_auto_switch(bool on) override {
        if (window_) window_->set_auto_switch(on);
    }
    void show_window() override {
        if (window_) window_->show();
    }
    void hide_window() override {
        if (window_) window_->hide();
    }
    // Before bind there is no window, so the answer is an empty title.
    std::string target_window_text() const override { return window_ ? window_->target_window_text() : ""; }
    void update_zone_ui_status() override {
        if (window_) window_->update_zone_ui_status();
    }
    void set_status(const std::string& processor, const std::string& model) override {
        if (window_) window_->set_status(processor, model);
    }
    void show_model_problem(const std::string& problem) override {
        if (window_) window_->show_model_problem(problem);
    }

private:
    ControlCenter* window_ = nullptr;
};

// Gives the editor controller the control center as its host: dialogs, capture state, showing and
// hiding, and config saving.
class ControlCenterEditorView final : public EditorHostView {
public:
    explicit ControlCenterEditorView(ControlCenter& window);
    void set_capture_state(CaptureState state) override;
    void show_capture_complete(int item_count) override;
    void hide_window() override;
    void show_window() override;
    std::string target_window_text() const override { return window_.target_window_text(); }
    void sync_sliders_from_config() override;
    // The save is handed to the control center's config saver rather than written here.
    void save_config() override { window_.config_saver().request(); }
    std::string ui_lang() const override { return window_.ui_lang(); }
    // The control center widget, for use as a parent of the editor's own windows.
    QWidget* window_widget() override { return &window_; }
    bool ask_yes_no(const std::string& title, const std::string& text) override;
    void show_info(const std::string& title, const std::string& text) override;
    void show_warning(const std::string& title, const std::string& text) override;
    void show_error(const std::string& title, const std::string& text) override;
    std::optional<std::string> ask_text(const std::string& title, const std::string& prompt) override;

private:
    ControlCenter& window_;
    // Owned here and made in the constructor; every message box and question goes through it.
    std::unique_ptr<DialogPresenter> boxes_;
};

// Keeps the one mini controller window; every call is ignored while none exists.
class MiniControllerWindowHost final : public MiniControllerHost {
public:
    void show_mini_controller(const MiniActions& actions, bool is_auto) override;
    void hide_mini_controller() override;
    void set_auto_state(bool is_auto) override;
    MiniController* window() const { return window_; }

private:
    // Guarded pointer: it turns null when the window deletes itself on close.
    QPointer<MiniController> window_;
};

}  // namespace qvo
