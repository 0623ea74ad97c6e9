#pragma once
// Reads a drawable's pixels into BGR through one reused MIT-SHM segment (a plain XGetImage
// where the server has no shared memory, e.g. over the network).

#include <opencv2/core.hpp>

#include "platform/x11/xlib.h"

#include <X11/extensions/XShm.h>

namespace qvo::platform::x11 {

class ShmReader {
public:
    explicit ShmReader(Display* display);
    ~ShmReader();
    ShmReader(const ShmReader&) = delete;
    ShmReader& operator=(const ShmReader&) = delete;

    // Copies `source` of `drawable` into `target` (BGR, the same size); false on failure.
    bool read(Drawable drawable, Visual* visual, int depth, const cv::Rect& source, cv::Mat target);

private:
    bool ensure_capacity(std::size_t bytes);
    void release();
    bool read_shared(Drawable drawable, Visual* visual, int depth, const cv::Rect& source, cv::Mat& target);
    bool read_plain(Drawable drawable, const cv::Rect& source, cv::Mat& target);

    Display* display_;
    bool shm_available_ = false;
    XShmSegmentInfo segment_{};
    std::size_t capacity_ = 0;
};

}  // namespace qvo::platform::x11
