#include "app/diagnostics.h"

#include "core/config.h"
#include "log/log_utils.h"
#include "translation/local_model.h"
#include "translation/sqlite_db.h"

namespace qvo {
namespace {

std::string error_text() { return exception_text(std::current_exception()); }

std::string check_database(const std::filesystem::path& db_path) {
    try {
        SqliteConnection db(db_path.string(), 5000);
        db.exec("CREATE TABLE IF NOT EXISTS cache (src TEXT PRIMARY KEY, trans TEXT)");
        app_log().info("Diagnostics: SQLite Connection OK.");
        return "OK";
    } catch (...) {
        const std::string e = error_text();
        app_log().error("Diagnostics: SQLite Connection Failed: {}", e);
        return "Failed (" + e + ")";
    }
}

std::string check_cuda(const DiagnosticsProbes& probes) {
    try {
        if (probes.cuda_available && probes.cuda_available()) {
            app_log().info("Diagnostics: CUDA (GPU) compiled and active in the OpenCV OCR runtime.");
            return "OK";
        }
        app_log().info("Diagnostics: CUDA not available. Running in CPU mode.");
        return "CPU-Only";
    } catch (...) {
        const std::string e = error_text();
        app_log().error("Diagnostics: CUDA check error: {}", e);
        return "Error (" + e + ")";
    }
}

std::string check_ocr_module(const DiagnosticsProbes& probes) {
    try {
        if (probes.load_ocr_module) probes.load_ocr_module();
        app_log().info("Diagnostics: OCR module imported successfully.");
        return "OK";
    } catch (...) {
        const std::string e = error_text();
        app_log().error("Diagnostics: OCR module import failed: {}", e);
        return "Import Error (" + e + ")";
    }
}

std::string check_model_file(const Config& config, const std::filesystem::path& program_dir) {
    try {
        const std::string configured = config.get_string("model_path", "");
        if (configured.empty()) return "Not Configured";
        const std::filesystem::path path = resolve_model_path(configured, program_dir);
        const std::string shown = path.lexically_normal().string();
        if (std::filesystem::exists(path)) {
            app_log().info("Diagnostics: Local GGUF Model exists at {}.", shown);
            return "OK";
        }
        app_log().warn("Diagnostics: Local GGUF Model is missing at {}.", shown);
        return "Missing File";
    } catch (...) {
        const std::string e = error_text();
        app_log().error("Diagnostics: GGUF path check error: {}", e);
        return "Error (" + e + ")";
    }
}

}  // namespace

DiagnosticsResult run_diagnostics(const Config& config, const std::filesystem::path& db_path,
                                  const std::filesystem::path& program_dir, const DiagnosticsProbes& probes) {
    app_log().info("Starting one-time environment diagnostics...");
    DiagnosticsResult result;
    result.sqlite = check_database(db_path);
    result.cuda = check_cuda(probes);
    result.ocr_module = check_ocr_module(probes);
    result.gguf = check_model_file(config, program_dir);
    return result;
}

std::string diagnostics_status(const DiagnosticsResult& result) {
    const std::string cuda_status = result.cuda == "OK" ? "CUDA Active" : "CPU Mode";
    return "GPU: " + cuda_status + " | DB: " + result.sqlite + " | GGUF: " + result.gguf;
}

}  // namespace qvo
