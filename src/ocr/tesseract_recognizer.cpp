#include "ocr/tesseract_recognizer.h"

#include <algorithm>
#include <stdexcept>

#include <opencv2/imgproc.hpp>
#include <tesseract/baseapi.h>

namespace qvo {

namespace {

constexpr int kMinLineHeight = 32;
constexpr int kTargetSmallLineHeight = 48;
constexpr int kPadding = 8;

int median_of(const cv::Mat& grey) {
    int histogram[256] = {};
    for (int y = 0; y < grey.rows; ++y) {
        const auto* row = grey.ptr<uchar>(y);
        for (int x = 0; x < grey.cols; ++x) ++histogram[row[x]];
    }
    const int half = static_cast<int>(grey.total() / 2);
    int seen = 0;
    for (int v = 0; v < 256; ++v) {
        seen += histogram[v];
        if (seen > half) return v;
    }
    return 255;
}

}  // namespace

cv::Mat prepare_line_crop(const cv::Mat& bgr_line) {
    cv::Mat grey;
    if (bgr_line.channels() == 3) cv::cvtColor(bgr_line, grey, cv::COLOR_BGR2GRAY);
    else grey = bgr_line.clone();
    // Tesseract expects dark text on a light page; game text is mostly the opposite.
    if (median_of(grey) < 128) cv::bitwise_not(grey, grey);
    if (grey.rows > 0 && grey.rows < kMinLineHeight) {
        const double scale = double(kTargetSmallLineHeight) / grey.rows;
        cv::resize(grey, grey, cv::Size(), scale, scale, cv::INTER_CUBIC);
    }
    // A margin of background keeps glyphs at the crop's edge from being cut.
    cv::copyMakeBorder(grey, grey, kPadding, kPadding, kPadding, kPadding, cv::BORDER_REPLICATE);
    return grey;
}

TesseractRecognizer::TesseractRecognizer(const std::filesystem::path& data_dir, const std::string& language)
    : api_(std::make_unique<tesseract::TessBaseAPI>()) {
    if (api_->Init(data_dir.c_str(), language.c_str(), tesseract::OEM_LSTM_ONLY) != 0) {
        throw std::runtime_error("Tesseract cannot load " + language + " from " + data_dir.string());
    }
    api_->SetPageSegMode(tesseract::PSM_SINGLE_LINE);
    api_->SetVariable("debug_file", "/dev/null");
    api_->SetVariable("user_defined_dpi", "300");
}

TesseractRecognizer::~TesseractRecognizer() {
    if (api_) api_->End();
}

RecognizedLine TesseractRecognizer::recognize(const cv::Mat& bgr_line) {
    if (bgr_line.empty()) return {};
    const cv::Mat grey = prepare_line_crop(bgr_line);
    api_->SetImage(grey.data, grey.cols, grey.rows, 1, static_cast<int>(grey.step));
    std::unique_ptr<char[]> text(api_->GetUTF8Text());
    RecognizedLine line;
    if (text) line.text = text.get();
    line.confidence = std::clamp(api_->MeanTextConf(), 0, 100) / 100.0;
    api_->Clear();
    return line;
}

}  // namespace qvo
