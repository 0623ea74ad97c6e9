#pragma once
// What the OCR tab asks of the application that owns the preview and the overlay. Every
// call comes on the GUI thread. The bodies do nothing, so the control center works on its
// own until the application hands it an implementation.

namespace qvo {

class OcrTabActions {
public:
    virtual ~OcrTabActions() = default;

    // A setting that changes the grouping was changed: draw the preview again. The
    // application does nothing while the preview has no OCR items.
    virtual void redraw_preview() {}
    // The capture button: capture the target once and show the preview.
    virtual void capture_preview() {}
    // A setting of the overlay's look changed: hand the configuration to the overlay and
    // redraw its items when it is visible.
    virtual void overlay_config_changed() {}
    // The primary monitor as it looks now, without our own windows, for the eyedropper;
    // empty when it cannot be captured (may also throw).
    virtual QImage capture_primary_monitor() { return {}; }
};

}  // namespace qvo
