#pragma once
// What the preview's left button does, as decisions over the preview state: the window only
// remembers the press point, draws the rubber band and redraws when told to. A modifier is
// Ctrl or Shift held. Nothing is selected or drawn before the first capture.

#include <optional>
#include <string>

#include "core/config.h"
#include "editor/model/preview_layout.h"
#include "editor/model/preview_state.h"
#include "records/zones.h"

namespace qvo {

struct PressOutcome {
    bool redraw = false;
    // False when the press already did everything, so its release must do nothing more.
    bool keeps_drag = true;
};

// A click on a block sets the selection to it (with a modifier: toggles it); a plain click
// on empty canvas clears it and starts a rubber band. `canvas` is the effective canvas size.
PressOutcome press_selection(PreviewState& state, PixelSize canvas, CanvasPoint point, bool modifier);

// Ends a rubber band: when it is at least 3 x 3 canvas pixels, every block it touches joins
// the selection, which a plain drag clears first. True when the preview must redraw.
bool release_selection(PreviewState& state, PixelSize canvas, CanvasPoint start, CanvasPoint end, bool modifier);

// "normal" when missing; in the preview an unknown mode draws exclude zones, as "exclusion" does.
ZoneMode zone_mode(const Config& config);

// The dragged rectangle as fractions of the frame, or nothing when there is no frame or it
// is 0.005 or less wide or high.
std::optional<Zone> zone_from_drag(const PreviewState& state, PixelSize canvas, CanvasPoint start, CanvasPoint end);

// Appends the dragged zone to the list of the current mode (creating it); true when one was
// added, so the caller saves and redraws. The eraser mode never adds.
bool add_zone_from_drag(const PreviewState& state, Config& config, PixelSize canvas, CanvasPoint start,
                        CanvasPoint end);

}  // namespace qvo
