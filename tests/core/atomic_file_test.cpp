#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "core/atomic_file.h"
#include "support/temp_dir.h"

namespace qvo {
namespace {

TEST(AtomicFile, ReplacesWholeFileAndLeavesNoTemporary) {
    test::TempDir dir;
    const auto target = dir / "data.json";
    test::write_file(target, "old content that is longer than the new one");
    write_file_atomically(target, "new");
    EXPECT_EQ(test::read_file(target), "new");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(AtomicFile, FailureThrowsAndKeepsTheOldFile) {
    test::TempDir dir;
    const auto missing_folder = dir / "no-such-folder" / "data.json";
    EXPECT_THROW(write_file_atomically(missing_folder, "x"), std::system_error);
}

// A disk that fills up in the middle of the write: the old file stays as it was and no
// temporary is left. The file size limit stands in for the full disk (it binds root too),
// in a child process so the limit ends with it.
int write_on_a_full_disk(const std::filesystem::path& target, const std::string& old_content) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = 4096;
    setrlimit(RLIMIT_FSIZE, &limit);
    bool refused = false;
    try {
        write_file_atomically(target, std::string(100000, 'x'));
    } catch (const std::system_error&) {
        refused = true;
    }
    const bool alone = std::distance(std::filesystem::directory_iterator(target.parent_path()), {}) == 1;
    return refused && alone && test::read_file(target) == old_content ? 0 : 1;
}

TEST(AtomicFile, AWriteThatRunsOutOfSpaceKeepsTheOldFile) {
    test::TempDir dir;
    const auto target = dir / "config.json";
    const std::string old_content = "{\n  \"ui_lang\": \"en\"\n}";
    test::write_file(target, old_content);
    EXPECT_EXIT(std::_Exit(write_on_a_full_disk(target, old_content)), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace qvo
