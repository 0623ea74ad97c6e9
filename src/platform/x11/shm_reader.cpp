/*
 * Copies a rectangle of a drawable's pixels into a caller's BGR matrix. read() prefers the
 * shared-memory path, which grows one segment on demand and keeps it for later reads, and falls
 * back to a plain XGetImage when shared memory is missing or fails. Both paths turn the 32-bit
 * BGRA image into three channels through copy_image. Once the segment cannot be made, shared
 * memory stays off for the rest of the reader's life.
 */
#include "platform/x11/shm_reader.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <opencv2/imgproc.hpp>

namespace qvo::platform::x11 {
namespace {

// ZPixmap images of depth 24 and 32 are 32 bits per pixel, blue first on this byte order.
bool copy_image(XImage* image, cv::Mat& target) {
    // Other layouts are refused rather than read wrongly, so read() reports false.
    if (!image || image->bits_per_pixel != 32 || image->byte_order != LSBFirst) return false;
    const cv::Mat pixels(image->height, image->width, CV_8UC4, image->data, image->bytes_per_line);
    // `target` must already have the source's size and three 8-bit channels. cvtColor then writes
    // into its buffer, and the caller's view sees the pixels; with any other shape it would
    // allocate a new buffer.
    cv::cvtColor(pixels, target, cv::COLOR_BGRA2BGR);
    return true;
}

}  // namespace

ShmReader::ShmReader(Display* display) : display_(display) {
    shm_available_ = XShmQueryExtension(display_);
}

ShmReader::~ShmReader() { release(); }

void ShmReader::release() {
    if (!capacity_) return;
    XShmDetach(display_, &segment_);
    // Waits until the server has dropped its attachment before this process detaches. Because the
    // id is already marked for removal, this last detach frees the segment.
    XSync(display_, False);
    shmdt(segment_.shmaddr);
    capacity_ = 0;
}

bool ShmReader::ensure_capacity(std::size_t bytes) {
    // Capacity only grows: a 100x50 read (20000 bytes) followed by an 80x40 one (12800) reuses the
    // same segment.
    if (bytes <= capacity_) return true;
    release();
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0) return false;
    void* address = shmat(id, nullptr, 0);
    // Marked for removal at once: the segment then goes away with the last detach, also
    // when the process dies.
    shmctl(id, IPC_RMID, nullptr);
    // Checked after the removal mark, so a failed attach still leaves no segment behind.
    if (address == reinterpret_cast<void*>(-1)) return false;
    segment_ = {};
    segment_.shmid = id;
    segment_.shmaddr = static_cast<char*>(address);
    segment_.readOnly = False;
    if (!XShmAttach(display_, &segment_)) {
        // The detach frees the marked segment; capacity_ stays 0 from the release above.
        shmdt(address);
        return false;
    }
    XSync(display_, False);
    capacity_ = bytes;
    return true;
}

bool ShmReader::read(Drawable drawable, Visual* visual, int depth, const cv::Rect& source, cv::Mat target) {
    if (source.empty()) return true;
    if (shm_available_ && read_shared(drawable, visual, depth, source, target)) return true;
    return read_plain(drawable, source, target);
}

bool ShmReader::read_shared(Drawable drawable, Visual* visual, int depth, const cv::Rect& source, cv::Mat& target) {
    // Four bytes per pixel, matching the 32-bit layout that copy_image accepts.
    const std::size_t bytes = static_cast<std::size_t>(source.width) * source.height * 4;
    if (!ensure_capacity(bytes)) {
        shm_available_ = false;
        return false;
    }
    XImage* image = XShmCreateImage(display_, visual, depth, ZPixmap, segment_.shmaddr, &segment_,
                                    source.width, source.height);
    if (!image) return false;
    const bool ok = XShmGetImage(display_, drawable, image, source.x, source.y, AllPlanes) &&
                    copy_image(image, target);
    XDestroyImage(image);  // frees the header only; the segment stays
    return ok;
}

bool ShmReader::read_plain(Drawable drawable, const cv::Rect& source, cv::Mat& target) {
    XImage* image = XGetImage(display_, drawable, source.x, source.y, source.width, source.height, AllPlanes, ZPixmap);
    const bool ok = copy_image(image, target);
    if (image) XDestroyImage(image);
    return ok;
}

}  // namespace qvo::platform::x11
