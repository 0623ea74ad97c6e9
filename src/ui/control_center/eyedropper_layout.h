#pragma once
// Where the eyedropper draws its colour read-out around the pointer. Pure, so the flips at
// the picture's edges are table-tested.

namespace qvo {

struct PixelBox {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PixelBox&) const = default;
};

struct InfoBoxPlacement {
    PixelBox box;     // the colour text's box
    PixelBox circle;  // the swatch beside it
    bool operator==(const InfoBoxPlacement&) const = default;
};

inline constexpr int kInfoBoxWidth = 90;
inline constexpr int kInfoBoxHeight = 20;
inline constexpr int kSwatchSize = 14;

// Up and to the right of the pointer; to its left when the box would pass the picture's
// right edge, below it when it would pass the top. The swatch sits on the side of the box
// away from the pointer.
InfoBoxPlacement place_info_box(int pointer_x, int pointer_y, int picture_width);

// The pointer moved into the picture (width x height, both at least 1).
void clamp_to_picture(int& x, int& y, int width, int height);

}  // namespace qvo
