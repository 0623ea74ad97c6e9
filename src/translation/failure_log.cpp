/*
 * Builds and appends the plain-text records of the failure log. format_failure_record lays out one
 * record from the config object, the block's texts and whichever FailureDetails fields are set,
 * and takes the time as a parameter. log_translation_failure checks the config switch, stamps the
 * local time and writes the record with one unbuffered append. FailureLogWriter routes the
 * Config-based interface to the same path.
 */
#include "translation/failure_log.h"

#include <cstdio>
#include <ctime>

#include <QFile>
#include <QString>

#include "core/paths.h"
#include "translation/text_utils.h"

namespace qvo {
namespace {

// Counted in code points rather than bytes, so a preview never splits a multi-byte character.
constexpr std::size_t RAW_PREVIEW_CHARS = 2000;

// A missing key, or a cfg that is not an object, gives the fallback; non-string values print as
// JSON, so n_gpu_layers -1 reads as -1.
std::string text_of(const Json& cfg, const char* key, const Json& fallback) {
    const Json value = cfg.is_object() && cfg.contains(key) ? cfg[key] : fallback;
    return value.is_string() ? value.get<std::string>() : value.dump();
}

std::string quoted_or_none(std::string_view label, const std::optional<std::string>& value) {
    // An absent value prints as None; a present one is single-quoted verbatim, so an empty string
    // shows as ''.
    return std::string(label) + (value ? "'" + *value + "'" : std::string("None")) + "\n";
}

std::string preview(const std::string& raw) {
    const QString text = QString::fromStdString(raw);
    const QList<uint> chars = text.toUcs4();
    // A 2500-character answer is cut to its first 2000 characters plus "..."; one of exactly 2000
    // is kept whole.
    if (static_cast<std::size_t>(chars.size()) <= RAW_PREVIEW_CHARS) return raw;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), RAW_PREVIEW_CHARS).toStdString() +
           "...";
}

std::string local_time_now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills a struct owned by this call, so concurrent writers do not share one
    // result.
    localtime_r(&now, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
    return buf;
}

}  // namespace

std::string format_failure_record(const Json& cfg, std::int64_t block_id, std::string_view source_text,
                                  std::string_view reason, const FailureDetails& d, std::string_view time) {
    const std::string rule(50, '=');
    std::string r = rule + "\n";
    r += "[" + std::string(time) + "] TRANSLATION FAILURE (Reason: " + std::string(reason) + ")\n";
    r += std::string(50, '-') + "\n";
    r += "Block ID        : " + std::to_string(block_id) + "\n";
    r += "Source -> Target: " + text_of(cfg, "source_lang", "en") + " -> " + text_of(cfg, "target_lang", "ko") + "\n";
    r += "Engine Mode     : " + text_of(cfg, "engine_mode", "local_gguf") + "\n";
    r += "Model Path      : " + text_of(cfg, "model_path", "") + "\n";
    r += "GPU Layers      : " + text_of(cfg, "n_gpu_layers", -1) + "\n";
    r += "Source Text     : '" + std::string(source_text) + "'\n";
    r += "Normalized Text : '" + normalize_for_matching(source_text) + "'\n";
    // Optional lines appear only when their field is set; the match key and the exception are also
    // left out when empty.
    if (d.match_key && !d.match_key->empty()) r += "Match Key       : '" + *d.match_key + "'\n";
    r += quoted_or_none("Parsed Translation: ", d.parsed_translation);
    r += quoted_or_none("DB Cached Value : ", d.db_cached_val);
    r += quoted_or_none("Memory Fallback : ", d.memory_fallback);
    if (d.requested_count) r += "Requested Blocks: " + std::to_string(*d.requested_count) + "\n";
    if (d.parsed_count) r += "Parsed Blocks   : " + std::to_string(*d.parsed_count) + "\n";
    if (d.missing_ids) {
        std::string list;
        // Ids are joined with ", ", so {3, 7} prints as [3, 7], and a set but empty list prints
        // [].
        for (std::int64_t id : *d.missing_ids) list += (list.empty() ? "" : ", ") + std::to_string(id);
        r += "Missing Blocks  : [" + list + "]\n";
    }
    if (d.error && !d.error->empty()) r += "Exception       : " + *d.error + "\n";
    if (d.raw_response && !d.raw_response->empty()) r += "Raw Response Preview:\n" + preview(*d.raw_response) + "\n";
    return r + rule + "\n\n";
}

void log_translation_failure(const Json& cfg, std::int64_t block_id, std::string_view source_text,
                             std::string_view reason, const FailureDetails& details) {
    // Logging stays off unless cfg is a non-empty object whose enable_failure_logging is truthy; a
    // missing key counts as false.
    if (!cfg.is_object() || cfg.empty() || !json_truthy(cfg.value("enable_failure_logging", Json(false)))) return;
    try {
        const std::string record = format_failure_record(cfg, block_id, source_text, reason, details, local_time_now());
        QFile file(QString::fromStdString((get_app_data_dir() / FAILURE_LOG_FILE).string()));
        // Unbuffered append: the whole record goes out in one write, so records from the GUI
        // and the translation worker never interleave.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            throw std::runtime_error(file.errorString().toStdString());
        if (file.write(record.data(), static_cast<qint64>(record.size())) != static_cast<qint64>(record.size()))
            throw std::runtime_error(file.errorString().toStdString());
    } catch (const std::exception& e) {
        // A write failure is reported on stdout and swallowed, so logging never interrupts
        // translation.
        std::printf("[text_utils] Failed to write translation failure log: %s\n", e.what());
        std::fflush(stdout);
    }
}

void FailureLogWriter::log_translation_failure(const Config& config, int block_id, const std::string& source_text,
                                               const std::string& reason, const FailureDetails& details) {
    // The int block id widens to int64 for the Json-based overload.
    qvo::log_translation_failure(config.snapshot(), block_id, source_text, reason, details);
}

}  // namespace qvo
