#pragma once
// A picture at the platform boundary: 8-bit BGR, rows top to bottom, tightly packed. Plain
// data, so that a backend builds without the image library the layers above it use.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace qvo::platform {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bgr;  // height rows of width * 3 bytes

    Image() = default;
    // Black.
    Image(int w, int h)
        : width(std::max(w, 0)), height(std::max(h, 0)), bgr(static_cast<std::size_t>(width) * height * 3, 0) {}

    bool empty() const { return width == 0 || height == 0; }
    std::size_t stride() const { return static_cast<std::size_t>(width) * 3; }
    std::uint8_t* pixel(int x, int y) { return bgr.data() + y * stride() + static_cast<std::size_t>(x) * 3; }
    const std::uint8_t* pixel(int x, int y) const {
        return bgr.data() + y * stride() + static_cast<std::size_t>(x) * 3;
    }
};

// The pixels of a rectangle given as left, top, right, bottom; parts outside the image are black.
template <typename Rect>
Image cut(const Image& image, const Rect& rect) {
    Image out(rect.x2 - rect.x1, rect.y2 - rect.y1);
    const int x1 = std::max(rect.x1, 0), x2 = std::min(rect.x2, image.width);
    if (x2 <= x1) return out;
    for (int y = std::max(rect.y1, 0); y < std::min(rect.y2, image.height); ++y)
        std::memcpy(out.pixel(x1 - rect.x1, y - rect.y1), image.pixel(x1, y), static_cast<std::size_t>(x2 - x1) * 3);
    return out;
}

}  // namespace qvo::platform
