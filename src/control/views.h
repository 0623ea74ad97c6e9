#pragma once
// The windows as run control and window tracking see them. The controllers stay free of
// widgets, so their decisions are tested with fakes; the widgets stand behind these on the
// GUI thread, where every call is made.

#include <functional>
#include <optional>
#include <string>

#include "records/records.h"

namespace qvo {

class OverlayView {
public:
    virtual ~OverlayView() = default;
    // Mapped and visible on screen.
    virtual bool is_shown() const = 0;
    // Over `rect`, or the primary monitor without one.
    virtual void show_window(const std::optional<CaptureRect>& rect) = 0;
    virtual void hide_window() = 0;
    virtual void redraw_active_items() = 0;
    virtual void clear_active_items() = 0;
    virtual CaptureRect geometry() const = 0;
    virtual void set_geometry(const CaptureRect& rect) = 0;
    // `zone_mode` changed: the overlay enters or leaves its zone veil.
    virtual void update_zone_mode() = 0;
};

class ControlCenterView {
public:
    virtual ~ControlCenterView() = default;
    virtual void set_running(bool running) = 0;
    virtual void set_auto_switch(bool on) = 0;
    virtual void show_window() = 0;
    virtual void hide_window() = 0;
    // The dashboard's target-window field, as typed.
    virtual std::string target_window_text() const = 0;
    // The zone tab shows the current zone tool.
    virtual void update_zone_ui_status() = 0;
    virtual void set_status(const std::string& processor, const std::string& model) = 0;
    // Why the model did not load, in the library's words; empty once it loads or is retried.
    virtual void show_model_problem(const std::string& problem) = 0;
};

struct MiniActions {
    std::function<void()> toggle_auto;
    std::function<void()> toggle_visibility;
    std::function<void()> restore;
    std::function<void()> close;
};

// Creates the mini controller on demand and destroys it again.
class MiniControllerHost {
public:
    virtual ~MiniControllerHost() = default;
    // Creates it with these actions unless one exists already.
    virtual void show_mini_controller(const MiniActions& actions, bool is_auto) = 0;
    virtual void hide_mini_controller() = 0;
    // Does nothing while none exists.
    virtual void set_auto_state(bool is_auto) = 0;
};

}  // namespace qvo
