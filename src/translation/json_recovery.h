#pragma once
// Getting translations out of what small models actually answer: JSON wrapped in prose or
// code fences, the prompt's example echoed first, Windows paths with single backslashes,
// arrays cut off half-way. Every result says how it was read and how far it can be
// trusted. Pure functions; JSON is strict (no comments, no trailing commas).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace qvo {

inline constexpr double DIRECT_JSON_CONFIDENCE = 1.0;
inline constexpr double SLICED_ARRAY_CONFIDENCE = 0.95;
inline constexpr double REPAIRED_ARRAY_CONFIDENCE = 0.9;
inline constexpr double OBJECT_RECOVERY_CONFIDENCE = 0.8;

struct ArrayRecovery {
    nlohmann::json translated_array = nlohmann::json::array();
    std::optional<std::string> recovery_mode;  // "direct_json", "sliced_array", "repaired_escaped_array"
    double confidence = 0.0;
    bool accepted = false;
};

struct RecoveredObject {
    std::int64_t block_id = 0;
    std::string translated;
    std::string recovery_mode = "regex_object_recovery";
    double confidence = OBJECT_RECOVERY_CONFIDENCE;
    bool accepted = true;
};

// "translated", "translated_text", "ko", then the target language code in lower case.
std::vector<std::string> target_keys(std::string_view target_lang);

// Doubles every backslash that does not start a valid JSON escape.
std::string repair_json_escapes(std::string_view text);

// Balanced "[...]" slices in order of their opening bracket.
std::vector<std::string> extract_candidate_arrays(std::string_view text);

// Whether a translated array is the answer; the caller passes over arrays that hold nothing
// it can use (the prompt's example echoed back), so that the next candidate gets its turn.
using ArrayFilter = std::function<bool(const nlohmann::json&)>;

// The first candidate (`usable` permitting, when given) that reads as a translated array.
ArrayRecovery parse_repaired_json_candidates(std::string_view text, std::string_view target_lang,
                                             const ArrayFilter& usable = {});

// Flat "{...}" objects with a numeric block_id and a string under a target key.
std::vector<RecoveredObject> recover_translation_objects(std::string_view text, std::string_view target_lang);

// The pieces of the object scan, for readers of the raw answer such as the failure analysis.
// Flat "{...}" slices (no brace inside), left to right, without overlap.
std::vector<std::string> flat_object_slices(std::string_view text);
// The digits of the first quoted "block_id" member of a slice.
std::optional<std::string> block_id_digits(std::string_view slice);
// `"key": "..."` in a slice, where a backslash may escape anything but a line feed: where the
// member starts (comparable within one slice) and the string's content, undecoded.
struct StringMember {
    std::size_t position = 0;
    std::string content;
};
std::optional<StringMember> string_member(std::string_view slice, std::string_view key);

// Strict parse; nullopt when the text is not one JSON value.
std::optional<nlohmann::json> parse_json(std::string_view text);

// The content of a JSON string literal (without its quotes) decoded; nullopt when invalid.
std::optional<std::string> decode_json_string(std::string_view content);

}  // namespace qvo
