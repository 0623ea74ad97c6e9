#pragma once
// The screenshots an inspect run reads: folders expanded to their images, and each image
// checked from its header before it is decoded, so a huge or broken file costs no memory.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace qvo {

// Larger images are refused before decoding: 8K (7680x4320) fits, with room to spare.
inline constexpr std::int64_t MAX_IMAGE_PIXELS = 40'000'000;

// Files stay as given (a missing one is reported when it is read); a folder gives its PNG,
// JPEG and BMP files, sorted by name.
std::vector<std::filesystem::path> expand_image_inputs(const std::vector<std::filesystem::path>& inputs);

// The name each image's outputs (items TSV, overlay picture) take, in the order of `files`:
// its stem, or for a later image of the same stem from another folder that stem with "-2",
// "-3" and so on, so no image's outputs replace another's.
std::vector<std::string> output_stems(const std::vector<std::filesystem::path>& files);

struct LoadedImage {
    cv::Mat bgr;        // CV_8UC3; empty on failure
    std::string error;  // why the file cannot be used, naming it
};

// Needs a Qt application object (the image plugins). Never throws.
LoadedImage load_image(const std::filesystem::path& path);

}  // namespace qvo
