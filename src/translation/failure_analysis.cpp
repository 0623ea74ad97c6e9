#include "translation/failure_analysis.h"

#include <QRegularExpression>
#include <QString>

#include "log/log_utils.h"
#include "translation/json_recovery.h"
#include "translation/llm_translator.h"

namespace qvo {
namespace {

using nlohmann::json;

QString to_q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

std::string trimmed(std::string_view text) { return to_q(text).trimmed().toStdString(); }

FailureClass compare_with_source(const std::string& text, std::string_view source_text) {
    const std::string value = trimmed(text);
    return {value == trimmed(source_text) ? "INVALID_TRANSLATION_SAME_AS_SOURCE" : "INVALID_TRANSLATION_OTHER", value};
}

// The text from the first "[" to the last "]" (or the whole answer) as a non-empty array.
std::optional<json> answer_array(std::string_view raw) {
    const std::size_t open = raw.find('[');
    const std::size_t close = raw.rfind(']');
    const std::string_view slice = open != std::string_view::npos && close != std::string_view::npos && open < close
                                       ? raw.substr(open, close - open + 1)
                                       : raw;
    std::optional<json> value = parse_json(slice);
    if (!value || !value->is_array() || value->empty()) return std::nullopt;
    return value;
}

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
        if (!id.is_number() || id.get<double>() != static_cast<double>(block_id)) continue;
        for (const std::string& key : {std::string("translated"), std::string(target_lang), std::string("ko"),
                                      std::string("translated_text")}) {
            if (!element.contains(key) || !truthy(element[key])) continue;
            const json& v = element[key];
            return compare_with_source(v.is_string() ? v.get<std::string>() : v.dump(), source_text);
        }
        return {"MISSING_TRANSLATED_FIELD", std::nullopt};
    }
    return {"MISSING_TRANSLATED_FIELD", std::nullopt};
}

FailureClass classify_by_objects(std::string_view raw, std::int64_t block_id, std::string_view source_text,
                                 std::string_view target_lang) {
    static const QRegularExpression flat_object(QStringLiteral("\\{[^{}]*\\}"));
    static const QRegularExpression id_member(QStringLiteral("\"block_id\"\\s*:\\s*([0-9]+)"));
    const QRegularExpression value_member(
        QStringLiteral("\"(translated|translated_text|ko|%1)\"\\s*:\\s*\"((?:[^\"\\\\]|\\\\[^\\n])*)\"")
            .arg(QRegularExpression::escape(to_q(target_lang))));
    auto it = flat_object.globalMatch(to_q(raw));
    while (it.hasNext()) {
        const QString slice = it.next().captured(0);
        const QRegularExpressionMatch id = id_member.match(slice);
        bool ok = false;
        if (!id.hasMatch() || id.captured(1).toLongLong(&ok) != block_id || !ok) continue;
        const QRegularExpressionMatch value = value_member.match(slice);
        if (!value.hasMatch()) return {"MISSING_TRANSLATED_FIELD", std::nullopt};
        const std::string content = value.captured(2).toStdString();
        return compare_with_source(decode_json_string(content).value_or(content), source_text);
    }
    return {"JSON_PARSE_FAILED", std::nullopt};
}

}  // namespace

FailureClass classify_block_failure(std::string_view raw_response, std::int64_t block_id, std::string_view source_text,
                                    std::string_view target_lang) {
    if (const std::optional<json> array = answer_array(raw_response))
        return classify_in_array(*array, block_id, source_text, target_lang);
    return classify_by_objects(raw_response, block_id, source_text, target_lang);
}

Json LlmTranslator::failure_config() const {
    const TranslatorSettings s = settings();
    return Json{{"enable_failure_logging", s.enable_failure_logging}, {"engine_mode", s.engine_mode},
                {"source_lang", s.source_lang},   {"target_lang", s.target_lang},
                {"model_path", s.model_path},     {"n_gpu_layers", s.n_gpu_layers}};
}

void LlmTranslator::_log_failure_if_enabled(std::int64_t block_id, const std::string& source_text,
                                            const std::string& reason, const FailureDetails& details) {
    translator_log().warn("[Failure] block_id={} | reason={} | src='{}' | exception={} | response='{}'", block_id, reason,
                          mask_text(source_text), details.error.value_or("None"),
                          details.raw_response ? mask_text(*details.raw_response) : std::string("None"));
    if (settings().enable_failure_logging) log_translation_failure(failure_config(), block_id, source_text, reason, details);
}

void LlmTranslator::_analyze_and_log_failures(const std::vector<ChunkBlock>& chunk, const Extractions& extracted,
                                              const std::optional<std::string>& raw_response,
                                              const std::optional<std::string>& error) {
    const TranslatorSettings s = settings();
    if (!s.enable_failure_logging) return;
    FailureDetails counts;
    counts.requested_count = static_cast<int>(chunk.size());
    counts.parsed_count = static_cast<int>(extracted.size());
    counts.missing_ids.emplace();
    for (const ChunkBlock& b : chunk)
        if (!extracted.contains(b.block_id)) counts.missing_ids->push_back(b.block_id);

    for (const ChunkBlock& b : chunk) {
        if (const std::string* text = extracted.find(b.block_id); text && !text->empty()) continue;
        FailureDetails d = counts;
        d.match_key = b.match_key;
        std::string reason = "LLM_EXCEPTION";
        if (error && !error->empty()) {
            d.raw_response = raw_response;
            d.error = error;
        } else if (!raw_response || raw_response->empty()) {
            d.error = "Empty response from LLM";
        } else {
            FailureClass c = classify_block_failure(*raw_response, b.block_id, b.source_text, s.target_lang);
            reason = c.reason;
            d.parsed_translation = std::move(c.parsed_translation);
            d.raw_response = raw_response;
        }
        _log_failure_if_enabled(b.block_id, b.source_text, reason, d);
    }
}

}  // namespace qvo
