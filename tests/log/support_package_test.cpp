// The support package leaves the user's machine: these tests open the real archive and make
// sure no secret of the configuration or the profiles is inside, whatever shape it hides in.

#include "log/support_package.h"

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zip.h>

#include "log/log_utils.h"
#include "support/temp_dir.h"

namespace qvo {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using test::read_file;
using test::TempDir;
using test::write_file;

// One archive entry as read back: its path inside the zip, its uncompressed contents, and whether
// it was stored with deflate.
struct Member {
    std::string name;
    std::string bytes;
    bool deflated;
};

// Opens the archive read-only with libzip and reads every entry in index order, so the returned
// vector reflects the order in which the package wrote its members; a failed open throws with the
// path in the message.
std::vector<Member> read_zip(const fs::path& path) {
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (!archive) throw std::runtime_error("cannot open " + path.string());
    std::vector<Member> members;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st);
        // Buffer sized to the uncompressed size reported by zip_stat_index, which zip_fread then
        // fills.
        std::string bytes(st.size, '\0');
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        zip_fread(file, bytes.data(), st.size);
        zip_fclose(file);
        members.push_back({st.name, bytes, st.comp_method == ZIP_CM_DEFLATE});
    }
    // zip_discard closes the handle without writing anything back, which is all a read-only
    // archive needs.
    zip_discard(archive);
    return members;
}

std::vector<std::string> names(const std::vector<Member>& members) {
    std::vector<std::string> out;
    for (const auto& m : members) out.push_back(m.name);
    return out;
}

// Looks up an entry by exact name and throws when it is absent, so a missing member fails the test
// instead of yielding empty bytes.
const Member& member(const std::vector<Member>& members, const std::string& name) {
    for (const auto& m : members)
        if (m.name == name) return m;
    throw std::runtime_error("no member " + name);
}

// Every value that must not leave the machine carries "SECRET-MARK" in its text.
const char* const kSecretConfig = R"({
    "ui_lang": "ko",
    "target_window": "게임 창",
    "api_key": "SECRET-MARK-1",
    "OpenAI_API_KEY": "SECRET-MARK-2",
    "client_secret": "SECRET-MARK-3",
    "db_Password": "SECRET-MARK-4",
    "auth_token": " SECRET-MARK-5 ",
    "hotkey_translate": "SECRET-MARK-6 scroll lock",
    "\u212Aey_hint": "SECRET-MARK-7",
    "hotkey_interactive": "",
    "n_gpu_layers": -1,
    "key_count": 5,
    "server": {"name": "local", "access_token": "SECRET-MARK-8", "deeper": {"password": "SECRET-MARK-9"}},
    "accounts": [{"user": "me", "secret": "SECRET-MARK-10"}, "plain", 3],
    "api_keys": ["SECRET-MARK-11", ["SECRET-MARK-12"]],
    "grid": [[{"token": "SECRET-MARK-13"}]]
})";

// Each test gets a fresh data folder whose logs subfolder holds one non-empty and one empty log,
// plus a separate output folder; both are temporary.
class SupportPackageTest : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(data.path() / "logs");
        write_file(data / "logs/app.log", "[2026] [INFO] [MainThread] started\n");
        write_file(data / "logs/ocr.log", "");
    }

    // Builds the package from the data folder and its logs folder into the output folder and
    // returns the path of the zip it wrote.
    fs::path build() { return generate_support_package({data.path(), data.path() / "logs"}, out.path()); }

    // Files the generator stages inside the data folder while it builds; after any run, successful
    // or failed, none of them may remain.
    void expect_no_working_files() {
        for (const char* name : {"version.txt", "config_masked.json", "config_mask_failed.txt", "temp_profiles"})
            EXPECT_FALSE(fs::exists(data / name)) << name;
    }

    TempDir data;
    TempDir out;
};

TEST_F(SupportPackageTest, ArchiveHoldsTheMembersInOrderAndNoSecretAnywhere) {
    write_file(data / "config.json", kSecretConfig);
    fs::create_directories(data.path() / "profiles/structure");
    write_file(data / "profiles/b_game.json", R"({"name": "b", "settings": {"api_key": "SECRET-MARK-20"}})");
    write_file(data / "profiles/a_work.json", R"({"hotkey_toggle_run": "SECRET-MARK-21", "list": [{"Token": "SECRET-MARK-22"}]})");
    write_file(data / "profiles/notes.txt", "SECRET-MARK-23");
    write_file(data / "profiles/structure/s.json", R"({"secret": "SECRET-MARK-24"})");
    fs::create_directories(data.path() / "logs/old");
    write_file(data / "logs/old/app.log.1", "older line\n");

    const fs::path zip = build();
    EXPECT_EQ(zip.parent_path(), out.path());
    EXPECT_TRUE(std::regex_match(zip.filename().string(), std::regex(R"(qvo_support_\d{8}_\d{6}\.zip)")));

    const auto members = read_zip(zip);
    // Expected order: version first, then the masked config, then the profiles sorted by name
    // (a_work before b_game even though it was written second), then the current logs, then
    // backups from logs/old. notes.txt and the file in profiles/structure are expected to be left
    // out.
    EXPECT_EQ(names(members), (std::vector<std::string>{"version.txt", "config.json", "profiles/a_work.json",
                                                        "profiles/b_game.json", "logs/app.log", "logs/ocr.log",
                                                        "logs/app.log.1"}));
    for (const auto& m : members) {
        EXPECT_TRUE(m.deflated) << m.name;
        // Every member is searched, profiles and logs included, so a secret that survives in any
        // of them fails the test.
        EXPECT_EQ(m.bytes.find("SECRET-MARK"), std::string::npos) << m.name;
    }

    const std::string config_text = member(members, "config.json").bytes;
    // The archived config is rewritten with four-space indentation, and non-ASCII text is kept as
    // UTF-8 rather than escaped.
    EXPECT_NE(config_text.find("\n    \"ui_lang\": \"ko\""), std::string::npos) << "4-space indent";
    EXPECT_NE(config_text.find("게임 창"), std::string::npos) << "non-ASCII as it is";
    const json config = json::parse(config_text);
    // Hotkey names contain key, so their values are masked; the empty hotkey stays empty, and
    // numbers under key-like names keep their values.
    EXPECT_EQ(config["hotkey_translate"], "***");
    EXPECT_EQ(config["hotkey_interactive"], "");
    EXPECT_EQ(config["n_gpu_layers"], -1);
    EXPECT_EQ(config["key_count"], 5);
    EXPECT_EQ(config["server"]["name"], "local");
    EXPECT_EQ(config["accounts"][1], "plain");
    EXPECT_EQ(config.begin().key(), "ui_lang") << "members keep their order";

    EXPECT_TRUE(std::regex_match(member(members, "version.txt").bytes,
                                 std::regex("Version: 1\\.0\\.0\nBuild: \\d{4}-\\d{2}-\\d{2}\nRuntime: .+\n")));
    EXPECT_EQ(member(members, "logs/app.log").bytes, read_file(data / "logs/app.log"));
    expect_no_working_files();
    // The config on disk stays where it was; only the copy in the archive is masked.
    EXPECT_TRUE(fs::exists(data / "config.json"));
}

TEST_F(SupportPackageTest, ConfigurationIsArchivedMaskedReplacedByANoteOrLeftOut) {
    struct Case {
        const char* name;
        const char* config;  // null: no file
        std::vector<std::string> members;
    };
    // No config gives no config member; unparsable JSON is replaced by a note so that nothing from
    // it leaks; valid JSON is archived masked.
    const Case cases[] = {
        {"no configuration", nullptr, {"version.txt", "logs/app.log", "logs/ocr.log"}},
        {"not JSON", "{\"api_key\": \"SECRET-MARK\",", {"version.txt", "config_mask_failed.txt", "logs/app.log", "logs/ocr.log"}},
        {"valid", "{\"api_key\": \"SECRET-MARK\"}", {"version.txt", "config.json", "logs/app.log", "logs/ocr.log"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(data / "config.json");
        if (c.config) write_file(data / "config.json", c.config);
        const auto members = read_zip(build());
        EXPECT_EQ(names(members), c.members);
        for (const auto& m : members) EXPECT_EQ(m.bytes.find("SECRET-MARK"), std::string::npos) << m.name;
        // members[1] is the entry right after version.txt, where either the config or the note
        // takes its place.
        if (c.members[1] == "config_mask_failed.txt") {
            EXPECT_EQ(members[1].bytes,
                      "Failed to mask config.json sensitive keys. Original config file omitted for security.\n");
        }
        expect_no_working_files();
        // Empties the output folder so that each case reads only the zip it built itself.
        fs::remove_all(out.path());
        fs::create_directories(out.path());
    }
    // The not-JSON case must have logged a masking error that names the config path.
    EXPECT_GE(test::count_log_lines("app.log", "[ERROR] [MainThread] Failed to mask json file " + (data / "config.json").string()), 1);
}

TEST_F(SupportPackageTest, AFailedArchiveStillRemovesTheWorkingFiles) {
    write_file(data / "config.json", "{\"a\": 1}");
    fs::create_directories(data.path() / "profiles");
    write_file(data / "profiles/p.json", "{}");
    // The destination folder does not exist, so writing the zip fails and the call throws; the
    // staged working files must still be removed.
    EXPECT_THROW(generate_support_package({data.path(), data.path() / "logs"}, out / "missing/folder"), std::exception);
    expect_no_working_files();
}

TEST(SupportPackageDestination, DesktopWhenItExistsOtherwiseTheWorkingFolder) {
    TempDir home;
    const std::string saved_home = std::getenv("HOME") ? std::getenv("HOME") : "";
    const fs::path saved_cwd = fs::current_path();
    ::setenv("HOME", home.path().c_str(), 1);
    fs::current_path(home.path());
    EXPECT_EQ(support_package_destination(), home.path());
    fs::create_directories(home / "Desktop");
    EXPECT_EQ(support_package_destination(), home / "Desktop");
    fs::current_path(saved_cwd);
    ::setenv("HOME", saved_home.c_str(), 1);
}

TEST(MaskSensitiveKeys, Rules) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Rules shown by these cases: any key containing key, secret, password or token, in any letter
    // case, has non-empty and non-blank strings replaced with ***. Numbers, booleans and null
    // stay. Under such a key, strings inside nested arrays are masked too, while an object is
    // searched by its own keys. A top-level string or number passes through unchanged.
    const Case cases[] = {
        {R"({"hotkey_translate": "scroll lock"})", R"({"hotkey_translate":"***"})"},
        {R"({"API_Key": "x", "name": "y"})", R"({"API_Key":"***","name":"y"})"},
        {R"({"monkey": "banana"})", R"({"monkey":"***"})"},  // "key" is matched anywhere in the name
        {R"({"password": "", "token": "  \t"})", R"({"password":"","token":"  \t"})"},
        {R"({"key": 5, "secret": true, "token": null})", R"({"key":5,"secret":true,"token":null})"},
        {R"({"keys": {"a": "b", "token": "t"}})", R"({"keys":{"a":"b","token":"***"}})"},
        {R"({"list": [{"secret": "s"}, "s", 1]})", R"({"list":[{"secret":"***"},"s",1]})"},
        {R"({"secrets": ["s", ["t"], 2]})", R"({"secrets":["***",["***"],2]})"},
        {R"([{"password": "p"}])", R"([{"password":"***"}])"},
        {R"("key")", R"("key")"},
        {R"(42)", R"(42)"},
    };
    // dump() with no indent gives compact output, so the expected strings are written compact.
    for (const Case& c : cases) EXPECT_EQ(mask_dict_sensitive_keys(json::parse(c.in)).dump(), c.out) << c.in;
}

}  // namespace
}  // namespace qvo
