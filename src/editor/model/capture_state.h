#pragma once
// What the OCR tab's capture button shows while the editor captures for the preview.

namespace qvo {

enum class CaptureState { normal, analyzing, failed };

}  // namespace qvo
