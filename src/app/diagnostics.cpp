/*
 * Runs four environment checks one after another: the cache database, CUDA, the OCR module and the
 * model file. Each check is wrapped by contained, so an exception becomes a logged error and a
 * result text instead of ending the run. DiagnosticsResult collects the four texts.
 * diagnostics_status folds three of them into the status line, leaving out the OCR module result.
 */
#include "app/diagnostics.h"

#include "core/config.h"
#include "log/log_utils.h"
#include "translation/local_model.h"
#include "translation/sqlite_db.h"

namespace qvo {
namespace {

// A failing check is logged and shown as "<shown_as> (<error>)"; the other checks still run.
template <class Check>
std::string contained(const char* failure, const char* shown_as, Check check) {
    try {
        // Each check's lambda returns a string literal, which becomes the std::string result here.
        return check();
    } catch (...) {
        // The catch takes any type of exception, and exception_text turns it into words for both
        // the log and the shown text.
        const std::string e = exception_text(std::current_exception());
        app_log().error("Diagnostics: {}: {}", failure, e);
        return std::string(shown_as) + " (" + e + ")";
    }
}

std::string check_database(const std::filesystem::path& db_path) {
    return contained("SQLite Connection Failed", "Failed", [&] {
        SqliteConnection db(db_path.string(), 5000);
        // Running a statement means a file that opens but cannot execute SQL also counts as
        // "Failed (...)".
        db.exec("CREATE TABLE IF NOT EXISTS cache (src TEXT PRIMARY KEY, trans TEXT)");
        app_log().info("Diagnostics: SQLite Connection OK.");
        return "OK";
    });
}

std::string check_cuda(const DiagnosticsProbes& probes) {
    return contained("CUDA check error", "Error", [&] {
        // A missing probe counts as no GPU: the result is "CPU-Only", not an error.
        if (probes.cuda_available && probes.cuda_available()) {
            app_log().info("Diagnostics: CUDA (GPU) compiled and active in the OpenCV OCR runtime.");
            return "OK";
        }
        app_log().info("Diagnostics: CUDA not available. Running in CPU mode.");
        return "CPU-Only";
    });
}

std::string check_ocr_module(const DiagnosticsProbes& probes) {
    return contained("OCR module import failed", "Import Error", [&] {
        // Without a loader the module is reported as OK without any check.
        if (probes.load_ocr_module) probes.load_ocr_module();
        app_log().info("Diagnostics: OCR module imported successfully.");
        return "OK";
    });
}

std::string check_model_file(const Config& config, const std::filesystem::path& program_dir) {
    return contained("GGUF path check error", "Error", [&] {
        const std::string configured = config.get_string("model_path", "");
        // An empty model_path yields "Not Configured" and no file lookup.
        if (configured.empty()) return "Not Configured";
        const std::filesystem::path path = resolve_model_path(configured, program_dir);
        // The normal form is only for the log message; the existence check uses the path as
        // resolved.
        const std::string shown = path.lexically_normal().string();
        if (std::filesystem::exists(path)) {
            app_log().info("Diagnostics: Local GGUF Model exists at {}.", shown);
            return "OK";
        }
        app_log().warn("Diagnostics: Local GGUF Model is missing at {}.", shown);
        return "Missing File";
    });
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
    // Anything other than exactly "OK" means CPU. For example, cuda "Error (x)", sqlite "OK" and
    // gguf "Missing File" give "GPU: CPU Mode | DB: OK | GGUF: Missing File".
    const std::string cuda_status = result.cuda == "OK" ? "CUDA Active" : "CPU Mode";
    return "GPU: " + cuda_status + " | DB: " + result.sqlite + " | GGUF: " + result.gguf;
}

}  // namespace qvo
