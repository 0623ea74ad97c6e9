#pragma once
// Optional clean-up of a frame before recognition. Only enlargement changes the geometry.

#include <string>
#include <string_view>
#include <vector>

#include <opencv2/core.hpp>

namespace qvo {

class Config;

struct HsvRange {
    cv::Scalar lower;  // hue 0..179, saturation and value 0..255, inclusive
    cv::Scalar upper;
    bool operator==(const HsvRange& o) const { return lower == o.lower && upper == o.upper; }
};

// The colour-mask ranges for one "#RRGGBB" colour; empty when the text is not a colour.
std::vector<HsvRange> get_hsv_range(std::string_view hex_color);

struct PreprocessOptions {
    bool upscale = false;
    bool color_mask = false;
    std::string custom_colors;
    bool clahe = false;
    bool bilateral = false;

    static PreprocessOptions from_config(const Config& cfg);
    bool any() const { return upscale || color_mask || clahe || bilateral; }
};

// Doubling a picture costs four times its memory, and a large picture's text is large enough
// already: beyond this many pixels once doubled, a picture stays as it is.
inline constexpr long long MAX_UPSCALED_PIXELS = 4096LL * 4096;

// `options` for one frame: without the upscale when it would pass MAX_UPSCALED_PIXELS. The
// OCR engine maps boxes back by what these say, so both sides agree.
PreprocessOptions bounded_for(PreprocessOptions options, const cv::Mat& frame);

// The frame after the enabled steps (enlarge, colour mask, contrast, smoothing), in order.
cv::Mat preprocess_frame(const cv::Mat& bgr, const PreprocessOptions& options);

}  // namespace qvo
