#pragma once
// `translation_failures.log`: one self-contained record per block that ended without a
// translation, for diagnosing misbehaving models and parser gaps. Records are appended
// whole, never rotated, and written unmasked (the user switches this on to see the texts).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/config.h"
#include "records/stages.h"

namespace qvo {

inline constexpr std::string_view FAILURE_LOG_FILE = "translation_failures.log";

// The record text; `time` is the local time as "YYYY-MM-DD hh:mm:ss".
std::string format_failure_record(const Json& cfg, std::int64_t block_id, std::string_view source_text,
                                  std::string_view reason, const FailureDetails& details, std::string_view time);

// Appends one record to the data folder's failure log when `cfg` has failure logging on.
void log_translation_failure(const Json& cfg, std::int64_t block_id, std::string_view source_text,
                             std::string_view reason, const FailureDetails& details = {});

// The cycle's writer.
class FailureLogWriter final : public FailureLog {
public:
    void log_translation_failure(const Config& config, int block_id, const std::string& source_text,
                                 const std::string& reason, const FailureDetails& details) override;
};

}  // namespace qvo
