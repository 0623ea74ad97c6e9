#pragma once
// What the zone tab asks of the application that owns the overlay and the preview. Every
// call comes on the GUI thread. The body does nothing, so the control center works on its
// own until the application hands it an implementation.

namespace qvo {

class ZoneTabActions {
public:
    virtual ~ZoneTabActions() = default;

    // The setup button changed `zone_mode` (already stored and saved): the overlay enters or
    // leaves its zone veil, and an open preview redraws so its gestures follow the new mode.
    virtual void zone_mode_changed() {}
};

}  // namespace qvo
