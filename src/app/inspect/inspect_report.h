#pragma once
// What `quelvo inspect` reports for a screenshot, and the JSON and TSV texts it is written
// as. Pure: no engine runs here, so the format is tested on hand-made records.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/config.h"
#include "records/records.h"

namespace qvo {

struct BlockReport {
    TranslationBlock block;  // identity given: block_id, normalized_text and match_key set
    std::vector<int> item_ids;
    std::optional<std::string> skip_rule;  // the text rule that keeps it from the model
    // Only when translating: where the text came from ("skipped", "cache", "model", "failed",
    // or "no_model" without a text), empty otherwise.
    std::optional<std::string> translation;
    std::string translation_source;
};

struct ImageReport {
    std::string file;
    std::string error;  // the image could not be used; nothing else is set
    int width = 0, height = 0;
    std::vector<OcrItem> items;
    std::vector<BlockReport> blocks;
    Json settings = Json::object();
    std::vector<std::pair<std::string, double>> timings_ms;  // stage, milliseconds, in order
};

// The OCR, grouping and zone values a frame is read with, as the engines derive them from
// the configuration (`program_folder` anchors the model folders).
Json inspect_settings_json(const Config& config, const std::filesystem::path& program_folder);

// The recognised items (ids from OCR) that make up `block`: each item lies inside one of the
// block's lines, which same-line merging built from it.
std::vector<int> item_ids_of(const TranslationBlock& block, const std::vector<OcrItem>& items);

Json image_json(const ImageReport& report);

// One item a line: x1, y1, x2, y2, score (4 decimals) and text, separated by tabs.
std::string items_tsv(const std::vector<OcrItem>& items);

// Milliseconds rounded to a tenth, for a readable report.
double rounded_ms(double seconds);

}  // namespace qvo
