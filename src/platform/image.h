#pragma once
// A picture at the platform boundary: 8-bit BGR, rows top to bottom, tightly packed. Plain
// data, so that a backend builds without the image library the layers above it use.

#include <algorithm>
#include <cstddef>
#include <cstdint>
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

}  // namespace qvo::platform
