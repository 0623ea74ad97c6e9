/*
 * Collects one GrammarReason per rule decision, holding the ids and texts of the group it touched,
 * and serialises the history together with the final groups into a JSON report. write_debug_dumps
 * creates the folder, writes the report by atomic replacement, and logs any failure instead of
 * throwing.
 */
#include "grammar/debug_dump.h"

#include "core/atomic_file.h"
#include "core/paths.h"
#include "log/log_utils.h"

namespace qvo {

namespace fs = std::filesystem;

namespace {

Json block_json(std::size_t position, const ItemGroup& group) {
    Json texts = Json::array(), items = Json::array();
    for (const auto& item : group) {
        texts.push_back(item.text);
        items.push_back(Json{{"id", item.id}, {"box", item.box()}});
    }
    Json block = Json::object();
    // block_id is the group's position in the final list, counted from 0; the merge and split
    // reasons are the same fixed values for every block.
    block["block_id"] = position;
    block["texts"] = std::move(texts);
    block["items"] = std::move(items);
    block["merge_reasons"] = Json::array({"single_item_default"});
    block["split_reasons"] = Json::array();
    return block;
}

Json reason_json(const GrammarReason& record) {
    Json out = Json::object();
    out["rule"] = record.rule;
    out["action"] = record.action;
    out["reason"] = record.reason;
    out["item_ids"] = record.item_ids;
    out["texts"] = record.texts;
    return out;
}

}  // namespace

void record_grammar_reason(GrammarHistory& history, const ItemGroup& group, const std::string& rule_name,
                           const std::string& action, const std::string& reason) {
    // The ids and texts are copied from the group in its order, so the record stays valid after
    // the group changes.
    GrammarReason record{rule_name, action, reason, {}, {}};
    for (const auto& item : group) {
        record.item_ids.push_back(item.id);
        record.texts.push_back(item.text);
    }
    history.push_back(std::move(record));
}

fs::path default_debug_dump_dir() { return get_app_data_dir() / "debug_dumps" / "ui_layout"; }

std::string debug_dump_json(const GrammarHistory& history, const ItemGroups& final_groups) {
    Json payload = Json::object();
    // Fixed values, the same in every dump; regions_analysis is always empty.
    payload["configuration"] = Json{{"enable_grammar_pass", true}, {"rule_version", 3}};
    payload["regions_analysis"] = Json::array();
    Json blocks = Json::array();
    for (std::size_t i = 0; i < final_groups.size(); ++i) blocks.push_back(block_json(i, final_groups[i]));
    payload["final_blocks"] = std::move(blocks);
    Json reasons = Json::array();
    for (const auto& record : history) reasons.push_back(reason_json(record));
    payload["grammar_pass_history"] = std::move(reasons);
    // OCR text is not guaranteed to be valid UTF-8; a stray byte must not cost the dump.
    return payload.dump(2, ' ', false, Json::error_handler_t::replace);
}

void write_debug_dumps(const GrammarHistory& history, const ItemGroups& final_groups, const fs::path& dump_dir) {
    std::error_code ec;
    // The error_code form does not throw, and an existing folder is no error.
    fs::create_directories(dump_dir, ec);
    if (ec) {
        app_log().error("Failed to create QVO UI Layout debug directory: {}", ec.message());
        return;
    }
    const fs::path file = dump_dir / DEBUG_DUMP_FILE;
    try {
        // Rewritten on every grouping (thousands of times by a parameter search): one-step
        // replacement matters, surviving a power cut does not.
        write_file_atomically(file, debug_dump_json(history, final_groups), Durability::replace_only);
        app_log().info("Successfully saved QVO UI Layout report to {}", file.string());
    } catch (const std::exception& e) {
        app_log().error("Failed to write QVO UI Layout debug log: {}", e.what());
    }
}

void write_debug_dumps(const GrammarHistory& history, const ItemGroups& final_groups) {
    // Writes to the data folder's debug_dumps/ui_layout.
    write_debug_dumps(history, final_groups, default_debug_dump_dir());
}

}  // namespace qvo
