#pragma once
// The texts sent to the model. The wording and the JSON layout are part of what the model
// was tuned against, so they are reproduced byte for byte.

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "translation/chat_format.h"

namespace qvo {

// The answer shown in the instructions' output example. Small models sometimes echo the
// example back; a translation equal to it is no translation.
inline constexpr std::string_view EXAMPLE_TRANSLATION = "translated text";

struct PromptBlock {
    int block_id = 0;
    std::string source_text;
};

// The language's English name, or the code in upper case when it has none.
std::string lang_name(std::string_view code);

// JSON with ", " and ": " separators, members in order, non-ASCII as is.
std::string prompt_json(const nlohmann::ordered_json& value);

// The fixed instructions, with the user's extra directions appended when there are any.
std::string build_instructions(std::string_view source_lang, std::string_view target_lang,
                               std::string_view system_prompt);
// Empty for an empty glossary.
std::string build_glossary_section(const nlohmann::ordered_json& glossary);
std::string build_payload(const std::vector<PromptBlock>& blocks);

// A batch request is one user turn; its retry adds the model's first answer (trimmed) and the
// user's second request. The texts are the same in every chat format.
std::vector<ChatTurn> batch_conversation(const std::string& instructions, const std::string& glossary_section,
                                         const std::string& payload);
std::vector<ChatTurn> retry_conversation(std::vector<ChatTurn> batch, std::string_view first_answer,
                                         std::string_view target_lang);

// What every batch request in `format` begins with for these instructions and glossary: all
// of the laid-out request up to its payload.
std::string request_prefix(const ChatFormat& format, const std::string& instructions,
                           const std::string& glossary_section);

// The same conversations in Gemma's layout.
std::string build_batch_request(const std::string& instructions, const std::string& glossary_section,
                                const std::string& payload);
std::string build_batch_retry(const std::string& batch_request, std::string_view first_answer,
                              std::string_view target_lang);

// 80 tokens per block, at least 256.
int batch_max_tokens(std::size_t block_count);

}  // namespace qvo
