/*
 * Turns the configuration and the per-screenshot results of `quelvo inspect` into the JSON and TSV
 * texts of its report. inspect_settings_json reads the OCR, preprocessing, grouping and zone
 * values through the same builders the engines use, so the report shows the values they derive
 * rather than the raw keys. image_json serialises an ImageReport whose blocks already carry item
 * ids from item_ids_of. items_tsv and rounded_ms only format values.
 */
#include "app/inspect/inspect_report.h"

#include <cmath>

#include <fmt/format.h>

#include "ocr/grouping.h"
#include "ocr/ocr_engine.h"
#include "ocr/preprocess.h"
#include "records/zones.h"

namespace qvo {
namespace {

// Each zone becomes a four-number array [rx1, ry1, rx2, ry2], in the order read_zones returns
// them; no zones gives an empty array.
Json zones_json(const Config& config, std::string_view key) {
    Json zones = Json::array();
    for (const Zone& z : read_zones(config, key)) zones.push_back({z.rx1, z.ry1, z.rx2, z.ry2});
    return zones;
}

Json grouping_json(const GroupingParams& p) {
    return {
        {"top_edge_exclusion_enabled", p.top_edge_exclusion_enabled},
        {"top_edge_exclusion_ratio", p.top_edge_exclusion_ratio},
        {"bottom_edge_exclusion_enabled", p.bottom_edge_exclusion_enabled},
        {"bottom_edge_exclusion_ratio", p.bottom_edge_exclusion_ratio},
        {"left_edge_exclusion_enabled", p.left_edge_exclusion_enabled},
        {"left_edge_exclusion_ratio", p.left_edge_exclusion_ratio},
        {"right_edge_exclusion_enabled", p.right_edge_exclusion_enabled},
        {"right_edge_exclusion_ratio", p.right_edge_exclusion_ratio},
        {"same_line_max_x_gap", p.same_line_max_x_gap},
        {"same_line_x_gap_ratio", p.same_line_x_gap_ratio},
        {"merge_score_threshold", p.merge_score_threshold},
        {"group_max_y_gap", p.group_max_y_gap},
        {"group_y_gap_ratio", p.group_y_gap_ratio},
        {"center_diff_tolerance", p.center_diff_tolerance},
        {"group_max_x_diff", p.group_max_x_diff},
        {"min_words_for_paragraph", p.min_words_for_paragraph},
        {"long_text_relax_x_diff", p.long_text_relax_x_diff},
        {"height_ratio_max", p.height_ratio_max},
        {"enable_grammar_pass", p.enable_grammar_pass},
    };
}

// Detector values and model folders come from the OCR build plan, so defaults and folders anchored
// at program_folder match what that plan yields; min_score is read directly with a default of 0.6.
Json ocr_json(const Config& config, const std::filesystem::path& program_folder) {
    const OcrBuildPlan plan = plan_ocr_build(config, "gpu", program_folder);
    const auto& p = plan.params;
    const PreprocessOptions pre = PreprocessOptions::from_config(config);
    return {
        {"source_lang", p.source_lang},
        {"ocr_lang", p.ocr_lang},
        {"det_model_dir", p.det_model_dir.string()},
        {"rec_model_dir", p.rec_model_dir.string()},
        {"det_limit_side_len", p.detector.det_limit_side_len},
        {"det_db_thresh", p.detector.det_db_thresh},
        {"det_db_box_thresh", p.detector.det_db_box_thresh},
        {"det_db_unclip_ratio", p.detector.det_db_unclip_ratio},
        {"min_score", config.get_double("min_score", 0.6)},
        {"use_ocr_upscale", pre.upscale},
        {"use_ocr_color_mask", pre.color_mask},
        {"ocr_custom_colors", pre.custom_colors},
        {"use_ocr_clahe", pre.clahe},
        {"use_ocr_bilateral", pre.bilateral},
    };
}

// Containment is inclusive on all four edges, so an item with exactly the line's box counts as
// inside, while one that only overlaps does not.
bool inside(const OcrItem& item, const OcrItem& line) {
    return line.x1 <= item.x1 && line.y1 <= item.y1 && item.x2 <= line.x2 && item.y2 <= line.y2;
}

}  // namespace

Json inspect_settings_json(const Config& config, const std::filesystem::path& program_folder) {
    return {
        {"ocr", ocr_json(config, program_folder)},
        {"grouping", grouping_json(GroupingParams::from_config(config))},
        {"zones",
         {{"zone_only_mode", config.get_bool("zone_only_mode", false)},
          {"include_zones", zones_json(config, INCLUDE_ZONES)},
          {"exclude_zones", zones_json(config, EXCLUDE_ZONES)}}},
        {"text_rules", {{"skip_single_letter_hotkeys", config.get_bool("skip_single_letter_hotkeys", true)}}},
    };
}

// Ids follow the order of `items`, not of the block's lines. The break adds each item at most once
// even when several lines contain it. An item inside no line is left out. The cost is items ×
// lines.
std::vector<int> item_ids_of(const TranslationBlock& block, const std::vector<OcrItem>& items) {
    std::vector<int> ids;
    for (const OcrItem& item : items) {
        for (const OcrItem& line : block.items) {
            if (inside(item, line)) {
                ids.push_back(item.id);
                break;
            }
        }
    }
    return ids;
}

Json image_json(const ImageReport& report) {
    Json image = {{"file", report.file}};
    // A failed image carries only "file" and "error"; no size, items, blocks, settings or timings
    // are written.
    if (!report.error.empty()) {
        image["error"] = report.error;
        return image;
    }
    image["width"] = report.width;
    image["height"] = report.height;
    Json items = Json::array();
    for (const OcrItem& item : report.items) {
        items.push_back({{"id", item.id}, {"x1", item.x1}, {"y1", item.y1}, {"x2", item.x2}, {"y2", item.y2},
                         {"score", item.score}, {"text", item.text}});
    }
    image["items"] = std::move(items);
    Json blocks = Json::array();
    for (const BlockReport& b : report.blocks) {
        const auto& box = b.block.bbox;
        Json block = {{"block_id", b.block.block_id},
                      {"kind", b.block.kind},
                      {"bbox", {box[0], box[1], box[2], box[3]}},
                      {"source_text", b.block.source_text},
                      {"item_ids", b.item_ids},
                      {"match_key", b.block.match_key},
                      {"skipped", b.skip_rule.has_value()},
                      {"skip_rule", b.skip_rule ? Json(*b.skip_rule) : Json(nullptr)}};
        // The translation fields appear only in translating runs, where translation_source is set;
        // "translation" is null when no text came back, as with "no_model".
        if (!b.translation_source.empty()) {
            block["translation"] = b.translation ? Json(*b.translation) : Json(nullptr);
            block["translation_source"] = b.translation_source;
        }
        blocks.push_back(std::move(block));
    }
    image["blocks"] = std::move(blocks);
    image["settings"] = report.settings;
    Json timings = Json::object();
    // Stages become object keys, so a stage named twice in timings_ms keeps only its last value.
    for (const auto& [stage, ms] : report.timings_ms) timings[stage] = ms;
    image["timings_ms"] = std::move(timings);
    return image;
}

// Every row ends in a newline and the score has four decimals, e.g. 0.91237 becomes 0.9124; no
// items give an empty string.
std::string items_tsv(const std::vector<OcrItem>& items) {
    std::string text;
    for (const OcrItem& item : items)
        text += fmt::format("{}\t{}\t{}\t{}\t{:.4f}\t{}\n", item.x1, item.y1, item.x2, item.y2, item.score, item.text);
    return text;
}

// Example: 0.01234 s × 10000 = 123.4, which rounds to 123; divided by 10 that is 12.3 ms.
double rounded_ms(double seconds) { return std::round(seconds * 10000.0) / 10.0; }

}  // namespace qvo
