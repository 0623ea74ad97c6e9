// Model answers: the array ladder, the object scan, backslash repair, and the translator's
// extraction that combines them. Whatever the model writes, what comes out is text the
// overlay and the cache can take.

#include <algorithm>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "translation/json_recovery.h"
#include "translation/llm_translator.h"
#include "translation/prompts.h"
#include "translation/text_utils.h"

namespace {

using qvo::fuzz::require;

// Removing every backslash lets check_repair accept a repair that only inserts backslashes. For
// example, a\b and a\\b both reduce to ab.
std::string without_backslashes(std::string_view text) {
    std::string out(text);
    out.erase(std::remove(out.begin(), out.end(), '\\'), out.end());
    return out;
}

// The check recurses through arrays and objects. Iterating an object yields its values, so every
// string at any depth is checked.
void check_strings(const nlohmann::json& value) {
    if (value.is_string()) require(qvo::fuzz::is_valid_utf8(value.get<std::string>()), "accepted text is not UTF-8");
    if (value.is_structured())
        for (const auto& element : value) check_strings(element);
}

void check_repair(std::string_view text) {
    const std::string repaired = qvo::repair_json_escapes(text);
    // Together with the next check, this means the repair may only add backslashes and may never
    // drop or change another byte.
    require(repaired.size() >= text.size(), "repair shortened its input");
    require(without_backslashes(repaired) == without_backslashes(text), "repair changed more than backslashes");
}

void check_candidates(std::string_view text) {
    for (const std::string& c : qvo::extract_candidate_arrays(text)) {
        // "[]" is the shortest candidate allowed, and the next check requires each candidate to
        // appear verbatim in the answer.
        require(c.size() >= 2 && c.front() == '[' && c.back() == ']', "candidate is not bracketed");
        require(text.find(c) != std::string_view::npos, "candidate is not a slice of the answer");
    }
}

void check_array_ladder(std::string_view text) {
    const qvo::ArrayRecovery r = qvo::parse_repaired_json_candidates(text, "ja");
    if (!r.accepted) {
        // A rejection must carry no leftover array, mode or confidence.
        require(r.translated_array.empty() && !r.recovery_mode && r.confidence == 0.0, "rejection carries a result");
        return;
    }
    require(r.translated_array.is_array() && !r.translated_array.empty(), "accepted an empty or non-array value");
    // value() throws if an accepted result has no mode, and the fuzzer then reports a crash.
    const std::string& mode = r.recovery_mode.value();
    require((mode == "direct_json" && r.confidence == qvo::DIRECT_JSON_CONFIDENCE) ||
                (mode == "sliced_array" && r.confidence == qvo::SLICED_ARRAY_CONFIDENCE) ||
                (mode == "repaired_escaped_array" && r.confidence == qvo::REPAIRED_ARRAY_CONFIDENCE),
            "mode and confidence disagree");
    check_strings(r.translated_array);
}

void check_objects(std::string_view text) {
    for (const qvo::RecoveredObject& o : qvo::recover_translation_objects(text, "ja")) {
        // Ids come from runs of digits, so a negative id can only come from a wrong parse.
        require(o.block_id >= 0, "negative id from a run of digits");
        require(qvo::fuzz::is_valid_utf8(o.translated), "recovered text is not UTF-8");
        require(qvo::fuzz::is_trimmed(o.translated), "recovered text is not trimmed");
        require(o.confidence == qvo::OBJECT_RECOVERY_CONFIDENCE && o.accepted, "object record is off");
    }
}

qvo::TranslatorSettings ja_settings() {
    qvo::TranslatorSettings s;
    s.target_lang = "ja";
    return s;
}

// The translator is built once per process, with its cache database inside data_dir().
qvo::LlmTranslator& translator() {
    static qvo::LlmTranslator instance(qvo::fuzz::data_dir() / "translation_cache.db",
                                       ja_settings());
    return instance;
}

void check_extraction(std::string_view text) {
    // The chunk has three short menu blocks with ids 1 to 3, which the extraction matches answers
    // against.
    static const std::vector<qvo::ChunkBlock> chunk{{1, "Start", ""}, {2, "Options", ""}, {3, "Quit", ""}};
    for (const auto& [id, translated] : translator()._parse_and_extract(std::string(text), chunk)) {
        require(qvo::is_valid_translation(translated), "extracted an invalid translation");
        require(qvo::fuzz::is_valid_utf8(translated), "extracted text is not UTF-8");
        // A model that echoes the prompt's example answer must not have that echo taken as a
        // translation.
        require(translated != qvo::EXAMPLE_TRANSLATION, "extracted the prompt's example");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The same bytes pass through all five checks, from the low-level repair up to the
    // translator's combined extraction.
    const std::string_view text = qvo::fuzz::as_text(data, size);
    check_repair(text);
    check_candidates(text);
    check_array_ladder(text);
    check_objects(text);
    check_extraction(text);
    return 0;
}
