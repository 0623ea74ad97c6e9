#include "ocr/tesseract_recognizer.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

#include <opencv2/imgproc.hpp>
#include <tesseract/baseapi.h>

namespace qvo {

namespace {

constexpr int kMinLineHeight = 32;
constexpr int kTargetSmallLineHeight = 48;
constexpr int kPadding = 8;

// Lines read with less confidence are tried again with the glyph fill isolated.
constexpr double kRetryBelow = 0.8;

// The grey value below which `fraction` of the pixels lie.
int percentile_of(const cv::Mat& grey, double fraction) {
    int histogram[256] = {};
    for (int y = 0; y < grey.rows; ++y) {
        const auto* row = grey.ptr<uchar>(y);
        for (int x = 0; x < grey.cols; ++x) ++histogram[row[x]];
    }
    const auto limit = static_cast<std::size_t>(grey.total() * fraction);
    std::size_t seen = 0;
    for (int v = 0; v < 256; ++v) {
        seen += static_cast<std::size_t>(histogram[v]);
        if (seen > limit) return v;
    }
    return 255;
}

int median_of(const cv::Mat& grey) { return percentile_of(grey, 0.5); }

cv::Mat to_grey(const cv::Mat& bgr) {
    cv::Mat grey;
    if (bgr.channels() == 3) cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    else grey = bgr.clone();
    return grey;
}

cv::Mat enlarge_small(const cv::Mat& grey) {
    if (grey.rows <= 0 || grey.rows >= kMinLineHeight) return grey;
    cv::Mat out;
    const double scale = double(kTargetSmallLineHeight) / grey.rows;
    cv::resize(grey, out, cv::Size(), scale, scale, cv::INTER_CUBIC);
    return out;
}

// Outlined labels (light fill, dark outline, busy background) confuse the plain reading:
// keep only the pixels far beyond the background on one side, as black text on white.
cv::Mat isolate_fill(const cv::Mat& bgr_line, bool bright_fill) {
    const cv::Mat grey = to_grey(bgr_line);
    const int background = median_of(grey);
    const int extreme = percentile_of(grey, bright_fill ? 0.97 : 0.03);
    const int threshold = (background + extreme) / 2;
    cv::Mat fill = bright_fill ? (grey > threshold) : (grey < threshold);
    cv::Mat page;
    cv::bitwise_not(fill, page);
    page = enlarge_small(page);
    cv::copyMakeBorder(page, page, kPadding, kPadding, kPadding, kPadding, cv::BORDER_CONSTANT, cv::Scalar(255));
    return page;
}

// The share of the crop's outermost pixels that are set in `mask`.
double edge_share(const cv::Mat& mask) {
    const int last_row = mask.rows - 1, last_col = mask.cols - 1;
    const int set = cv::countNonZero(mask.row(0)) + cv::countNonZero(mask.row(last_row)) +
                    cv::countNonZero(mask.col(0)) + cv::countNonZero(mask.col(last_col));
    return double(set) / (2 * (mask.rows + mask.cols));
}

// Light glyphs in a dark outline on a light picture: a brightness threshold takes the picture
// along (it is as light as the glyphs) and the plain reading sees hollow letters. The glyphs
// are what the outline encloses: the light pixels that cannot reach the crop's edge without
// crossing dark ones. They keep their own shading, inverted, so their edges stay as smooth as
// drawn: hard-edged bold CJK glyphs are often not read at all. Empty when the crop's edge is
// mostly dark: text on a dark panel is what `isolate_fill` already reads.
cv::Mat isolate_enclosed(const cv::Mat& bgr_line) {
    constexpr double kLightEdge = 0.6;
    const cv::Mat grey = to_grey(bgr_line);
    cv::Mat light;
    cv::threshold(grey, light, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    if (edge_share(light) < kLightEdge) return {};
    // A light frame around the crop joins every light region touching the edge into one.
    cv::copyMakeBorder(light, light, 1, 1, 1, 1, cv::BORDER_CONSTANT, cv::Scalar(255));
    cv::floodFill(light, cv::Point(0, 0), cv::Scalar(0));
    cv::Mat glyphs;
    cv::dilate(light(cv::Rect(1, 1, grey.cols, grey.rows)), glyphs, cv::Mat());
    cv::Mat page(grey.size(), CV_8U, cv::Scalar(255));
    cv::Mat inverted;
    cv::bitwise_not(grey, inverted);
    inverted.copyTo(page, glyphs);
    cv::normalize(page, page, 0, 255, cv::NORM_MINMAX);
    page = enlarge_small(page);
    cv::copyMakeBorder(page, page, kPadding, kPadding, kPadding, kPadding, cv::BORDER_CONSTANT, cv::Scalar(255));
    return page;
}

}  // namespace

cv::Mat prepare_line_crop(const cv::Mat& bgr_line) {
    cv::Mat grey = to_grey(bgr_line);
    // Tesseract expects dark text on a light page; game text is mostly the opposite.
    int background = median_of(grey);
    if (background < 128) {
        cv::bitwise_not(grey, grey);
        background = 255 - background;
    }
    grey = enlarge_small(grey);
    // A margin of plain background: glyphs touching the crop's edge would otherwise be read
    // cut off (a replicated edge turns a final full stop into a dash).
    cv::copyMakeBorder(grey, grey, kPadding, kPadding, kPadding, kPadding, cv::BORDER_CONSTANT, cv::Scalar(background));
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
    RecognizedLine best = read(prepare_line_crop(bgr_line));
    // The plain reading is usually enough; each other form is tried until one reads well.
    const std::function<cv::Mat()> retries[] = {[&] { return isolate_fill(bgr_line, true); },
                                                [&] { return isolate_fill(bgr_line, false); },
                                                [&] { return isolate_enclosed(bgr_line); }};
    for (const auto& make_page : retries) {
        if (best.confidence >= kRetryBelow) break;
        const cv::Mat page = make_page();
        if (page.empty()) continue;
        RecognizedLine retry = read(page);
        if (retry.confidence > best.confidence) best = std::move(retry);
    }
    return best;
}

RecognizedLine TesseractRecognizer::read(const cv::Mat& grey) {
    api_->SetImage(grey.data, grey.cols, grey.rows, 1, static_cast<int>(grey.step));
    std::unique_ptr<char[]> text(api_->GetUTF8Text());
    RecognizedLine line;
    if (text) line.text = text.get();
    line.confidence = std::clamp(api_->MeanTextConf(), 0, 100) / 100.0;
    api_->Clear();
    return line;
}

}  // namespace qvo
