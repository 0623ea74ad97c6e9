#pragma once
// Turns frames into OCR items. Owns one OCR backend instance, built on first use and rebuilt
// whenever a setting that shapes it changes (detector sliders, source language, model
// folders). Building and predicting never overlap on one engine: the cycle thread and the
// preview on the GUI thread may call it at the same time.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ocr/grouping.h"
#include "ocr/ocr_backend.h"
#include "records/stages.h"

namespace qvo {

class Config;

// Languages the configured (tiny) recognition model reads.
const std::vector<std::string>& supported_tiny_langs();

// What a backend instance is built from, derived from the configuration.
struct OcrBuildPlan {
    OcrBackendParams params;
    std::string configured_det_name;
    std::string configured_rec_name;

    bool operator==(const OcrBuildPlan& other) const;
};

// Model folders and language for the current settings (`program_folder` anchors relative paths).
OcrBuildPlan plan_ocr_build(const Config& cfg, const std::string& device, const std::filesystem::path& program_folder);

// True when this OpenCV build can run the detector on a CUDA device.
bool check_cuda_available();

class OcrEngine final : public OcrStage, public GroupingStage {
public:
    OcrEngine(std::string device, Config& cfg, OcrBackendFactory factory = {},
              std::filesystem::path program_folder = {});

    // Builds or rebuilds the backend when needed; throws when that fails.
    void ensure_ocr_initialized();

    // Items numbered from 1; empty (never throws) on any failure, with the reason in ocr.log.
    std::vector<OcrItem> extract_ocr_items(const Frame& image_np, double min_score) override;

    std::vector<TranslationBlock> make_blocks(const std::vector<OcrItem>& items, int frame_height, const Config& config,
                                              int start_id, int frame_width, const MergeGroups* user_merges) override;
    void set_grammar_pass(GrammarPassHook hook);

    // The device the current instance runs on ("GPU", "CPU"), empty while none is loaded.
    std::string loaded_device() const;
    int build_count() const;

private:
    void ensure_initialized_locked();
    void build_locked(const OcrBuildPlan& plan);
    std::vector<OcrItem> items_from_pages(const std::vector<OcrPage>& pages, double min_score, bool enlarged) const;

    std::string device_;
    Config& cfg_;
    OcrBackendFactory factory_;
    std::filesystem::path program_folder_;

    mutable std::mutex mutex_;  // serialises building and predicting
    std::unique_ptr<OcrBackend> ocr_;
    std::optional<OcrBuildPlan> loaded_;
    std::string loaded_device_;
    int build_count_ = 0;
    mutable std::mutex hook_mutex_;  // separate: grouping must not wait behind a prediction
    GrammarPassHook grammar_pass_;
};

}  // namespace qvo
