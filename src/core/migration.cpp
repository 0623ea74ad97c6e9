/*
 * Copies files that older versions kept beside the executable into the data folder: config.json,
 * the translation cache, each profile file and the profile registry, in that order. A file is
 * copied only when the source is a regular file and nothing of its name exists at the target; each
 * copy keeps its source's times and is checked by size. Failures are logged and do not stop the
 * start.
 */
#include "core/migration.h"

#include <string>

#include "core/file_copy.h"
#include "core/paths.h"
#include "log/log_utils.h"

namespace qvo {

namespace {

namespace fs = std::filesystem;

// Copies one file and checks the copy's size. `label` names it in the log lines and
// `mismatch_label` in the size-mismatch text, as each kind of file has always been logged.
void copy_verified(const fs::path& from, const fs::path& to, const std::string& label,
                   const std::string& mismatch_label) {
    // Each failure, a size mismatch included, is logged here and swallowed, so the caller goes on
    // to the next file.
    try {
        copy_file_preserving_times(from, to);
        const auto local_sz = fs::file_size(from);
        const auto dest_sz = fs::file_size(to);
        if (local_sz != dest_sz) {
            throw std::runtime_error("Size mismatch" + mismatch_label + ": " + std::to_string(local_sz) + " vs " +
                                     std::to_string(dest_sz));
        }
        app_log().info("[Migration] Copied {} and verified size ({} bytes) successfully.", label, local_sz);
    } catch (const std::exception& e) {
        app_log().error("[Migration] Failed to copy {} with integrity check: {}", label, e.what());
    }
}

void migrate_single(const fs::path& program_folder, const fs::path& data_folder, const std::string& name,
                    const std::string& mismatch_label) {
    std::error_code ec;
    const auto legacy = program_folder / name;
    const auto target = data_folder / name;
    // The error-code overloads do not throw: a legacy file whose status cannot be read is treated
    // as absent.
    if (fs::is_regular_file(legacy, ec) && !fs::exists(target, ec)) copy_verified(legacy, target, name, mismatch_label);
}

void migrate_profiles(const fs::path& program_folder, const fs::path& data_folder) {
    std::error_code ec;
    const auto legacy_dir = program_folder / "profiles";
    if (!fs::is_directory(legacy_dir, ec)) return;
    const auto target_dir = data_folder / "profiles";
    // These two can throw; that reaches the handler in migrate_legacy_data, so the registry copy
    // after this call is then skipped too.
    fs::create_directories(target_dir);
    for (const auto& entry : fs::directory_iterator(legacy_dir)) {
        if (!entry.is_regular_file(ec)) continue;
        const std::string item = entry.path().filename().string();
        if (fs::exists(target_dir / item, ec)) continue;
        copy_verified(entry.path(), target_dir / item, "profile " + item, " for " + item);
    }
}

}  // namespace

void migrate_legacy_data(const fs::path& program_folder, const fs::path& data_folder) {
    try {
        // Same folder: every file already sits at its target.
        if (fs::equivalent(program_folder, data_folder)) return;
    } catch (const fs::filesystem_error&) {
        // One of the folders does not exist; they are not the same folder then.
    }
    try {
        migrate_single(program_folder, data_folder, "config.json", "");
        migrate_single(program_folder, data_folder, "translation_cache.db", "");
        migrate_profiles(program_folder, data_folder);
        migrate_single(program_folder, data_folder, "profile_registry.json", " for registry");
    } catch (const std::exception&) {
        log_exception(app_log(), "[Migration] Migration error");
    }
}

// Uses the executable's folder and the resolved data folder.
void migrate_legacy_data() { migrate_legacy_data(program_dir(), get_app_data_dir()); }

}  // namespace qvo
