#pragma once
// The grouping editor's preview as the other areas drive it. GUI thread only.

namespace qvo {

class PreviewControl {
public:
    virtual ~PreviewControl() = default;
    // Draws the preview again when it has OCR items (a setting or the grouping changed).
    virtual void redraw_if_items() = 0;
    // Captures the target once and shows the preview.
    virtual void capture_and_ocr_preview() = 0;
};

}  // namespace qvo
