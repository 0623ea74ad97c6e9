#pragma once
// The one-time environment checks after start: cache database, GPU runtime, OCR runtime and
// model file. Each check reports in its own field; none stops another or the start.

#include <filesystem>
#include <functional>
#include <string>

namespace qvo {

class Config;

struct DiagnosticsResult {
    std::string sqlite = "Unknown";
    std::string cuda = "Unknown";
    std::string ocr_module = "Unknown";
    std::string gguf = "Unknown";
};

struct DiagnosticsProbes {
    std::function<bool()> cuda_available;
    // Throws when the OCR runtime cannot be used.
    std::function<void()> load_ocr_module;
};

DiagnosticsResult run_diagnostics(const Config& config, const std::filesystem::path& db_path,
                                  const std::filesystem::path& program_dir, const DiagnosticsProbes& probes);

// The hardware status line after the checks: "GPU: {cuda} | DB: {sqlite} | GGUF: {gguf}".
std::string diagnostics_status(const DiagnosticsResult& result);

}  // namespace qvo
