/*
 * Tests the profile store. It checks which names are accepted, and that every accepted name maps
 * into profiles_dir() and can really be written. It checks how the folder is listed and seeded
 * with a "Default" profile, and that saving replaces a file. It checks how loading merges a
 * profile into a Config and rewrites config.json. It checks that deleting also removes a copy in a
 * legacy program folder. Each test starts without the profiles folder or config.json, but app.log
 * is not cleared, which is why the deletion test counts from a baseline.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/config_file.h"
#include "core/defaults.h"
#include "core/paths.h"
#include "core/profiles.h"
#include "support/temp_dir.h"

namespace qvo {
namespace {

namespace fs = std::filesystem;

class Profiles : public testing::Test {
protected:
    // With the folder gone, get_all_profiles has to seed Default itself. With config.json gone, a
    // load that fails can be shown to write nothing.
    void SetUp() override {
        fs::remove_all(profiles_dir());
        fs::remove(config_path());
    }

    static Json read_json(const fs::path& path) { return Json::parse(test::read_file(path)); }
};

// Trimming uses Unicode white space. A trailing dot is refused, as are the device names con and
// LPT1, while com0 and console pass. The grammar rule file's name is refused in any letter case
// once trimmed.
TEST_F(Profiles, NameRulesKeepEveryAcceptedNameInsideTheFolder) {
    struct Case {
        const char* input;
        const char* expected;  // nullptr: refused
    };
    const Case cases[] = {
        {"  Game A  ", "Game A"},
        {"한국어 프로필", "한국어 프로필"},
        {"v1.2", "v1.2"},
        {"..x", "..x"},
        {"", nullptr},
        {"   ", nullptr},
        {"새 프로필 이름", nullptr},
        {" 새 프로필 이름 ", nullptr},
        {".", nullptr},
        {"..", nullptr},
        {"../x", nullptr},
        {"a/b", nullptr},
        {"a\\b", nullptr},
        {"a:b", nullptr},
        {"what?", nullptr},
        {"a*", nullptr},
        {"<a>", nullptr},
        {"a|b", nullptr},
        {"say \"hi\"", nullptr},
        {"tab\there", nullptr},
        {"name.", nullptr},
        {"con", nullptr},
        {"LPT1", nullptr},
        {"com0", "com0"},
        {"console", "console"},
        {"grammar_rules_config", nullptr},  // the grammar rule file shares the folder
        {" Grammar_Rules_Config ", nullptr},
        {"grammar_rules", "grammar_rules"},
        {"\u3000대화창\u00A0", "대화창"},  // white space as Unicode has it, not only ASCII's
        {"\u2003\u200A", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const auto name = valid_profile_name(c.input);
        if (!c.expected) {
            EXPECT_FALSE(name.has_value());
            continue;
        }
        ASSERT_TRUE(name.has_value());
        EXPECT_EQ(*name, c.expected);
        // A parent equal to profiles_dir() shows that no separator or ".." part survived in an
        // accepted name.
        EXPECT_EQ(profile_path(*name).parent_path(), profiles_dir());
    }
}

// The file is written beside its final name first, under a longer temporary name: a name is
// refused when that one would not fit, never accepted and then failed at the write.
TEST_F(Profiles, EveryAcceptedNameCanBeWrittenAndLongerOnesAreRefusedBeforeTrying) {
    std::size_t longest_ascii = 0;
    // "a" is one byte and "가" is three in UTF-8, so byte length is probed with single-byte and
    // multibyte names. The loop stops at 260 bytes, which for "가" means at most 86 characters, or
    // 258 bytes.
    for (const std::string& unit : {std::string("a"), std::string("가")}) {
        for (std::size_t count = 1; count * unit.size() <= 260; ++count) {
            std::string name;
            for (std::size_t i = 0; i < count; ++i) name += unit;
            SCOPED_TRACE(std::to_string(name.size()) + " bytes");
            // These names hold only legal characters, so length is the only possible reason to
            // refuse one, and profile_name_too_long must report it.
            if (!valid_profile_name(name)) {
                EXPECT_TRUE(profile_name_too_long(name));
                continue;
            }
            EXPECT_FALSE(profile_name_too_long(name));
            if (unit == "a") longest_ascii = name.size();
            ASSERT_NO_THROW(save_profile_file(name, Json::object()));
            EXPECT_TRUE(fs::exists(profile_path(name)));
        }
    }
    EXPECT_GE(longest_ascii, 200u) << "long names stay possible";
    // Together with the check above, the byte limit lies between 200 and 249 bytes of ASCII.
    EXPECT_FALSE(valid_profile_name(std::string(250, 'a')));
    EXPECT_FALSE(profile_name_too_long("a/b")) << "refused, but not for its length";
}

// An unreadable folder lists nothing; writing "Default" there could replace a profile that
// only could not be listed.
TEST_F(Profiles, AFolderThatCannotBeReadListsNothingAndIsLogged) {
    // A plain file stands where the profiles folder should be, so listing it fails.
    fs::create_directories(profiles_dir().parent_path());
    test::write_file(profiles_dir(), "not a folder");
    Config config(Json::object());
    // The list starts non-empty, so the empty result shows it was replaced rather than left as it
    // was.
    std::vector<std::string> names{"stale"};
    EXPECT_NO_THROW(names = get_all_profiles(config));
    EXPECT_TRUE(names.empty());
    // The file is unchanged, so no Default profile was written over it.
    EXPECT_EQ(test::read_file(profiles_dir()), "not a folder");
    EXPECT_EQ(test::count_log_lines("app.log", "[Profile] Failed to list profiles"), 1);
    fs::remove(profiles_dir());
}

TEST_F(Profiles, EmptyFolderGetsDefaultFromTheCurrentConfiguration) {
    Config config(Json{{"ui_lang", "en"}, {"loop_interval", 2.5}, {"target_window", "게임"}});
    EXPECT_EQ(get_all_profiles(config), std::vector<std::string>{"Default"});
    const std::string text = test::read_file(profile_path("Default"));
    // Default's file text is exactly the serialized snapshot of the current configuration. The
    // checks below show that non-ASCII text is written raw and that the output uses two-space
    // indentation.
    EXPECT_EQ(text, serialize_config(config.snapshot()));
    EXPECT_NE(text.find("\"게임\""), std::string::npos);  // written as is, not escaped
    EXPECT_NE(text.find("\n  \"loop_interval\": 2.5"), std::string::npos);
}

TEST_F(Profiles, ListIsSortedByCharacterOrderAndReadFromTheFolderEachTime) {
    Config config(Json::object());
    // A folder named sub.json and the file notes.txt are not listed. grammar_rules_config.json is
    // listed, although that name is refused for a new profile.
    fs::create_directories(profiles_dir() / "sub.json");
    for (const char* file : {"beta.json", "Zeta.json", "alpha.json", "notes.txt", "grammar_rules_config.json"})
        test::write_file(profiles_dir() / file, "{}");
    // The order is by character code, so "Zeta" comes before "alpha".
    EXPECT_EQ(get_all_profiles(config),
              (std::vector<std::string>{"Zeta", "alpha", "beta", "grammar_rules_config"}));
    // The removal shows up at the very next call. Because the folder is not empty, no Default is
    // created.
    fs::remove(profiles_dir() / "beta.json");
    EXPECT_EQ(get_all_profiles(config).size(), 3u);
    EXPECT_FALSE(fs::exists(profile_path("Default")));
}

TEST_F(Profiles, SavingUnderAnExistingNameReplacesTheFile) {
    save_profile_file("Game", Json{{"loop_interval", 1.0}});
    save_profile_file("Game", Json{{"loop_interval", 3.0}});
    EXPECT_EQ(read_json(profile_path("Game"))["loop_interval"], 3.0);
    int files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(profiles_dir())) ++files;
    // A single entry shows the temporary file was renamed over Game.json and not left beside it.
    EXPECT_EQ(files, 1);  // no temporary left behind
}

// The current ui_lang "ko" wins over the profile's "en", and current_profile becomes "Old". The
// Korean overlap mode becomes "merge". Keys the file lacks come from DEFAULTS, and n_ctx keeps its
// stored 2048. In memory, engine_mode is "local_gguf".
TEST_F(Profiles, LoadingKeepsTheUiLanguageCompletesKeysAndNormalisesTheOverlapMode) {
    // Written by an older version while the UI was English.
    save_profile_file("Old", Json{{"ui_lang", "en"},
                                  {"engine_mode", "api_llm"},
                                  {"merge_overlapping_mode", "합치기"},
                                  {"loop_interval", 3.3},
                                  {"n_ctx", 2048}});
    Config config(DEFAULTS());
    config.set("ui_lang", "ko");
    load_profile_into(config, "Old");

    EXPECT_EQ(config.get_string("ui_lang", ""), "ko");
    EXPECT_EQ(config.get_string("current_profile", ""), "Old");
    EXPECT_EQ(config.get_string("merge_overlapping_mode", ""), "merge");
    EXPECT_EQ(config.get_double("loop_interval", 0), 3.3);
    EXPECT_EQ(config.get_int("n_ctx", 0), 2048);  // not raised as at start-up
    EXPECT_EQ(config.get("use_grammar_rules"), DEFAULTS()["use_grammar_rules"]);
    EXPECT_EQ(config.get_string("engine_mode", ""), "local_gguf");

    // config.json is rewritten with as many keys as DEFAULTS(). It keeps the profile's engine_mode
    // "api_llm", not the value held in memory.
    const Json file = read_json(config_path());
    EXPECT_EQ(file["ui_lang"], "ko");
    EXPECT_EQ(file["current_profile"], "Old");
    EXPECT_EQ(file["engine_mode"], "api_llm");  // the forced engine is not written here
    EXPECT_EQ(file.size(), DEFAULTS().size());

    // The other Korean overlap spelling becomes "separate".
    save_profile_file("Other", Json{{"merge_overlapping_mode", "겹치기"}});
    load_profile_into(config, "Other");
    EXPECT_EQ(config.get_string("merge_overlapping_mode", ""), "separate");
}

TEST_F(Profiles, LoadingKeepsTheModelServerSetupUnlessTheProfileHoldsIt) {
    Config config(DEFAULTS());
    // The server keys are added from SERVER_DEFAULTS and three of them are then changed. The first
    // profile holds none of them, so all three must survive the load and reach config.json.
    for (const auto& [key, value] : SERVER_DEFAULTS().items()) config.set(key, value);
    config.set("server_engine_enabled", true);
    config.set("server_base_url", "http://192.168.1.20:8080/v1");
    config.set("server_model", "big");

    save_profile_file("Before", Json{{"loop_interval", 2.0}});
    load_profile_into(config, "Before");
    EXPECT_TRUE(config.get_bool("server_engine_enabled", false));
    EXPECT_EQ(config.get_string("server_base_url", ""), "http://192.168.1.20:8080/v1");
    EXPECT_EQ(read_json(config_path())["server_engine_enabled"], true);

    // A profile that holds server keys brings its own; the ones it lacks stay.
    save_profile_file("Local", Json{{"server_engine_enabled", false}, {"server_base_url", "http://10.0.0.2/v1"}});
    load_profile_into(config, "Local");
    EXPECT_FALSE(config.get_bool("server_engine_enabled", true));
    EXPECT_EQ(config.get_string("server_base_url", ""), "http://10.0.0.2/v1");
    EXPECT_EQ(config.get_string("server_model", ""), "big");
}

// The three files are a truncated object, a JSON array and a string where a number belongs. Each
// must throw and leave the snapshot exactly as it was, so nothing from them is applied partly. A
// missing profile also throws, and config.json is not created.
TEST_F(Profiles, UnreadableProfileLeavesTheConfigurationUntouched) {
    fs::create_directories(profiles_dir());
    const std::pair<const char*, const char*> bad_files[] = {
        {"Broken", "{\"loop_interval\": "},
        {"List", "[1, 2]"},
        {"Typed", "{\"loop_interval\": \"fast\"}"},
    };
    for (const auto& [name, text] : bad_files) {
        SCOPED_TRACE(name);
        test::write_file(profile_path(name), text);
        // A new Config for each case keeps one failed load from affecting the next.
        Config config(Json{{"ui_lang", "en"}, {"current_profile", "Default"}});
        EXPECT_ANY_THROW(load_profile_into(config, name));
        EXPECT_EQ(config.snapshot(), (Json{{"ui_lang", "en"}, {"current_profile", "Default"}}));
    }
    Config config(Json::object());
    EXPECT_ANY_THROW(load_profile_into(config, "Missing"));
    EXPECT_FALSE(fs::exists(config_path()));
}

TEST_F(Profiles, DeletingRemovesTheLegacyCopyAndLogsTheOutcome) {
    // app.log keeps lines from earlier tests, so only the lines this test adds are counted.
    const int logged_before = test::count_log_lines("app.log", "[Profile]");
    test::TempDir program;
    fs::create_directories(program / "profiles");
    test::write_file(program / "profiles" / "Game.json", "{}");
    test::write_file(program / "profiles" / "Keep.json", "{}");
    save_profile_file("Game", Json::object());

    // The profile and its legacy copy in program/profiles are removed, while Keep.json is left.
    delete_profile_file("Game", program.path());
    EXPECT_FALSE(fs::exists(profile_path("Game")));
    EXPECT_FALSE(fs::exists(program / "profiles" / "Game.json"));
    EXPECT_TRUE(fs::exists(program / "profiles" / "Keep.json"));
    EXPECT_EQ(test::count_log_lines("app.log", "[Profile] Removed legacy workspace profile copy: " +
                                                   (program / "profiles" / "Game.json").string()),
              1);

    // A legacy copy that cannot be removed is logged; the profile itself is gone anyway.
    save_profile_file("Stuck", Json::object());
    // A non-empty folder named Stuck.json stands where the legacy copy would be, so its removal
    // fails while the profile file is still deleted.
    fs::create_directories(program / "profiles" / "Stuck.json" / "inside");
    delete_profile_file("Stuck", program.path());
    EXPECT_FALSE(fs::exists(profile_path("Stuck")));
    EXPECT_EQ(test::count_log_lines("app.log", "[Profile] Failed to remove legacy workspace profile: "), 1);

    // Without any file nothing fails and nothing is logged.
    EXPECT_NO_THROW(delete_profile_file("Nothing", program.path()));
    // Exactly two lines are added: one for the removal and one for the failure. Deleting "Nothing"
    // adds none.
    EXPECT_EQ(test::count_log_lines("app.log", "[Profile]"), logged_before + 2);
}

}  // namespace
}  // namespace qvo
