#pragma once
// The text boxes of the last frames, by frame size. A player's next frame mostly differs from
// the last in a line or a moving sprite: only the changed parts (with a margin, and grown to
// hold every line they touch) are given to the detector again, and the boxes of untouched
// lines are kept as they were. Kept boxes do not move while a sprite passes elsewhere, which
// a whole-frame detection cannot promise: its output everywhere depends on the whole picture.
// Not thread-safe: the backend that owns it runs one frame at a time.

#include <functional>
#include <list>
#include <vector>

#include <opencv2/core.hpp>

#include "ocr/ocr_backend.h"

namespace qvo {

// What a detector found in a region of a frame, in frame coordinates, and the region it
// really looked at (a detector may widen the one asked for).
struct RegionBoxes {
    cv::Rect region;
    std::vector<Polygon> boxes;
};

class DetectionMemory {
public:
    using DetectIn = std::function<RegionBoxes(const cv::Rect& wanted)>;

    struct Settings {
        int tile = 16;                    // changes are found tile by tile (pixels)
        int reach = 16;                   // a line this near a change is looked at again
        int margin = 32;                  // of context around what is looked at again
        double most_of_the_frame = 0.2;   // beyond this share of the frame, detect it whole
        int max_regions = 6;
        int sizes_kept = 3;               // frame sizes remembered (zones are read one by one)
    };

    DetectionMemory();
    explicit DetectionMemory(Settings settings);

    // The boxes of `picture`, in reading order: the remembered ones when nothing changed,
    // else the kept ones plus what `detect_in` finds in the changed regions; `detect_in` gets
    // the whole frame for a new size, when most of it changed, or when a region cut a line.
    std::vector<Polygon> detect(const cv::Mat& picture, const DetectIn& detect_in);

    // Of the last detect: the regions given to the detector (one covering the whole frame
    // when it was detected whole) and the boxes kept without looking.
    struct FrameCounts {
        std::vector<cv::Rect> regions;
        int kept = 0;
        bool whole = false;
    };
    const FrameCounts& last_frame_counts() const { return counts_; }

private:
    struct Frame {
        cv::Mat pixels;
        std::vector<Polygon> boxes;
    };
    Frame* find(const cv::Mat& picture);
    std::vector<Polygon> detect_whole(const cv::Mat& picture, const DetectIn& detect_in);
    std::vector<Polygon> detect_changes(const cv::Mat& picture, const Frame& previous,
                                        const std::vector<cv::Rect>& regions, const DetectIn& detect_in);
    void remember(const cv::Mat& picture, const std::vector<Polygon>& boxes);

    Settings settings_;
    std::list<Frame> frames_;  // most recent first
    FrameCounts counts_;
};

// The bounding rectangles (grown by `margin`, merged where they overlap) of the tiles whose
// pixels differ between two pictures of one size and type.
std::vector<cv::Rect> changed_regions(const cv::Mat& previous, const cv::Mat& current, int tile, int margin);

}  // namespace qvo
