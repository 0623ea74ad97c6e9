#pragma once
// The OCR engine platform behind OcrEngine: a text detector plus a text recogniser loaded
// from model folders. Tests substitute scripted backends through the factory.

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace qvo {

using Polygon = std::vector<std::array<float, 2>>;

// One page of results: three parallel lists, one entry per detected line.
struct OcrPage {
    std::vector<Polygon> polygons;
    std::vector<std::string> texts;
    std::vector<double> scores;  // 0..1
};

// The detector's knobs, named as in the configuration.
struct DetectorSettings {
    int det_limit_side_len = 960;
    double det_db_thresh = 0.3;
    double det_db_box_thresh = 0.6;
    double det_db_unclip_ratio = 1.5;
    bool operator==(const DetectorSettings&) const = default;
};

struct OcrBackendParams {
    std::string device;  // "gpu" or "cpu": what the backend should run on
    std::string det_model_name;
    std::filesystem::path det_model_dir;
    std::string rec_model_name;
    std::filesystem::path rec_model_dir;
    std::string ocr_lang;     // "en", "ch", "korean", "japan", "cyrillic", "thai"
    std::string source_lang;  // picks the script variant and the Latin language's own data
    DetectorSettings detector;
};

class OcrBackend {
public:
    virtual ~OcrBackend() = default;
    // Throws on failure.
    virtual std::vector<OcrPage> predict(const cv::Mat& bgr) = 0;
    // The device the backend really runs on ("CPU" or "GPU"), for the logs.
    virtual std::string device_name() const = 0;
};

// Creates a backend; throws when the models cannot be loaded.
using OcrBackendFactory = std::function<std::unique_ptr<OcrBackend>(const OcrBackendParams&)>;

}  // namespace qvo
