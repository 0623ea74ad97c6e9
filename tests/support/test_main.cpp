// Every test program runs with its own data folder (APPDATA points into a temporary folder)
// and logs there, so tests never touch the user's files and can read the logs they caused.

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>
#include <stdlib.h>

#include "core/paths.h"
#include "log/log_utils.h"

int main(int argc, char** argv) {
    // A re-executed death-test child inherits its parent's folder, so both see the same logs.
    const char* inherited = std::getenv("QVO_TEST_DATA_ROOT");
    std::string root = inherited ? inherited : "";
    if (root.empty()) {
        root = (std::filesystem::temp_directory_path() / "qvo-data-XXXXXX").string();
        if (!::mkdtemp(root.data())) return 2;
        ::setenv("QVO_TEST_DATA_ROOT", root.c_str(), 1);
    }
    ::setenv("APPDATA", root.c_str(), 1);
    qvo::init_logging(qvo::logs_dir());
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    if (!inherited) {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    return result;
}
