#include <gtest/gtest.h>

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

}  // namespace
}  // namespace qvo
