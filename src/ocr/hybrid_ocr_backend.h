#pragma once
// Detector on OpenCV, recogniser on Tesseract, lines recognised on two threads. Only the parts
// of a frame that changed are detected again, and a line whose pixels a recent frame showed
// already is taken from memory instead of being read.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ocr/db_text_detector.h"
#include "ocr/detection_memory.h"
#include "ocr/line_memory.h"
#include "ocr/ocr_backend.h"
#include "ocr/tesseract_recognizer.h"

namespace qvo {

class HybridOcrBackend final : public OcrBackend {
public:
    // Whole frames: every frame detected afresh, for comparing with a detection of changes.
    enum class Detection { changed_regions, whole_frames };
    // Throws when a model folder lacks its files.
    explicit HybridOcrBackend(const OcrBackendParams& params, Detection detection = Detection::changed_regions);

    std::vector<OcrPage> predict(const cv::Mat& bgr) override;
    std::string device_name() const override { return use_cuda_ ? "GPU" : "CPU"; }
    // Of the last predict: lines taken from memory and lines read.
    LineMemory::FrameCounts last_frame_counts() const { return last_counts_; }
    // Of the last predict: where the detector looked again, and the boxes kept.
    const DetectionMemory::FrameCounts& last_detection() const { return detections_.last_frame_counts(); }

private:
    bool use_cuda_;
    Detection detection_;
    DetectorSettings settings_;
    DbTextDetector detector_;
    DetectionMemory detections_;
    std::vector<std::unique_ptr<TesseractRecognizer>> recognizers_;  // one per worker thread
    LineMemory lines_;
    LineMemory::FrameCounts last_counts_;
};

// The Tesseract language data for an OCR language: korean -> kor, japan -> jpn,
// cyrillic -> rus, thai -> tha, ch -> chi_sim (chi_tra for zh-tw), and for the Latin
// recogniser the source language's own data when the folder has it, else eng.
std::string tesseract_language(const std::string& ocr_lang, const std::string& source_lang,
                               const std::filesystem::path& rec_model_dir);

// The ONNX file of a detection folder.
std::filesystem::path detection_model_file(const std::filesystem::path& det_model_dir);

// Runs work(0) on the calling thread and work(1) ... work(workers - 1) on helper threads, and
// returns when all have finished; then the first failure in worker order is rethrown.
void run_on_workers(std::size_t workers, const std::function<void(std::size_t)>& work);

OcrBackendFactory hybrid_backend_factory();

}  // namespace qvo
