/*
 * Works out why one block of a raw model answer gave no usable translation, reading the answer on
 * its own. classify_block_failure first tries to read the answer as one JSON array and looks up
 * the block's element in it. Failing that, it scans flat brace-delimited objects with the regex
 * helpers shared with json_recovery. Either path ends in one of three outcomes: the block's text
 * could not be read, its element has no usable translation member, or a translation was found and
 * is reported as invalid, split by whether it equals the source.
 */
#include "translation/failure_analysis.h"

#include <QString>

#include "core/unicode_text.h"
#include "translation/json_recovery.h"

namespace qvo {
namespace {

using nlohmann::json;


// Both sides are trimmed before comparing, so "Hello " against the source "Hello" counts as
// same-as-source; the trimmed value becomes the parsed translation.
FailureClass compare_with_source(const std::string& text, std::string_view source_text) {
    const std::string value = trimmed(text);
    return {value == trimmed(source_text) ? "INVALID_TRANSLATION_SAME_AS_SOURCE" : "INVALID_TRANSLATION_OTHER", value};
}

// The text from the first "[" to the last "]" (or the whole answer) as a non-empty array.
std::optional<json> answer_array(std::string_view raw) {
    const std::size_t open = raw.find('[');
    const std::size_t close = raw.rfind(']');
    // An answer like `Sure: [{...}] done` is cut to `[{...}]`; when a bracket is missing or the
    // last "]" comes before the first "[", the whole answer is parsed as it is.
    const std::string_view slice = open != std::string_view::npos && close != std::string_view::npos && open < close
                                       ? raw.substr(open, close - open + 1)
                                       : raw;
    std::optional<json> value = parse_json(slice);
    // An empty array counts as unreadable, so the object scan gets its turn.
    if (!value || !value->is_array() || value->empty()) return std::nullopt;
    return value;
}

// Null, false, 0, "" and empty containers count as absent, so `"translated": ""` falls through to
// the next key.
bool truthy(const json& v) {
    if (v.is_null()) return false;
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number()) return v.get<double>() != 0.0;
    if (v.is_string()) return !v.get_ref<const std::string&>().empty();
    return !v.empty();  // arrays, objects
}

FailureClass classify_in_array(const json& array, std::int64_t block_id, std::string_view source_text,
                               std::string_view target_lang) {
    for (const json& element : array) {
        if (!element.is_object() || !element.contains("block_id")) continue;
        const json& id = element["block_id"];
        // Ids are compared as numbers, so 7 and 7.0 both match block 7, while a string id such as
        // "7" is skipped.
        if (!id.is_number() || id.get<double>() != static_cast<double>(block_id)) continue;
        // The first truthy key wins, in this order: "translated", the target language as passed
        // (not lower-cased), "ko", then "translated_text"; a non-string value is reported as its
        // JSON text.
        for (const std::string& key : {std::string("translated"), std::string(target_lang), std::string("ko"),
                                      std::string("translated_text")}) {
            if (!element.contains(key) || !truthy(element[key])) continue;
            const json& v = element[key];
            return compare_with_source(v.is_string() ? v.get<std::string>() : v.dump(), source_text);
        }
        // Only the first element with a matching id is examined; a later duplicate never counts.
        return {"MISSING_TRANSLATED_FIELD", std::nullopt};
    }
    return {"MISSING_TRANSLATED_FIELD", std::nullopt};
}

// The earliest member, in the text, of those that may hold the translation.
std::optional<StringMember> first_translation_member(std::string_view slice, std::string_view target_lang) {
    std::optional<StringMember> first;
    // The member that comes first in the text wins, whichever key it has.
    for (const std::string& key : target_keys(target_lang)) {
        std::optional<StringMember> member = string_member(slice, key);
        if (member && (!first || member->position < first->position)) first = std::move(member);
    }
    return first;
}

FailureClass classify_by_objects(std::string_view raw, std::int64_t block_id, std::string_view source_text,
                                 std::string_view target_lang) {
    for (const std::string& slice : flat_object_slices(raw)) {
        const std::optional<std::string> digits = block_id_digits(slice);
        bool ok = false;
        // toLongLong fails on digits too large for 64 bits, so such a slice is skipped rather than
        // matched.
        if (!digits || QString::fromStdString(*digits).toLongLong(&ok) != block_id || !ok) continue;
        const std::optional<StringMember> value = first_translation_member(slice, target_lang);
        if (!value) return {"MISSING_TRANSLATED_FIELD", std::nullopt};
        return compare_with_source(decode_json_string(value->content).value_or(value->content), source_text);
    }
    // No flat object carries this block's id.
    return {"JSON_PARSE_FAILED", std::nullopt};
}

}  // namespace

FailureClass classify_block_failure(std::string_view raw_response, std::int64_t block_id, std::string_view source_text,
                                    std::string_view target_lang) {
    if (const std::optional<json> array = answer_array(raw_response))
        return classify_in_array(*array, block_id, source_text, target_lang);
    return classify_by_objects(raw_response, block_id, source_text, target_lang);
}

}  // namespace qvo
