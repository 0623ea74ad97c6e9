/*
 * Builds and runs the OCR backend from the configuration. plan_ocr_build turns settings into an
 * OcrBuildPlan with detector knobs, a language route and absolute model folders. Each extraction
 * recomputes that plan under mutex_ and rebuilds through the factory only when it differs from the
 * loaded one. build_locked checks the folders, names the models, picks GPU or CPU and test-runs
 * the backend before storing it. extract_ocr_items preprocesses the frame, predicts and turns
 * pages into numbered items whose boxes are mapped back to frame size, while grouping uses a
 * separately locked grammar hook.
 */
#include "ocr/ocr_engine.h"

#include <algorithm>
#include <cctype>

#include <opencv2/core/cuda.hpp>

#include "core/ascii.h"
#include "core/config.h"
#include "core/paths.h"
#include "log/log_utils.h"
#include "ocr/hybrid_ocr_backend.h"
#include "ocr/model_info.h"
#include "ocr/ocr_text.h"
#include "ocr/preprocess.h"
#include "records/ocr_activity.h"

namespace qvo {

namespace {

const char* kGpuMessage =
    "실시간 OCR은 GPU 가속이 필요합니다.\n"
    "CUDA 12.9 Update 1 기반 배포판은 NVIDIA Driver 576.57 이상을 권장합니다.\n"
    "NVIDIA 드라이버 상태를 확인하세요.\n"
    "자세한 내용은 ocr.log를 확인하세요.";

// Ties a source language to the recogniser's language code and, for languages outside the tiny
// list, to a dedicated recognition model folder.
struct LanguageRoute {
    const char* source;
    const char* ocr_lang;
    const char* fallback_rec_dir;  // nullptr: none
};

constexpr LanguageRoute kLanguageRoutes[] = {
    {"ko", "korean", "models/korean_PP-OCRv5_mobile_rec_infer"},
    {"ja", "japan", "models/japan_PP-OCRv3_mobile_rec_infer"},
    {"ru", "cyrillic", "models/cyrillic_PP-OCRv5_mobile_rec_infer"},
    {"th", "thai", "models/th_PP-OCRv5_mobile_rec_infer"},
    {"en", "en", nullptr},
    {"zh", "ch", nullptr},
    {"zh-tw", "ch", nullptr},
};

// The first route whose source equals the argument exactly wins; any other language, including an
// empty one, reads as "en" with no fallback folder. plan_ocr_build lowercases the language first.
const LanguageRoute& route_for(const std::string& source_lang) {
    static constexpr LanguageRoute other{"", "en", nullptr};
    for (const auto& route : kLanguageRoutes) {
        if (source_lang == route.source) return route;
    }
    return other;
}

std::filesystem::path absolute_from(const std::filesystem::path& base, const std::string& path) {
    std::filesystem::path p(path);
    return (p.is_absolute() ? p : base / p).lexically_normal();
}

void reset_loaded(std::unique_ptr<OcrBackend>& ocr, std::optional<OcrBuildPlan>& loaded, std::string& device) {
    ocr.reset();
    loaded.reset();
    device.clear();
}

}  // namespace

const std::vector<std::string>& supported_tiny_langs() {
    static const std::vector<std::string> langs{"af", "az", "bs", "cs", "cy", "da", "de", "en", "es", "et", "fi",
                                                "fr", "ga", "hr", "hu", "id", "is", "it", "ku", "lt", "lv", "ms",
                                                "mt", "nl", "no", "pl", "pt", "ro", "sv", "tr", "vi", "zh", "zh-tw"};
    return langs;
}

bool OcrBuildPlan::operator==(const OcrBuildPlan& o) const {
    const auto& a = params;
    const auto& b = o.params;
    // ocr_lang and the two model names are left out: ocr_lang follows from source_lang, and the
    // plan's model names stay empty until build_locked reads them from the folders.
    return a.device == b.device && a.det_model_dir == b.det_model_dir && a.rec_model_dir == b.rec_model_dir &&
           a.source_lang == b.source_lang && a.detector == b.detector && configured_det_name == o.configured_det_name &&
           configured_rec_name == o.configured_rec_name;
}

OcrBuildPlan plan_ocr_build(const Config& cfg, const std::string& device, const std::filesystem::path& program_folder) {
    OcrBuildPlan plan;
    auto& p = plan.params;
    p.device = device;
    p.detector.det_limit_side_len = static_cast<int>(cfg.get_int("det_limit_side_len", 960));
    p.detector.det_db_thresh = cfg.get_double("det_db_thresh", 0.3);
    p.detector.det_db_box_thresh = cfg.get_double("det_db_box_thresh", 0.6);
    p.detector.det_db_unclip_ratio = cfg.get_double("det_db_unclip_ratio", 1.5);
    p.source_lang = ascii_lower(cfg.get_string("source_lang", "en"));
    plan.configured_det_name = cfg.get_string("ocr_det_model_name", "PP-OCRv5_mobile_det");
    plan.configured_rec_name = cfg.get_string("ocr_rec_model_name", "PP-OCRv6_tiny_rec");
    const std::string det_path = cfg.get_string("ocr_det_model_path", "models/PP-OCRv5_mobile_det");
    const std::string rec_path = cfg.get_string("ocr_rec_model_path", "models/PP-OCRv6_tiny_rec");

    const LanguageRoute& route = route_for(p.source_lang);
    const auto& tiny = supported_tiny_langs();
    const bool tiny_reads_it = std::find(tiny.begin(), tiny.end(), p.source_lang) != tiny.end();
    // Examples: "ko" is not in the tiny list and its route names a folder, so that folder is used.
    // "fr" is in the list and keeps the configured path. "xx" matches no route and keeps the
    // configured path with ocr_lang "en".
    const std::string chosen_rec = (!tiny_reads_it && route.fallback_rec_dir) ? route.fallback_rec_dir : rec_path;
    p.det_model_dir = absolute_from(program_folder, det_path);
    p.rec_model_dir = absolute_from(program_folder, chosen_rec);
    p.ocr_lang = route.ocr_lang;
    return plan;
}

bool check_cuda_available() {
    try {
        // A count of zero or below gives false, as does any exception from OpenCV.
        return cv::cuda::getCudaEnabledDeviceCount() > 0;
    } catch (...) {
        return false;
    }
}

OcrEngine::OcrEngine(std::string device, Config& cfg, OcrBackendFactory factory, std::filesystem::path program_folder)
    : device_(std::move(device)),
      cfg_(cfg),
      factory_(factory ? std::move(factory) : hybrid_backend_factory()),
      program_folder_(program_folder.empty() ? program_dir() : std::move(program_folder)) {}

void OcrEngine::ensure_ocr_initialized() {
    std::lock_guard lock(mutex_);
    ensure_initialized_locked();
}

void OcrEngine::ensure_initialized_locked() {
    // The plan is rebuilt from cfg_ on every call, so a setting changed since the last build is
    // picked up here; an equal plan with a live backend returns at once.
    const OcrBuildPlan plan = plan_ocr_build(cfg_, device_, program_folder_);
    if (ocr_ && loaded_ && *loaded_ == plan) return;
    try {
        build_locked(plan);
    } catch (...) {
        // Clearing state before rethrowing means the next call finds no backend and tries the
        // build again.
        reset_loaded(ocr_, loaded_, loaded_device_);
        log_exception(ocr_log(), "OCR engine failed to initialize");
        throw;
    }
}

void OcrEngine::build_locked(const OcrBuildPlan& plan) {
    const auto& p = plan.params;
    ocr_log().info(
        "Reinitializing OCR engine (DB text detector + Tesseract LSTM) with: det_limit_side_len={}, det_db_thresh={}, "
        "det_db_box_thresh={}, det_db_unclip_ratio={}",
        p.detector.det_limit_side_len, p.detector.det_db_thresh, p.detector.det_db_box_thresh,
        p.detector.det_db_unclip_ratio);
    // The old backend is released before anything can fail, and build_count_ counts every attempt,
    // failed ones included.
    reset_loaded(ocr_, loaded_, loaded_device_);
    ++build_count_;
    if (!std::filesystem::is_directory(p.det_model_dir)) {
        const std::string msg = "Local detection model directory is missing! Path: " + p.det_model_dir.string();
        ocr_log().error(msg);
        throw std::runtime_error(msg);
    }
    if (!std::filesystem::is_directory(p.rec_model_dir)) {
        const std::string msg = "Target local recognition model directory is missing! Path: " + p.rec_model_dir.string();
        ocr_log().error(msg);
        throw std::runtime_error(msg);
    }
    OcrBackendParams params = p;
    params.det_model_name = read_model_name(p.det_model_dir, plan.configured_det_name);
    params.rec_model_name = read_model_name(p.rec_model_dir, plan.configured_rec_name);
    // Without a CUDA runtime the engine runs on the CPU rather than refusing to work.
    const bool use_gpu = p.device == "gpu" && check_cuda_available();
    // params.device holds what actually runs, while loaded_ keeps the plan's requested device. A
    // later plan asking for "gpu" therefore still compares equal after a CPU fallback and does not
    // trigger a rebuild.
    params.device = use_gpu ? "gpu" : "cpu";
    const std::string device_label = use_gpu ? "GPU" : "CPU";
    ocr_log().info("Attempting to initialize local {} + Hybrid local rec ({}). Device: {}, Lang: {}",
                   params.det_model_name, params.rec_model_name, device_label, p.ocr_lang);
    std::unique_ptr<OcrBackend> instance;
    try {
        instance = factory_(params);
        // A prediction on a blank white 256 x 256 frame surfaces loading or runtime errors during
        // the build rather than on the first real frame.
        instance->predict(cv::Mat(256, 256, CV_8UC3, cv::Scalar(255, 255, 255)));
    } catch (const std::exception& run_err) {
        // On the GPU path the caller gets the fixed GPU advice text and the original error goes
        // only to the log; on the CPU path the original exception propagates.
        if (use_gpu) {
            ocr_log().error("{} Original Error: {}", kGpuMessage, run_err.what());
            throw std::runtime_error(kGpuMessage);
        }
        throw;
    }
    ocr_ = std::move(instance);
    loaded_ = plan;
    loaded_device_ = ocr_->device_name();
    ocr_log().info("Successfully initialized and verified local det v6 + Hybrid local rec ({}) on {}.", p.ocr_lang,
                   loaded_device_);
}

std::vector<OcrItem> OcrEngine::extract_ocr_items(const Frame& image_np, double min_score) {
    // The engine mutex is held across initialisation and prediction, so a call waits while another
    // thread builds or predicts.
    std::lock_guard lock(mutex_);
    try {
        ensure_initialized_locked();
    } catch (...) {
        log_exception(ocr_log(), "Aborting OCR extraction due to initialization failure");
        return {};
    }
    try {
        // Only non-empty 8-bit three-channel frames go on; anything else is thrown, caught below
        // and gives an empty result.
        if (image_np.empty() || image_np.type() != CV_8UC3) {
            throw std::invalid_argument("frame is empty or not 8-bit BGR");
        }
        const OcrActivity::Pass pass;
        // The bounded options, not the raw configuration, decide the halving in items_from_pages,
        // so boxes are halved exactly when this frame was really doubled.
        const PreprocessOptions options = bounded_for(PreprocessOptions::from_config(cfg_), image_np);
        const cv::Mat picture = preprocess_frame(image_np, options);
        auto items = items_from_pages(ocr_->predict(picture), min_score, options.upscale);
        ocr_log().info("Successfully extracted {} OCR items", items.size());
        return items;
    } catch (...) {
        log_exception(ocr_log(), "Failed during OCR item extraction");
        return {};
    }
}

std::vector<OcrItem> OcrEngine::items_from_pages(const std::vector<OcrPage>& pages, double min_score,
                                                 bool enlarged) const {
    std::vector<OcrItem> items;
    int next_id = 1;
    for (const auto& page : pages) {
        // The shortest of the three lists bounds the loop, so extra entries in a longer list are
        // ignored instead of read out of range.
        const std::size_t n = std::min({page.polygons.size(), page.texts.size(), page.scores.size()});
        for (std::size_t i = 0; i < n; ++i) {
            const std::string& text = page.texts[i];
            // Rejected entries use no id, so ids stay consecutive from 1 across all pages.
            if (!is_valid_text(text, page.scores[i], min_score)) continue;
            Box box = poly_to_box(page.polygons[i]);
            if (enlarged) {
                // Integer halving maps boxes from the doubled picture back to the frame and
                // truncates: {201, 100, 401, 141} becomes {100, 50, 200, 70}.
                for (auto& v : box) v /= 2;
            }
            items.push_back(make_ocr_item(next_id++, text, page.scores[i], box));
        }
    }
    return items;
}

std::vector<TranslationBlock> OcrEngine::make_blocks(const std::vector<OcrItem>& items, int frame_height,
                                                     const Config& config, int start_id, int frame_width,
                                                     const MergeGroups* user_merges) {
    GrammarPassHook hook;
    {
        std::lock_guard lock(hook_mutex_);
        // The hook is copied under its own mutex and called outside it. set_grammar_pass therefore
        // never waits for a grouping pass, and grouping never waits for a prediction.
        hook = grammar_pass_;
    }
    return qvo::make_blocks(items, frame_height, config, start_id, frame_width, user_merges, hook);
}

void OcrEngine::set_grammar_pass(GrammarPassHook hook) {
    std::lock_guard lock(hook_mutex_);
    grammar_pass_ = std::move(hook);
}

std::string OcrEngine::loaded_device() const {
    std::lock_guard lock(mutex_);
    return loaded_device_;
}

int OcrEngine::build_count() const {
    std::lock_guard lock(mutex_);
    return build_count_;
}

}  // namespace qvo
