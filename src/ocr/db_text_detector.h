#pragma once
// The DB text detector (ONNX) on OpenCV's dnn module, with its post-processing: probability
// map, contours, box score, polygon expansion and boxes mapped back to the frame.

#include <filesystem>
#include <list>
#include <mutex>
#include <utility>

#include <opencv2/dnn.hpp>

#include "ocr/detection_memory.h"
#include "ocr/ocr_backend.h"

namespace qvo {

// Reading order of detected boxes (their first corner is the top left): top to bottom, and
// left to right within a line, boxes of one line having tops a few pixels apart.
void sort_into_reading_order(std::vector<Polygon>& boxes);

class DbTextDetector {
public:
    // Throws when the model cannot be read. `use_cuda` runs the network on a CUDA device.
    explicit DbTextDetector(std::filesystem::path onnx_path, bool use_cuda = false);

    // Four-point boxes in frame coordinates, top to bottom, then left to right.
    std::vector<Polygon> detect(const cv::Mat& bgr, const DetectorSettings& settings);
    // The boxes in `wanted` (frame coordinates), looked at on the scale of a whole-frame
    // detection; the region is widened to a size the network is kept for (a few sizes serve
    // every region), and the whole frame is detected when that size is the frame's.
    RegionBoxes detect_region(const cv::Mat& bgr, const cv::Rect& wanted, const DetectorSettings& settings);

private:
    cv::dnn::Net& net_for(const cv::Size& input_size);
    std::vector<Polygon> run(const cv::Mat& bgr, const cv::Size& input, const DetectorSettings& settings);

    std::filesystem::path path_;
    bool use_cuda_ = false;
    // A Net that has seen one input size returns garbage for another, so each size gets its
    // own; a game window keeps its size, and changed regions come in a few sizes.
    std::list<std::pair<cv::Size, cv::dnn::Net>> nets_;
};

}  // namespace qvo
