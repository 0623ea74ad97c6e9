/*
 * Checks that legacy data is copied from a program folder into a data folder. The copy covers
 * config.json, the translation cache, the profile registry and the top-level profile files, and
 * keeps their timestamps. A file that already exists in the data folder is never replaced,
 * subfolders are skipped, and the source files stay where they were. Each copy and each failure
 * writes one line to app.log, which is counted through test::count_log_lines. A failed copy does
 * not stop the copies after it.
 */
#include <gtest/gtest.h>

#include "core/migration.h"
#include "support/temp_dir.h"

namespace qvo {
namespace {

namespace fs = std::filesystem;

// Kept.json already exists in the data folder with "newer", so its legacy "legacy" text must not
// reach it. The structure subfolder shows that only the top level of profiles is copied.
TEST(Migration, CopiesLegacyFilesOnceAndNeverOverwrites) {
    test::TempDir program, data;
    test::write_file(program / "config.json", R"({"font_size": 20})");
    test::write_file(program / "translation_cache.db", "db-bytes");
    test::write_file(program / "profile_registry.json", "{}");
    fs::create_directories(program / "profiles" / "structure");
    test::write_file(program / "profiles" / "Game.json", "{\"a\": 1}");
    test::write_file(program / "profiles" / "Kept.json", "legacy");
    test::write_file(program / "profiles" / "structure" / "skipped.json", "{}");
    fs::create_directories(data / "profiles");
    test::write_file(data / "profiles" / "Kept.json", "newer");
    // The source is dated five hours back, so a copy stamped with the current time would fail the
    // timestamp check below.
    const auto old_time = fs::last_write_time(program / "config.json") - std::chrono::hours(5);
    fs::last_write_time(program / "config.json", old_time);

    migrate_legacy_data(program.path(), data.path());

    EXPECT_EQ(test::read_file(data / "config.json"), R"({"font_size": 20})");
    EXPECT_EQ(fs::last_write_time(data / "config.json"), old_time) << "timestamps are preserved";
    EXPECT_EQ(test::read_file(data / "translation_cache.db"), "db-bytes");
    EXPECT_EQ(test::read_file(data / "profile_registry.json"), "{}");
    EXPECT_EQ(test::read_file(data / "profiles" / "Game.json"), "{\"a\": 1}");
    EXPECT_EQ(test::read_file(data / "profiles" / "Kept.json"), "newer");
    EXPECT_FALSE(fs::exists(data / "profiles" / "structure")) << "subfolders are not migrated";
    EXPECT_TRUE(fs::exists(program / "config.json")) << "nothing is moved away";
    // The logged sizes are byte counts of the copied text: {"font_size": 20} is 17 bytes and {"a":
    // 1} is 8.
    EXPECT_EQ(test::count_log_lines("app.log", "[Migration] Copied config.json and verified size (17 bytes) successfully."), 1);
    EXPECT_EQ(test::count_log_lines("app.log", "[Migration] Copied profile Game.json and verified size (8 bytes) successfully."), 1);
    EXPECT_EQ(test::count_log_lines("app.log", "[Migration] Copied profile_registry.json and verified size"), 1);

    // The next start ignores the legacy file even though it changed.
    test::write_file(program / "config.json", R"({"font_size": 99})");
    // config.json now exists in the data folder, so the changed legacy file is skipped. The count
    // checks only the message prefix, so any second copy of it would raise the count to 2.
    migrate_legacy_data(program.path(), data.path());
    EXPECT_EQ(test::read_file(data / "config.json"), R"({"font_size": 20})");
    EXPECT_EQ(test::count_log_lines("app.log", "[Migration] Copied config.json"), 1);
}

TEST(Migration, AFailedCopyIsLoggedAndTheOthersStillRun) {
    test::TempDir program, data;
    fs::create_directories(program / "profiles");
    test::write_file(program / "profiles" / "A.json", "a");
    test::write_file(program / "profiles" / "B.json", "b");
    test::write_file(program / "profile_registry.json", "{}");
    // A dangling link where A.json would go: not "existing", yet impossible to write through.
    fs::create_directories(data / "profiles");
    // fs::exists follows the link into the missing folder and reports false, but a write through
    // the link fails. That makes A.json the only copy that can fail.
    fs::create_symlink(data / "no-such-folder" / "A.json", data / "profiles" / "A.json");

    migrate_legacy_data(program.path(), data.path());

    // The error text follows the colon, so only the prefix is counted. B.json and the registry
    // being present shows that the remaining copies still ran.
    EXPECT_EQ(test::count_log_lines("app.log", "[Migration] Failed to copy profile A.json with integrity check: "), 1);
    EXPECT_EQ(test::read_file(data / "profiles" / "B.json"), "b");
    EXPECT_EQ(test::read_file(data / "profile_registry.json"), "{}");
}

}  // namespace
}  // namespace qvo
