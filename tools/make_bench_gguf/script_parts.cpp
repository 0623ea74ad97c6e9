/*
 * Splits a script answer into forced frame pieces and model-written string contents by replaying
 * next_in_shape over the prefix consumed so far. Text that is not a JSON array with integer block
 * ids, a forced piece that differs from the script, an unterminated string, or a shape left
 * incomplete all make it return the whole script as one unforced part.
 */
#include "script_parts.h"

#include <nlohmann/json.hpp>

#include "translation/answer_shape.h"

namespace qvo::tools {
namespace {

std::vector<int> block_ids(const std::string& script) {
    // Parsing with exceptions disabled yields a discarded value on bad JSON, which is not an
    // array, so the result is empty.
    const nlohmann::json answer = nlohmann::json::parse(script, nullptr, false);
    std::vector<int> ids;
    if (!answer.is_array()) return ids;
    for (const nlohmann::json& block : answer)
        if (block.is_object() && block.contains("block_id") && block["block_id"].is_number_integer())
            ids.push_back(block["block_id"].get<int>());
    return ids;
}

// Where the JSON string whose content starts at `from` ends: just past its closing quote.
std::size_t past_content(const std::string& text, std::size_t from) {
    for (std::size_t i = from; i < text.size(); ++i) {
        // A backslash skips the next character, so an escaped quote does not end the string.
        if (text[i] == '\\') ++i;
        else if (text[i] == '"') return i + 1;
    }
    return std::string::npos;
}

}  // namespace

std::vector<ScriptPart> script_parts(const std::string& script) {
    const std::vector<ScriptPart> whole{{script, false}};
    const std::vector<int> ids = block_ids(script);
    if (ids.empty()) return whole;
    std::vector<ScriptPart> parts;
    std::string written;
    // written is always a prefix of script; each step either checks a forced piece against the
    // script at that offset or takes the text up to the closing quote.
    while (written.size() < script.size()) {
        const ShapeStep step = next_in_shape(written, ids);
        if (step.off_shape || step.complete) return whole;
        if (!step.forced.empty()) {
            if (script.compare(written.size(), step.forced.size(), step.forced) != 0) return whole;
            parts.push_back({step.forced, true});
        } else {
            const std::size_t end = past_content(script, written.size());
            if (end == std::string::npos) return whole;
            parts.push_back({script.substr(written.size(), end - written.size()), false});
        }
        written += parts.back().text;
    }
    // Consuming all the text is not enough: the shape must also report complete.
    return next_in_shape(written, ids).complete ? parts : whole;
}

}  // namespace qvo::tools
