#pragma once
// The overlay's area: its gestures (manual merges, zones, a new translation), the zone
// tool of the zone tab, and the look and eyedropper requests of the OCR and style tabs.
// GUI thread only.

#include <functional>

#include "control/ocr_tab_actions.h"
#include "control/overlay_host.h"
#include "control/preview_control.h"
#include "control/views.h"
#include "control/zone_tab_actions.h"
#include "core/config_saver.h"
#include "editor/model/grouping_edits.h"
#include "pipeline/translation_cycle.h"
#include "records/stages.h"

namespace qvo {

struct OverlayControllerParts {
    OverlayView& overlay;
    ControlCenterView& control_center;
    PreviewControl& preview;
    GroupingEdits& edits;
    ConfigSaver& saver;
    // Without a window system there is neither a cycle nor a screen.
    TranslationCycle* cycle;
    WindowLocator* locator;
    ScreenCapturer* capturer;
    // Starts one cycle away from the GUI thread, ignoring the cache's identity shortcuts.
    std::function<void()> retranslate;
};

class OverlayController final : public OcrTabActions, public ZoneTabActions, public OverlayHost {
public:
    explicit OverlayController(OverlayControllerParts parts) : parts_(std::move(parts)) {}

    // OcrTabActions
    void redraw_preview() override { parts_.preview.redraw_if_items(); }
    void capture_preview() override { parts_.preview.capture_and_ocr_preview(); }
    void overlay_config_changed() override;
    QImage capture_primary_monitor() override;

    // ZoneTabActions
    void zone_mode_changed() override;

    // OverlayHost
    void add_user_merge(const std::vector<std::string>& signatures) override;
    bool drop_user_groups(const std::vector<std::string>& signatures) override;
    void save_config() override { parts_.saver.request(); }
    void retranslate_in_background() override { parts_.retranslate(); }
    void update_zone_ui_status() override { parts_.control_center.update_zone_ui_status(); }
    std::optional<CaptureRect> target_window_rect() override;
    cv::Mat capture_beneath(const CaptureRect& area) override;

private:
    OverlayControllerParts parts_;
};

}  // namespace qvo
