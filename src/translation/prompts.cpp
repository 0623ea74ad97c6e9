/*
 * Builds the exact texts sent to the model: language names, a compact JSON serializer, the
 * instruction text, the glossary section and the block payload. batch_conversation joins
 * instructions, glossary and payload into one user turn. retry_conversation appends the model's
 * trimmed answer and a corrective request. build_batch_request and build_batch_retry lay these out
 * in the default chat format. request_prefix cuts a laid-out request at its payload so that shared
 * beginning can be computed ahead of time. batch_max_tokens sizes the answer budget from the block
 * count.
 */
#include "translation/prompts.h"

#include <algorithm>
#include <array>
#include <utility>

#include <QString>

#include "core/unicode_text.h"

namespace qvo {
namespace {

// Codes are compared exactly and case-sensitively, so "KO" is not found here and lang_name returns
// it upper-cased as "KO".
constexpr std::array<std::pair<std::string_view, std::string_view>, 25> LANG_NAMES{{
    {"en", "English"},   {"ko", "Korean"},     {"ja", "Japanese"},   {"zh", "Simplified Chinese"},
    {"zh-tw", "Traditional Chinese"}, {"th", "Thai"}, {"ru", "Russian"}, {"fr", "French"},
    {"de", "German"},    {"es", "Spanish"},    {"pt", "Portuguese"}, {"it", "Italian"},
    {"pl", "Polish"},    {"cs", "Czech"},      {"hu", "Hungarian"},  {"ro", "Romanian"},
    {"tr", "Turkish"},   {"vi", "Vietnamese"}, {"id", "Indonesian"}, {"ms", "Malay"},
    {"nl", "Dutch"},     {"sv", "Swedish"},    {"no", "Norwegian"},  {"da", "Danish"},
    {"fi", "Finnish"},
}};

// Only the three brace-named placeholders are substituted by build_instructions; the JSON braces
// of the example are left as they are.
constexpr std::string_view RULES_TEMPLATE =
    "You are a game UI translator.\n"
    "\n"
    "Translate the source text from {source_name} to {target_name}.\n"
    "\n"
    "Return JSON only.\n"
    "\n"
    "Input:\n"
    "[\n"
    "  {\n"
    "    \"block_id\": 1,\n"
    "    \"source\": \"text\"\n"
    "  }\n"
    "]\n"
    "\n"
    "Output:\n"
    "[\n"
    "  {\n"
    "    \"block_id\": 1,\n"
    "    \"translated\": \"{example_translation}\"\n"
    "  }\n"
    "]\n"
    "\n"
    "Rules:\n"
    "- Output valid JSON only.\n"
    "- Keep the same number of items.\n"
    "- Preserve block_id.\n"
    "- Use the field name \"translated\".\n"
    "- Do not add explanations.";

// Its single placeholder is filled in retry_conversation with the target language's name.
constexpr std::string_view RETRY_TEMPLATE =
    "Your previous output was invalid because it lacked the 'translated' field or contained source-language / "
    "language-code fields. Please translate the blocks into {target_name} and output a valid JSON array with only "
    "'block_id' and 'translated'.";

// Searching resumes after the inserted text, so a replacement is never rescanned; for example,
// "a{x}b{x}" with "{x}" replaced by "1" gives "a1b1".
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t pos = 0; (pos = text.find(from, pos)) != std::string::npos; pos += to.size())
        text.replace(pos, from.size(), to);
    return text;
}

}  // namespace

std::string lang_name(std::string_view code) {
    const auto it = std::find_if(LANG_NAMES.begin(), LANG_NAMES.end(), [&](const auto& row) { return row.first == code; });
    if (it != LANG_NAMES.end()) return std::string(it->second);
    // Upper-casing goes through QString, so letters outside ASCII are converted too; "xx" becomes
    // "XX".
    return QString::fromUtf8(code.data(), static_cast<qsizetype>(code.size())).toUpper().toStdString();
}

std::string prompt_json(const nlohmann::ordered_json& value) {
    // Scalars use the library's own escaping (quotation mark, backslash, \b \f \n \r \t,
    // other control characters as \u00xx, everything else as is); only the separators differ.
    if (value.is_array()) {
        std::string out = "[";
        // For example, the array [1,"a"] is written as [1, "a"].
        for (std::size_t i = 0; i < value.size(); ++i) out += (i ? ", " : "") + prompt_json(value[i]);
        return out + "]";
    }
    if (value.is_object()) {
        std::string out = "{";
        bool first = true;
        for (const auto& [key, member] : value.items()) {
            // Keys go through prompt_json as JSON strings, so they are quoted and escaped like any
            // value, and ordered_json keeps their insertion order.
            out += (first ? "" : ", ") + prompt_json(key) + ": " + prompt_json(member);
            first = false;
        }
        return out + "}";
    }
    // An indent of -1 gives compact output; ensure_ascii false leaves non-ASCII bytes as they are;
    // invalid UTF-8 is replaced instead of throwing.
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string build_instructions(std::string_view source_lang, std::string_view target_lang,
                               std::string_view system_prompt) {
    // The example translation is substituted first, then the source and target names.
    std::string rules = replace_all(std::string(RULES_TEMPLATE), "{example_translation}", EXAMPLE_TRANSLATION);
    rules = replace_all(std::move(rules), "{source_name}", lang_name(source_lang));
    rules = replace_all(std::move(rules), "{target_name}", lang_name(target_lang));
    if (system_prompt.empty()) return rules;
    // The user's directions always come after the fixed rules, separated by a blank line and a
    // heading.
    return rules + "\n\nAdditional Translation Directions:\n" + std::string(system_prompt);
}

std::string build_glossary_section(const nlohmann::ordered_json& glossary) {
    // A non-object or empty glossary yields "", and the newlines around it in batch_conversation
    // still appear.
    if (!glossary.is_object() || glossary.empty()) return {};
    return "\n9. Glossary: " + prompt_json(glossary) +
           "\nEnsure matching words are translated exactly as mapped in the glossary.";
}

std::string build_payload(const std::vector<PromptBlock>& blocks) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    // Each object puts block_id before source, in the blocks' order.
    for (const PromptBlock& b : blocks) array.push_back({{"block_id", b.block_id}, {"source", b.source_text}});
    return prompt_json(array);
}

std::vector<ChatTurn> batch_conversation(const std::string& instructions, const std::string& glossary_section,
                                         const std::string& payload) {
    // With an empty glossary section, this gives the instructions, "\n", then "\n\nInput:\n" and
    // the payload.
    return {{ChatRole::User, instructions + "\n" + glossary_section + "\n\nInput:\n" + payload}};
}

std::vector<ChatTurn> retry_conversation(std::vector<ChatTurn> batch, std::string_view first_answer,
                                         std::string_view target_lang) {
    batch.push_back({ChatRole::Assistant, trimmed(first_answer)});
    batch.push_back({ChatRole::User, replace_all(std::string(RETRY_TEMPLATE), "{target_name}", lang_name(target_lang))});
    return batch;
}

std::string build_batch_request(const std::string& instructions, const std::string& glossary_section,
                                const std::string& payload) {
    return lay_out(ChatFormat{}, batch_conversation(instructions, glossary_section, payload));
}

std::string build_batch_retry(const std::string& batch_request, std::string_view first_answer,
                              std::string_view target_lang) {
    // The request ends with the model's turn opened: the answer and its end of turn close it.
    const std::vector<ChatTurn> answer_and_retry = retry_conversation({}, first_answer, target_lang);
    // Index 0 is the assistant's answer and is appended raw, because the request already opened
    // the model's turn; only the retry turn, index 1, is laid out anew.
    return batch_request + answer_and_retry[0].text + std::string(TURN_END) + "\n" +
           lay_out(ChatFormat{}, {answer_and_retry[1]});
}

// For example, 2 blocks give max(256, 160) = 256 tokens, and 10 blocks give 800.
int batch_max_tokens(std::size_t block_count) { return std::max(256, 80 * static_cast<int>(block_count)); }

std::string request_prefix(const ChatFormat& format, const std::string& instructions,
                           const std::string& glossary_section) {
    // A marker no payload holds shows where the payload would start once laid out.
    static const std::string marker = "\x01payload\x01";
    const std::string laid_out = lay_out(format, batch_conversation(instructions, glossary_section, marker));
    // If the marker were absent, find would return npos and substr would return the whole laid-out
    // text.
    return laid_out.substr(0, laid_out.find(marker));
}

}  // namespace qvo
