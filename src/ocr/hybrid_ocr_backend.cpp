/*
 * Implements an OCR backend that finds text-line polygons with an ONNX detector and reads each
 * line with Tesseract. predict detects either the whole frame or only the regions DetectionMemory
 * hands to its callback, then splits the polygons across one recogniser per worker, with each
 * worker taking every n-th polygon. Each crop goes through the shared LineMemory, which either
 * returns a stored reading or calls the recogniser. end_frame closes the frame's counts once all
 * workers have finished. The constructor picks the Tesseract language and fails early when its
 * data file is absent.
 */
#include "ocr/hybrid_ocr_backend.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <stdexcept>
#include <thread>

#include <opencv2/imgproc.hpp>

#include "log/crash_hooks.h"
#include "log/log_utils.h"

// From libgomp, which Debian's Tesseract brings in.
extern "C" int omp_get_thread_limit(void);

namespace qvo {

namespace {

// One TesseractRecognizer is built per thread, so this bounds both the recognisers held in memory
// and the workers predict can use.
constexpr int kRecognitionThreads = 2;

// Maps two-letter source language codes to the names of Tesseract's data files for the Latin
// recogniser; a code not listed falls back to eng.
const std::map<std::string, std::string>& latin_data_names() {
    static const std::map<std::string, std::string> names{
        {"af", "afr"}, {"az", "aze"}, {"bs", "bos"}, {"cs", "ces"}, {"cy", "cym"}, {"da", "dan"}, {"de", "deu"},
        {"en", "eng"}, {"es", "spa"}, {"et", "est"}, {"fi", "fin"}, {"fr", "fra"}, {"ga", "gle"}, {"hr", "hrv"},
        {"hu", "hun"}, {"id", "ind"}, {"is", "isl"}, {"it", "ita"}, {"ku", "kmr"}, {"lt", "lit"}, {"lv", "lav"},
        {"ms", "msa"}, {"mt", "mlt"}, {"nl", "nld"}, {"no", "nor"}, {"pl", "pol"}, {"pt", "por"}, {"ro", "ron"},
        {"sv", "swe"}, {"tr", "tur"}, {"vi", "vie"}};
    return names;
}

// Worker `first` handles polygons first, first + step, and so on, so workers write disjoint slots
// of texts and scores, which predict sizes beforehand. Each polygon's bounding rectangle is
// clipped to the frame; one lying wholly outside is skipped and keeps an empty text and score 0.
void recognize_range(TesseractRecognizer& recognizer, LineMemory& memory, const cv::Mat& frame,
                     const std::vector<Polygon>& polygons, std::size_t first, std::size_t step, OcrPage& page) {
    const cv::Rect bounds(0, 0, frame.cols, frame.rows);
    for (std::size_t i = first; i < polygons.size(); i += step) {
        std::vector<cv::Point2f> points;
        for (const auto& p : polygons[i]) points.emplace_back(p[0], p[1]);
        const cv::Rect rect = cv::boundingRect(points) & bounds;
        if (rect.area() <= 0) continue;
        const cv::Mat crop = frame(rect);
        const RecognizedLine line = memory.recall_or_read(crop, [&] { return recognizer.recognize(crop); });
        page.texts[i] = line.text;
        page.scores[i] = line.confidence;
    }
}

// Builds the log summary. Example: regions totalling 207,360 pixels on a 1920x1080 frame give 10%.
// The max with 1 keeps an empty frame from dividing by zero.
std::string detection_summary(const DetectionMemory::FrameCounts& counts, const cv::Size& frame) {
    if (counts.whole) return "whole frame";
    if (counts.regions.empty()) return "frame unchanged";
    long long area = 0;
    for (const cv::Rect& r : counts.regions) area += r.area();
    return fmt::format("{} changed regions, {}% of the frame, {} lines kept", counts.regions.size(),
                       std::lround(100.0 * static_cast<double>(area) / std::max(1, frame.area())), counts.kept);
}

}  // namespace

// An explicit OCR language takes precedence over the source language. Only Latin data is looked
// for on disk here; the constructor checks whichever file is chosen.
std::string tesseract_language(const std::string& ocr_lang, const std::string& source_lang,
                               const std::filesystem::path& rec_model_dir) {
    if (ocr_lang == "korean") return "kor";
    if (ocr_lang == "japan") return "jpn";
    if (ocr_lang == "cyrillic") return "rus";
    if (ocr_lang == "thai") return "tha";
    if (ocr_lang == "ch") return source_lang == "zh-tw" ? "chi_tra" : "chi_sim";
    const auto own = latin_data_names().find(source_lang);
    if (own != latin_data_names().end() && std::filesystem::exists(rec_model_dir / (own->second + ".traineddata"))) {
        return own->second;
    }
    return "eng";
}

// Prefers inference.onnx, then model.onnx, then any .onnx file in directory order, which is
// unspecified. A missing or unreadable folder sets ec instead of throwing, so it ends in the same
// runtime_error.
std::filesystem::path detection_model_file(const std::filesystem::path& det_model_dir) {
    for (const char* name : {"inference.onnx", "model.onnx"}) {
        if (std::filesystem::exists(det_model_dir / name)) return det_model_dir / name;
    }
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(det_model_dir, ec)) {
        if (entry.path().extension() == ".onnx") return entry.path();
    }
    throw std::runtime_error("No ONNX text detection model in " + det_model_dir.string());
}

// Members are initialised in declaration order, so use_cuda_ is set before the detector that reads
// it.
HybridOcrBackend::HybridOcrBackend(const OcrBackendParams& params, Detection detection)
    : use_cuda_(params.device == "gpu"),
      detection_(detection),
      settings_(params.detector),
      detector_(detection_model_file(params.det_model_dir), use_cuda_) {
    const std::string language = tesseract_language(params.ocr_lang, params.source_lang, params.rec_model_dir);
    // tesseract_language does not check the file for the non-Latin languages or for the eng
    // fallback, so a missing file surfaces here.
    if (!std::filesystem::exists(params.rec_model_dir / (language + ".traineddata"))) {
        throw std::runtime_error("Recognition data " + language + ".traineddata is missing in " +
                                 params.rec_model_dir.string());
    }
    for (int i = 0; i < kRecognitionThreads; ++i) {
        recognizers_.push_back(std::make_unique<TesseractRecognizer>(params.rec_model_dir, language));
    }
    // Parallelism comes from our recogniser threads; OpenMP inside Tesseract only competes.
    const int omp_limit = omp_get_thread_limit();
    if (omp_limit == 1) {
        ocr_log().info("Tesseract {} with {} recogniser threads, OpenMP thread limit 1", language, kRecognitionThreads);
    } else {
        ocr_log().warn("OpenMP thread limit is {}, not 1: OCR may be many times slower (set OMP_THREAD_LIMIT=1)",
                       omp_limit);
    }
}

std::vector<OcrPage> HybridOcrBackend::predict(const cv::Mat& bgr) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point started = Clock::now();
    OcrPage page;
    page.polygons = detection_ == Detection::whole_frames
                        ? detector_.detect(bgr, settings_)
                        : detections_.detect(bgr, [&](const cv::Rect& wanted) {
                              return detector_.detect_region(bgr, wanted, settings_);
                          });
    const Clock::time_point detected = Clock::now();
    page.texts.resize(page.polygons.size());
    page.scores.resize(page.polygons.size(), 0.0);
    // Uses no more workers than recognisers or polygons, and at least one: with zero polygons, one
    // worker runs and reads nothing.
    const std::size_t workers = std::min<std::size_t>(recognizers_.size(), std::max<std::size_t>(1, page.polygons.size()));
    run_on_workers(workers, [&](std::size_t w) {
        recognize_range(*recognizers_[w], lines_, bgr, page.polygons, w, workers, page);
    });
    // Called only after run_on_workers has joined every helper, so the counts cover every line of
    // the frame.
    last_counts_ = lines_.end_frame();
    const auto ms = [](Clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
    ocr_log().info("Detected {} lines in {} ms ({}); read {} and took {} unchanged from memory in {} ms",
                   page.polygons.size(), ms(detected - started),
                   detection_ == Detection::whole_frames ? "whole frame" : detection_summary(last_detection(), bgr.size()),
                   last_counts_.read, last_counts_.reused, ms(Clock::now() - detected));
    return {std::move(page)};
}

void run_on_workers(std::size_t workers, const std::function<void(std::size_t)>& work) {
    // One error slot per worker: helpers never write the same one, and joining them publishes
    // their slots to this thread.
    std::vector<std::exception_ptr> errors(std::max<std::size_t>(workers, 1));
    // Each helper captures `run` by reference, so all helpers are joined before the errors are
    // examined or the function returns; destroying a std::thread that is still joinable would
    // terminate the program.
    auto run = [&](std::size_t w) {
        try {
            work(w);
        } catch (...) {
            errors[w] = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    for (std::size_t w = 1; w < workers; ++w) helpers.push_back(named_thread("ocr recogniser", [&run, w] { run(w); }));
    run(0);
    for (auto& t : helpers) t.join();
    for (const auto& error : errors) {
        if (error) std::rethrow_exception(error);
    }
}

// Every backend it makes uses changed-region detection, the constructor's default.
OcrBackendFactory hybrid_backend_factory() {
    return [](const OcrBackendParams& params) { return std::make_unique<HybridOcrBackend>(params); };
}

}  // namespace qvo
