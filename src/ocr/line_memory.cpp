/*
 * Remembers recognised lines by a hash of their crop's pixels and confirms each hit by comparing
 * the stored crop byte for byte. recall_or_read hashes once, tries find, and on a miss reads the
 * line and calls keep. end_frame advances the shared frame number, drops stale entries and hands
 * back the frame's counts. One mutex guards the map, the frame number and the counts.
 */
#include "ocr/line_memory.h"

#include <cstring>
#include <functional>
#include <string_view>
#include <utility>

namespace qvo {

// Compares row by row because a region of a larger picture is not contiguous; row_bytes covers
// only the region's own columns.
bool same_pixels(const cv::Mat& a, const cv::Mat& b) {
    if (a.size() != b.size() || a.type() != b.type()) return false;
    const std::size_t row_bytes = static_cast<std::size_t>(a.cols) * a.elemSize();
    for (int y = 0; y < a.rows; ++y)
        if (std::memcmp(a.ptr(y), b.ptr(y), row_bytes) != 0) return false;
    return true;
}

std::uint64_t pixel_hash(const cv::Mat& picture) {
    const std::hash<std::string_view> hash;
    std::uint64_t h = hash(std::string_view(reinterpret_cast<const char*>(&picture.rows), sizeof picture.rows));
    const auto mix = [&h](std::uint64_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(static_cast<std::uint64_t>(picture.cols));
    mix(static_cast<std::uint64_t>(picture.type()));
    const std::size_t row_bytes = static_cast<std::size_t>(picture.cols) * picture.elemSize();
    for (int y = 0; y < picture.rows; ++y)
        mix(hash(std::string_view(reinterpret_cast<const char*>(picture.ptr(y)), row_bytes)));
    return h;
}

LineMemory::LineMemory(int frames_kept) : frames_kept_(frames_kept) {}

std::optional<RecognizedLine> LineMemory::find(const cv::Mat& crop, std::uint64_t key) {
    std::lock_guard lock(mutex_);
    const auto [first, last] = entries_.equal_range(key);
    for (auto it = first; it != last; ++it) {
        if (!same_pixels(it->second.pixels, crop)) continue;
        // Refreshing last_frame on a hit keeps the entry from being dropped by end_frame.
        it->second.last_frame = frame_;
        ++counts_.reused;
        return it->second.line;
    }
    return std::nullopt;
}

void LineMemory::keep(const cv::Mat& crop, std::uint64_t key, const RecognizedLine& line) {
    // The clone copies the pixels before the lock is taken, so later writes to the frame the crop
    // came from cannot change the stored entry.
    Entry entry{crop.clone(), line, 0};
    std::lock_guard lock(mutex_);
    entry.last_frame = frame_;
    ++counts_.read;
    entries_.emplace(key, std::move(entry));
}

LineMemory::FrameCounts LineMemory::end_frame() {
    std::lock_guard lock(mutex_);
    ++frame_;
    // Example with frames_kept 3: an entry last seen in frame 5 survives while frame_ is 8 (8 - 5
    // = 3) and is dropped when frame_ becomes 9.
    std::erase_if(entries_, [this](const auto& e) { return frame_ - e.second.last_frame > frames_kept_; });
    return std::exchange(counts_, {});
}

std::size_t LineMemory::size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

}  // namespace qvo
