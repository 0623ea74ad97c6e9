#pragma once
// Why a block of a model answer produced no usable translation, read from the raw answer
// independently of the extraction path, so the failure log shows what the model did.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qvo {

struct FailureClass {
    std::string reason;  // "JSON_PARSE_FAILED", "MISSING_TRANSLATED_FIELD", "INVALID_TRANSLATION_..."
    std::optional<std::string> parsed_translation;
};

// For a non-empty raw answer.
FailureClass classify_block_failure(std::string_view raw_response, std::int64_t block_id, std::string_view source_text,
                                    std::string_view target_lang);

}  // namespace qvo
