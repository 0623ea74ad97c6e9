#pragma once
// What the overlay's gestures need from the rest of the program: the manual grouping
// constraints, saving, the zone status of the control center, the target window and a new
// translation cycle. The application implements it; tests record the calls.

#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "records/records.h"

namespace qvo {

class OverlayHost {
public:
    virtual ~OverlayHost() = default;

    // Records an undo point, then appends `signatures` as one merge group.
    virtual void add_user_merge(const std::vector<std::string>& signatures) = 0;
    // Records an undo point, then drops every merge and separate group holding one of
    // `signatures`; true when any group went.
    virtual bool drop_user_groups(const std::vector<std::string>& signatures) = 0;
    virtual void save_config() = 0;
    // Translates the screen again on a thread of its own, ignoring the cache's identity
    // shortcuts, so a changed grouping shows at once.
    virtual void retranslate_in_background() = 0;
    // The control center shows the current zone tool.
    virtual void update_zone_ui_status() = 0;
    // The target window's client area on screen, when a target is chosen and found.
    virtual std::optional<CaptureRect> target_window_rect() = 0;
    // What lies beneath the overlay in `area` (our own windows left out); empty when it cannot
    // be captured. Without a compositing manager the zone veil dims this picture, as the
    // window itself cannot be translucent.
    virtual cv::Mat capture_beneath(const CaptureRect& area) = 0;
};

}  // namespace qvo
