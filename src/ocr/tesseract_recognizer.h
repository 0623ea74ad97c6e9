#pragma once
// Recognises one text line per call with Tesseract's LSTM engine. An instance is used by
// one thread at a time; the backend keeps one per worker thread.

#include <filesystem>
#include <memory>
#include <string>

#include <opencv2/core.hpp>

namespace tesseract {
class TessBaseAPI;
}

namespace qvo {

struct RecognizedLine {
    std::string text;
    double confidence = 0.0;  // 0..1
};

class TesseractRecognizer {
public:
    // `data_dir` holds <language>.traineddata; throws when Tesseract cannot load it.
    TesseractRecognizer(const std::filesystem::path& data_dir, const std::string& language);
    ~TesseractRecognizer();
    TesseractRecognizer(const TesseractRecognizer&) = delete;
    TesseractRecognizer& operator=(const TesseractRecognizer&) = delete;

    RecognizedLine recognize(const cv::Mat& bgr_line);

private:
    RecognizedLine read(const cv::Mat& grey_page);

    std::unique_ptr<tesseract::TessBaseAPI> api_;
};

// Grey, light-on-dark inverted, small text enlarged: the form Tesseract reads best.
cv::Mat prepare_line_crop(const cv::Mat& bgr_line);

}  // namespace qvo
