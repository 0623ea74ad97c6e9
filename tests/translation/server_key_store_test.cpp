// Where the model server's API key is kept: the desktop's secret service when one runs (a
// private bus and keyring daemon of the test's own), otherwise a key file only the user may
// read; and a stored key never showing in a log line, the support package or a message.

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "core/paths.h"
#include "keyring_session.h"
#include "log/log_utils.h"
#include "log/secret_masking.h"
#include "log/support_package.h"
#include "support/temp_dir.h"
#include "translation/server_key_store.h"

namespace qvo {
namespace {

namespace fs = std::filesystem;

unsigned mode_of(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 0777;
}

int files_in(const fs::path& folder) {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++n;
    return n;
}

// Under a umask that lets everyone read new files, the key file is still the user's alone.
TEST(ServerKeyFile, IsOwnerOnlyWhateverTheUmaskAndReplacedWithoutLeftovers) {
    const test::TempDir dir;
    const fs::path file = dir / "keys" / "server_api_key";
    const ::mode_t old_mask = ::umask(0);
    ServerKeyStore store(file, false);
    store.save("  sk-first-1  ");
    ::umask(old_mask);
    EXPECT_EQ(mode_of(file), 0600u);
    EXPECT_EQ(ServerKeyStore(file, false).load(), "sk-first-1");

    store.save("sk-second-2");
    EXPECT_EQ(mode_of(file), 0600u);
    EXPECT_EQ(ServerKeyStore(file, false).load(), "sk-second-2");
    EXPECT_EQ(files_in(file.parent_path()), 1) << "no temporary file left beside the key";
    EXPECT_EQ(store.place(), KeyPlace::key_file);

    store.save("");
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(ServerKeyStore(file, false).load(), "");
}

// No session bus at all, as on a machine without a desktop: the key still goes somewhere safe.
TEST(ServerKeyStore, WithoutASecretServiceTheKeyGoesToTheKeyFile) {
    const test::TempDir dir;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (dir / "no-bus").string()).c_str(), 1);
    ::unsetenv("DISPLAY");
    const fs::path file = dir / "server_api_key";
    ServerKeyStore store(file);
    store.save("sk-file-3");
    EXPECT_EQ(store.place(), KeyPlace::key_file);
    EXPECT_EQ(mode_of(file), 0600u);
    EXPECT_EQ(ServerKeyStore(file).load(), "sk-file-3");
}

TEST(ServerKeyStore, WithAKeyringRunningTheKeyLivesThereAndNotOnDisk) {
    const test::KeyringSession keyring;
    const test::TempDir dir;
    const fs::path file = dir / "server_api_key";
    // A key the file fallback held before the keyring was there moves into the keyring.
    ServerKeyStore(file, false).save("sk-old-4");

    ServerKeyStore store(file);
    store.save("sk-ring-5");
    EXPECT_EQ(store.place(), KeyPlace::secret_service);
    EXPECT_FALSE(fs::exists(file)) << "no second copy on disk";

    ServerKeyStore fresh(file);
    EXPECT_EQ(fresh.load(), "sk-ring-5");
    EXPECT_EQ(fresh.place(), KeyPlace::secret_service);

    fresh.save("");
    EXPECT_EQ(ServerKeyStore(file).load(), "");
}

TEST(ServerKeyMasking, AKnownKeyShowsAsStarsInLogsTheSupportPackageAndMessages) {
    const test::TempDir dir;
    ServerKeyStore store(dir / "server_api_key", false);
    store.save("sk-live-6789");

    // A fresh store, as at the next start: reading the key is enough to mask it.
    remove_secret("sk-live-6789");
    ASSERT_EQ(ServerKeyStore(dir / "server_api_key", false).load(), "sk-live-6789");

    app_log().warn("Request to http://host/v1?key=sk-live-6789 failed: bearer sk-live-6789");
    app_log().flush();
    EXPECT_EQ(test::count_log_lines("app.log", "sk-live-6789"), 0);
    EXPECT_GE(test::count_log_lines("app.log", "Request to http://host/v1?key=*** failed: bearer ***"), 1);

    // Pasted into a setting whose name says nothing of keys.
    const nlohmann::ordered_json masked = mask_dict_sensitive_keys(
        {{"server_base_url", "http://host/v1?key=sk-live-6789"}, {"server_api_key", "anything"}});
    EXPECT_EQ(masked["server_base_url"], "http://host/v1?key=***");
    EXPECT_EQ(masked["server_api_key"], "***");

    EXPECT_EQ(mask_secrets("HTTP 401 for sk-live-6789"), "HTTP 401 for ***");
    EXPECT_EQ(mask_secrets("   "), "   ");
}

}  // namespace
}  // namespace qvo
