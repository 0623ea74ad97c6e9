#pragma once
// The lines read in the last few frames, by their pixels: a player's screen mostly keeps its
// lines while something else moves, and a line whose crop is unchanged is not read again.
// The crop itself is kept and compared, not only its hash, so a line found here is exactly
// what reading it again would give. Safe to use from the recogniser threads at once.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>

#include <opencv2/core.hpp>

#include "ocr/tesseract_recognizer.h"

namespace qvo {

// True when two pictures (or regions of larger ones) have one size, type and pixels.
bool same_pixels(const cv::Mat& a, const cv::Mat& b);

// 64-bit hash of a picture's size, type and pixels (any region of a larger picture).
std::uint64_t pixel_hash(const cv::Mat& picture);

class LineMemory {
public:
    // Lines not seen for `frames_kept` frames are forgotten.
    explicit LineMemory(int frames_kept = 3);

    std::optional<RecognizedLine> find(const cv::Mat& crop) { return find(crop, pixel_hash(crop)); }
    void keep(const cv::Mat& crop, const RecognizedLine& line) { keep(crop, pixel_hash(crop), line); }
    // The line from memory, else `read` of it, kept: the crop's pixels are hashed once.
    template <class Read>
    RecognizedLine recall_or_read(const cv::Mat& crop, Read&& read) {
        const std::uint64_t key = pixel_hash(crop);
        if (std::optional<RecognizedLine> known = find(crop, key)) return *known;
        RecognizedLine line = read();
        keep(crop, key, line);
        return line;
    }
    // Ends a frame: returns how many of its lines were found here and how many were read, and
    // forgets the lines the last `frames_kept` frames did not show.
    struct FrameCounts {
        int reused = 0;
        int read = 0;
    };
    FrameCounts end_frame();
    std::size_t size() const;

private:
    std::optional<RecognizedLine> find(const cv::Mat& crop, std::uint64_t key);
    void keep(const cv::Mat& crop, std::uint64_t key, const RecognizedLine& line);

    struct Entry {
        cv::Mat pixels;
        RecognizedLine line;
        int last_frame = 0;
    };

    const int frames_kept_;
    mutable std::mutex mutex_;
    int frame_ = 0;
    FrameCounts counts_;
    std::unordered_multimap<std::uint64_t, Entry> entries_;
};

}  // namespace qvo
