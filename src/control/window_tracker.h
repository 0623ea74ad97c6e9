#pragma once
// Window tracking: one tick keeps the overlay over the target window and, between cycles,
// moves the drawn translations along with the picture beneath them (optical flow).
//
// Threads: ticks run on the GUI thread from a timer the caller re-arms.
// The previous grey picture is shared with the cycle's worker thread through the cycle.

#include <functional>
#include <string>

#include "control/views.h"
#include "overlay/model/overlay_model.h"
#include "records/stages.h"
#include "pipeline/translation_cycle.h"

namespace qvo {

class Config;

class WindowTracker {
public:
    // Finds and grabs the target through the same stages as the cycle.
    WindowTracker(Config& config, WindowLocator& locator, ScreenCapturer& capturer, TranslationCycle& cycle,
                  OverlayModel& overlay_model, OverlayView& overlay, std::function<bool()> is_running);

    // One tick; errors are logged and never leave it.
    void track_target_window();

    void perform_optical_flow_tracking(const std::string& title, const CaptureRect& bbox);

private:
    void tick();
    void leave_target();
    void start_tracking_afresh();
    bool unchanged_around_boxes(const CaptureRect& bbox);

    Config& config_;
    WindowLocator& locator_;
    ScreenCapturer& capturer_;
    TranslationCycle& cycle_;
    OverlayModel& overlay_model_;
    OverlayView& overlay_;
    std::function<bool()> is_running_;
    bool target_away_ = false;  // minimised or gone at the last tick
    int repeated_errors_ = -1;  // failing ticks after the logged one; -1 while ticks succeed
    bool changing_ = false;     // the last whole grab showed a change around a box
    // The picture the surroundings of the boxes were last found equal to (or grabbed into);
    // held, so that no other picture can take its place in memory.
    cv::Mat compared_;
};

}  // namespace qvo
