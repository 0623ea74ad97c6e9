/*
 * Exercises loading, repairing and saving of the JSON config through load_config,
 * load_config_read_only, save_config and write_temp_file, checking both the in-memory Config and
 * the bytes on disk. Each test works in its own TempDir, loads into a fresh Config and compares
 * its snapshot, key order and file content with what DEFAULTS() and SERVER_DEFAULTS() prescribe.
 * Whether load wrote the file back is told by the inode: a file left alone keeps it, a rewritten
 * one gets a new one. ScopedLocale fixes the locale for first-start cases, and RecordingNotifier
 * plus the app.log line count show how a corrupt file was handled.
 */
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/atomic_file.h"
#include "core/config_file.h"
#include "core/defaults.h"
#include "core/notifier.h"
#include "support/temp_dir.h"

namespace qvo {
namespace {

// Collects each warning that load_config hands to the notifier, so a test can count them and
// inspect title and text; nothing is displayed.
struct RecordingNotifier final : UserNotifier {
    std::vector<std::pair<std::string, std::string>> warnings;
    void show_warning(const std::string& title, const std::string& text) override { warnings.emplace_back(title, text); }
};

// Sets the locale variables for one test and restores them afterwards.
class ScopedLocale {
public:
    // Saves each variable (nullopt when unset) and unsets it before setting LC_ALL, so only the
    // given name is in effect during the test.
    explicit ScopedLocale(const char* name) {
        for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* v = std::getenv(var);
            saved_.emplace_back(var, v ? std::optional<std::string>(v) : std::nullopt);
            ::unsetenv(var);
        }
        ::setenv("LC_ALL", name, 1);
    }
    // A variable that was unset before is unset again rather than being set to an empty string.
    ~ScopedLocale() {
        for (const auto& [var, value] : saved_) {
            if (value) ::setenv(var, value->c_str(), 1); else ::unsetenv(var);
        }
    }

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// st starts zeroed, so a failed stat yields inode 0; the tests only call this on a file they have
// just written.
ino_t inode_of(const std::filesystem::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_ino;
}

// A file as the program itself writes it once everything is current.
Json current_defaults() {
    // The defaults with engine_mode as the engine repair leaves it and the server settings
    // appended: content in this shape needs no repair, so a load of it leaves the file untouched
    // unless a case changes a value.
    Json content = DEFAULTS();
    content["engine_mode"] = "local_gguf";
    content.update(SERVER_DEFAULTS());
    return content;
}

// The file is absent in every case, so load_config creates it; ui_lang follows the locale where it
// has a mapping (zh_HK gives zh-tw, ja_JP gives ja) and de_DE falls back to en.
TEST(ConfigFile, FirstStartWritesEveryDefaultWithTheSystemLanguage) {
    struct Case {
        const char* locale;
        const char* ui_lang;
    } cases[] = {{"zh_HK.UTF-8", "zh-tw"}, {"de_DE.UTF-8", "en"}, {"ja_JP.UTF-8", "ja"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        ScopedLocale locale(c.locale);
        test::TempDir dir;
        Config cfg;
        load_config(cfg, dir / "config.json", nullptr);

        const Json written = Json::parse(test::read_file(dir / "config.json"));
        // One entry per key of each table; since the loop below skips engine_mode inside
        // DEFAULTS(), that key belongs to the table and is not written twice.
        ASSERT_EQ(written.size(), DEFAULTS().size() + SERVER_DEFAULTS().size());
        // The engine repair runs before the defaults are added, so its key comes first.
        auto it = written.begin();
        EXPECT_EQ(it.key(), "engine_mode");
        EXPECT_EQ(*it, "local_gguf");
        for (const auto& [key, value] : DEFAULTS().items()) {
            // engine_mode was already checked at the front; skipping it keeps the iterator aligned
            // with the remaining defaults.
            if (key == "engine_mode") continue;
            ++it;
            EXPECT_EQ(it.key(), key) << "keys must follow the defaults' order";
            if (key == "ui_lang") EXPECT_EQ(*it, c.ui_lang);
            else EXPECT_EQ(*it, value) << key;
        }
        // The model server's settings come after the table, off.
        for (const auto& [key, value] : SERVER_DEFAULTS().items()) {
            ++it;
            EXPECT_EQ(it.key(), key);
            EXPECT_EQ(*it, value) << key;
        }
        // A fallback of true shows that the stored false is what was read.
        EXPECT_FALSE(cfg.get_bool("server_engine_enabled", true));
        EXPECT_EQ(cfg.snapshot(), written);
    }
}

TEST(ConfigFile, OutdatedValuesAreRepairedAndWrittenBackAtOnce) {
    struct Case {
        const char* key;
        Json stored;
        Json expected;
        bool rewritten;
    } cases[] = {
        {"engine_mode", "api_llm", "local_gguf", true},
        {"merge_overlapping_mode", "합치기", "merge", true},
        {"merge_overlapping_mode", "overlap", "separate", true},
        {"merge_overlapping_mode", "separate", "separate", false},
        {"merge_overlapping_mode", "merge", "merge", false},
        {"n_ctx", 2048, 4096, true},
        {"n_ctx", 2048.0, 4096, true},
        {"n_ctx", 8192, 8192, false},
        // Intervals from a hand-edited file come back into their sliders' ranges.
        {"loop_interval", 0, 0.2, true},
        {"loop_interval", -3, 0.2, true},
        {"loop_interval", 60, 5.0, true},
        {"loop_interval", 1.5, 1.5, false},
        {"optical_flow_interval", 0, 30, true},
        {"optical_flow_interval", 1000, 200, true},
        {"ui_lang", "th", "th", false},  // a stored language is never replaced by the system's
    };
    // Each case puts one stored value into otherwise current content; e.g. n_ctx 2048 is raised to
    // 4096 and rewritten while 8192 stays and the file is not touched, loop_interval 0 or -3 is
    // clamped up to 0.2 and 60 down to 5.0, optical_flow_interval into 30..200.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.stored.dump());
        test::TempDir dir;
        const auto path = dir / "config.json";
        Json content = current_defaults();
        content[c.key] = c.stored;
        test::write_file(path, serialize_config(content));
        // Taken before loading, so a changed inode afterwards means load_config wrote the file
        // back, which must match the case's `rewritten`.
        const ino_t before = inode_of(path);

        Config cfg;
        load_config(cfg, path, nullptr);
        EXPECT_EQ(cfg.get(c.key), c.expected);
        EXPECT_EQ(inode_of(path) != before, c.rewritten);
        EXPECT_EQ(Json::parse(test::read_file(path))[c.key], c.expected);
    }
}

// Every case is bad in a different way, yet each must end alike: the original bytes copied to
// config.json.corrupt, one log line naming that copy, one warning, and a fresh file holding the
// full defaults.
TEST(ConfigFile, UnreadableFileIsBackedUpLoggedAndReplacedByDefaults) {
    const std::string cases[] = {
        "{\"n_ctx\": 4096,,}",          // syntax error
        "",                              // empty file
        "[1, 2, 3]",                     // not an object
        "{\"n_ctx\": \"large\"}",        // wrong type for a known key
        "{\"glossary\": [\"a\"]}",       // array where an object belongs
        "{\"server_timeout_s\": \"long\"}",  // the model server's settings are checked too
        "{\"target_window\": \"\xff\xfe\"}",  // not UTF-8
    };
    for (const auto& bad : cases) {
        SCOPED_TRACE(bad);
        test::TempDir dir;
        const auto path = dir / "config.json";
        test::write_file(path, bad);

        RecordingNotifier notifier;
        Config cfg;
        load_config(cfg, path, &notifier);

        EXPECT_EQ(test::read_file(dir / "config.json.corrupt"), bad);
        // All cases log to the same app.log, but the backup path differs per TempDir, so a count
        // of 1 means exactly one line for this case.
        EXPECT_EQ(test::count_log_lines("app.log", "Config file is corrupt. Backed up to " +
                                                       (dir / "config.json.corrupt").string() +
                                                       ". Loading defaults. Error: "),
                  1);
        ASSERT_EQ(notifier.warnings.size(), 1u);
        EXPECT_EQ(notifier.warnings[0].first, "설정 복구 / Config Recovery");
        EXPECT_NE(notifier.warnings[0].second.find("config.json.corrupt"), std::string::npos);
        // The defaults give n_ctx 4096, so the broken value of the first and fourth cases is gone.
        EXPECT_EQ(cfg.get_int("n_ctx", 0), 4096);
        EXPECT_EQ(cfg.snapshot().size(), DEFAULTS().size() + SERVER_DEFAULTS().size());
        EXPECT_EQ(Json::parse(test::read_file(path)), cfg.snapshot());
    }
}

// A file written before the server settings existed: load must add each missing SERVER_DEFAULTS()
// key, with server_engine_enabled false, while a server key the file already holds keeps its
// value.
TEST(ConfigFile, AFileFromBeforeTheModelServerGainsItsSettingsOffAndKeepsItsOwn) {
    test::TempDir dir;
    const auto path = dir / "config.json";
    Json content = DEFAULTS();
    content["engine_mode"] = "local_gguf";
    content["server_base_url"] = "http://192.168.1.20:8080/v1";  // a user's own value stays
    test::write_file(path, serialize_config(content));

    Config cfg;
    load_config(cfg, path, nullptr);
    const Json written = Json::parse(test::read_file(path));
    EXPECT_EQ(written.size(), DEFAULTS().size() + SERVER_DEFAULTS().size());
    EXPECT_EQ(written["server_base_url"], "http://192.168.1.20:8080/v1");
    EXPECT_EQ(written["server_engine_enabled"], false);
    EXPECT_EQ(written["server_timeout_s"], SERVER_DEFAULTS()["server_timeout_s"]);
    EXPECT_FALSE(written.contains("server_api_key")) << "the key lives in the secret store only";
}

// Load then save must reproduce the original bytes: an unknown key placed first keeps its nested
// content and position, 90.0 is not turned into 90, and a non-ASCII value stays last.
TEST(ConfigFile, UnknownKeysSurviveLoadAndSaveByteForByte) {
    test::TempDir dir;
    const auto path = dir / "config.json";
    Json content = Json::object();
    content["from_a_newer_version"] = Json{{"nested", {1, 2.5, "三"}}, {"flag", false}};
    const Json defaults = current_defaults();
    for (const auto& [key, value] : defaults.items()) content[key] = value;
    content["group_max_x_diff"] = 90.0;  // slider-edited numbers keep their fraction
    content["zz_last"] = "ünïcödé ✓";
    // serialize_config is the writer's own format, so byte equality after save shows load changed
    // nothing.
    const std::string original = serialize_config(content);
    test::write_file(path, original);

    Config cfg;
    load_config(cfg, path, nullptr);
    save_config(cfg, path);
    EXPECT_EQ(test::read_file(path), original);
    EXPECT_NE(original.find("\"ünïcödé ✓\""), std::string::npos) << "non-ASCII is written as is";
    EXPECT_NE(original.find("\n  \"zz_last\": "), std::string::npos) << "two-space indent";
}

// A partial file keeps its own keys in their order at the front; after them comes the engine
// repair's key, then the defaults from the table's first key onward.
TEST(ConfigFile, MissingKeysAreAppendedAfterTheFileOwnKeys) {
    test::TempDir dir;
    const auto path = dir / "config.json";
    test::write_file(path, R"({"custom": 1, "font_size": 20})");
    Config cfg;
    load_config(cfg, path, nullptr);
    const Json loaded = cfg.snapshot();
    auto it = loaded.begin();
    EXPECT_EQ(it.key(), "custom");
    EXPECT_EQ((++it).key(), "font_size");
    EXPECT_EQ(*it, 20);
    EXPECT_EQ((++it).key(), "engine_mode") << "the engine repair comes before the defaults";
    EXPECT_EQ((++it).key(), DEFAULTS().begin().key());
}

// write_temp_file alone stands for a save interrupted before the rename, so the target still holds
// the first-start file and a reload gives the default font_size 14, not the 30 set in memory.
TEST(ConfigFile, CrashBetweenWriteAndRenameLeavesTheOldFileIntact) {
    test::TempDir dir;
    const auto path = dir / "config.json";
    Config cfg;
    load_config(cfg, path, nullptr);
    const std::string before = test::read_file(path);

    cfg.set("font_size", 30);
    write_temp_file(path, serialize_config(cfg.snapshot()));  // the process dies here

    EXPECT_EQ(test::read_file(path), before);
    Config reloaded;
    load_config(reloaded, path, nullptr);
    EXPECT_EQ(reloaded.get_int("font_size", 0), 14);
}

// The parent folder does not exist, so the write cannot succeed and the error must propagate to
// the caller.
TEST(ConfigFile, SaveFailureReachesTheCaller) {
    test::TempDir dir;
    Config cfg(Json{{"a", 1}});
    EXPECT_THROW(save_config(cfg, dir / "missing" / "config.json"), std::exception);
}

// A reader that must not change the user's file: values are repaired in memory only, a
// missing file gives the defaults without creating it, a broken one is an error, not a reset.
TEST(ConfigFile, ReadOnlyLoadRepairsInMemoryAndNeverWrites) {
    test::TempDir dir;
    const auto path = dir / "config.json";
    const std::string text = R"({"n_ctx": 2048, "merge_overlapping_mode": "합치기", "font_size": 30})";
    test::write_file(path, text);
    Config cfg;
    // n_ctx 2048 and the stored merge value are repaired as load_config would, font_size 30 is
    // kept, and absent keys such as engine_mode and min_score are filled in; the final comparison
    // of the file text shows none of this reached disk.
    load_config_read_only(cfg, path);
    EXPECT_EQ(cfg.get_int("n_ctx", 0), 4096);
    EXPECT_EQ(cfg.get_string("merge_overlapping_mode", ""), "merge");
    EXPECT_EQ(cfg.get_int("font_size", 0), 30);
    EXPECT_EQ(cfg.get_string("engine_mode", ""), "local_gguf");
    EXPECT_TRUE(cfg.contains("min_score"));
    EXPECT_EQ(test::read_file(path), text);

    Config missing;
    load_config_read_only(missing, dir / "absent.json");
    EXPECT_TRUE(missing.contains("min_score"));
    EXPECT_FALSE(std::filesystem::exists(dir / "absent.json"));

    test::write_file(dir / "broken.json", "{\"ui_lang\": ");
    Config broken;
    // A truncated object throws, and unlike load_config no .corrupt copy is made.
    EXPECT_ANY_THROW(load_config_read_only(broken, dir / "broken.json"));
    EXPECT_FALSE(std::filesystem::exists(dir / "broken.json.corrupt"));
}

}  // namespace
}  // namespace qvo
