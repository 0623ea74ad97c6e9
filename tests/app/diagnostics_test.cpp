// The one-time checks after start: each reports in its own field, a failing one is shown
// with its reason and never stops the others.

#include "app/diagnostics.h"

#include <filesystem>
#include <stdexcept>

#include <gtest/gtest.h>

#include "core/config.h"
#include "core/defaults.h"
#include "support/temp_dir.h"

namespace qvo {
namespace {

TEST(DiagnosticsTest, AWorkingSetupReportsEveryCheckAsOk) {
    test::TempDir dir;
    std::filesystem::create_directories(dir / "models");
    test::write_file(dir / "models" / "model.gguf", "GGUF");
    Config config(DEFAULTS());
    config.set("model_path", "models/model.gguf");  // beside the program
    const DiagnosticsResult result =
        run_diagnostics(config, dir / "cache.db", dir.path(), {[] { return false; }, [] {}});
    EXPECT_EQ(result.sqlite, "OK");
    EXPECT_EQ(result.cuda, "CPU-Only");
    EXPECT_EQ(result.ocr_module, "OK");
    EXPECT_EQ(result.gguf, "OK");
    EXPECT_EQ(diagnostics_status(result), "GPU: CPU Mode | DB: OK | GGUF: OK");
}

TEST(DiagnosticsTest, EachFailureIsShownWithItsReasonAndTheOtherChecksStillRun) {
    test::TempDir dir;
    Config config(DEFAULTS());
    config.set("model_path", "models/absent.gguf");
    const DiagnosticsProbes failing{[]() -> bool { throw std::runtime_error("driver crashed"); },
                                    [] { throw std::runtime_error("no detector"); }};
    // The database's folder is a file: it cannot be opened.
    test::write_file(dir / "blocked", "");
    const DiagnosticsResult result = run_diagnostics(config, dir / "blocked" / "cache.db", dir.path(), failing);
    EXPECT_EQ(result.sqlite.rfind("Failed (", 0), 0u) << result.sqlite;
    EXPECT_EQ(result.cuda, "Error (driver crashed)");
    EXPECT_EQ(result.ocr_module, "Import Error (no detector)");
    EXPECT_EQ(result.gguf, "Missing File");
    EXPECT_EQ(diagnostics_status(result).rfind("GPU: CPU Mode | DB: Failed (", 0), 0u);

    config.set("model_path", "");
    EXPECT_EQ(run_diagnostics(config, dir / "cache.db", dir.path(), {}).gguf, "Not Configured");
}

}  // namespace
}  // namespace qvo
