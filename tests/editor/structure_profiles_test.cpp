/*
 * Tests structure profiles: JSON files in the structure folder under the app data directory, each
 * with an optional JPEG thumbnail. The fixture deletes the whole profiles folder before each test.
 * Profiles reach the folder in two ways: through `save_structure_profile`, or as hand-written
 * files for malformed and old-version cases. They are then matched against two fixed layouts on a
 * 1920 x 1080 frame. The tests pin down the saved format, the score and its tie rule, which
 * versions are read, error logging, applying parameters, use counting, thumbnail sizing and which
 * saves are refused.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "core/config.h"
#include "core/paths.h"
#include "editor/model/grouping_edits.h"
#include "editor/model/structure_profiles.h"
#include "support/temp_dir.h"

namespace qvo {
namespace {

namespace fs = std::filesystem;

// Every line has id 0 and the same text, so only the boxes shape the layout features.
OcrItem line(int x1, int y1, int x2, int y2) { return make_ocr_item(0, "text", 0.9, {x1, y1, x2, y2}); }

// A dialogue-box layout on a 1920 x 1080 frame.
const std::vector<OcrItem>& dialogue_items() {
    // Three stacked lines near the bottom, like a dialogue box, plus one small line at the top
    // right.
    static const std::vector<OcrItem> items = {line(200, 800, 900, 840), line(200, 850, 1200, 890),
                                               line(200, 900, 1000, 940), line(1600, 50, 1800, 90)};
    return items;
}

// The colour is in BGR order, so the default is pure red; the thumbnail tests read the channels
// back by index.
cv::Mat solid_frame(int width, int height, cv::Scalar bgr = {0, 0, 255}) { return cv::Mat(height, width, CV_8UC3, bgr); }

// One item centred at (100, 100) of a 1920 x 1080 frame: grid cell 0, strips 0 and 0.
const std::vector<OcrItem>& corner_item() {
    // A 20 x 20 box from 90 to 110 on both axes.
    static const std::vector<OcrItem> items = {line(90, 90, 110, 110)};
    return items;
}

// Features whose similarity to `corner_item` is exactly 0.5: each vector spreads its weight
// evenly over the corner cell or strip and three others, so every cosine is 0.25 / 0.5.
Json half_similar_features() {
    // 100 grid cells and 10 strips. The spread vector has norm sqrt(4 x 0.0625) = 0.5, which is
    // the 0.5 in the cosine.
    std::vector<double> grid(100, 0.0), strips(10, 0.0);
    // The chained assignment fills the same four leading entries in both vectors.
    for (int i : {0, 1, 2, 3}) grid[i] = strips[i] = 0.25;
    return {{"grid_feature", grid}, {"centroid_histogram_x", strips}, {"centroid_histogram_y", strips}};
}

// Builds a profile file directly, in version 1 unless told otherwise. Passing null for `version`
// or `uses` leaves that key out, which is how the tests make an absent version or count. The
// constraints have no `locked_groups` key.
Json profile_json(const Json& features, const std::string& title, const Json& uses = 1, const Json& version = 1) {
    Json p = Json::object();
    if (!version.is_null()) p["profile_version"] = version;
    p["game_title"] = title;
    if (!uses.is_null()) p["recent_use_count"] = uses;
    p["layout_features"] = features;
    p["parameters"] = {{"group_max_x_diff", 120}, {"same_line_max_x_gap", 44.5}};
    p["constraints"] = Json::parse(R"({"user_merges": [["aaaa0001", "aaaa0002"]], "user_separates": []})");
    return p;
}

// Returns paths relative to the folder, subfolders included, sorted so that comparisons do not
// depend on directory order. A missing folder gives an empty list.
std::vector<std::string> listing(const fs::path& folder) {
    std::vector<std::string> names;
    if (!fs::exists(folder)) return names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.push_back(entry.path().lexically_relative(folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

class StructureProfiles : public testing::Test {
protected:
    // Removing `profiles` also removes the structure folder, because saved thumbnails live at
    // `profiles/structure/<name>.jpg` under the app data directory.
    void SetUp() override { fs::remove_all(get_app_data_dir() / "profiles"); }

    fs::path folder() const { return structure_profiles_dir(); }

    // The folder is created first because SetUp deleted it. Raw bytes allow files that are not
    // valid JSON.
    void write_bytes(const std::string& file, const std::string& bytes) const {
        fs::create_directories(folder());
        test::write_file(folder() / file, bytes);
    }
    void write(const std::string& file, const Json& content) const { write_bytes(file, content.dump(2)); }

    // Saves with `group_max_x_diff` set to 111 and the other grouping keys left at their defaults.
    // The constraints are fixed: one merge group, one separate group of two parts and one locked
    // group.
    StructureSaveResult save(const std::string& name, const cv::Mat& frame, const std::vector<OcrItem>& items,
                             const std::string& title = "") const {
        Config config;
        config.set("group_max_x_diff", 111);
        return save_structure_profile({name, frame, items, title, grouping_parameters(config),
                                       {{{"s1", "s2"}}, {SeparateGroup{{{"s3", "s4"}, {"s6"}}}}, {{"s5"}}}});
    }

    static std::optional<StructureMatch> match_dialogue(const std::string& title = "") {
        return find_best_structure_profile(dialogue_items(), 1920, 1080, title);
    }
    static std::optional<StructureMatch> match_corner(const std::string& title) {
        return find_best_structure_profile(corner_item(), 1920, 1080, title);
    }

    Json read_saved(const std::string& name) const { return Json::parse(test::read_file(folder() / (name + ".json"))); }
};

// The name and the title are trimmed, including the title's trailing newline. A new save is
// written as version 2 with a use count of 1.
TEST_F(StructureProfiles, SavedFileHoldsTheSetUpInItsFixedFormat) {
    const auto result = save("  대화창  ", solid_frame(1920, 1080), dialogue_items(), "  던전 RPG - Steam \n");
    ASSERT_EQ(result.status, StructureSaveResult::Status::saved) << result.error;
    EXPECT_EQ(result.name, "대화창");

    const std::string text = test::read_file(folder() / "대화창.json");
    // Checked on the raw text, because parsing loses indentation and escaping. Korean must be
    // stored unescaped.
    EXPECT_NE(text.find("\n  \"game_title\": \"던전 RPG - Steam\""), std::string::npos) << "two-space indent, Korean as is";
    const Json saved = Json::parse(text);
    std::vector<std::string> members;
    // Keys are collected in iteration order and compared with the file's fixed member order.
    for (const auto& [key, value] : saved.items()) members.push_back(key);
    EXPECT_EQ(members, (std::vector<std::string>{"profile_version", "game_title", "recent_use_count", "layout_features",
                                                 "parameters", "constraints", "thumbnail_path"}));
    EXPECT_EQ(saved["profile_version"], 2);
    EXPECT_EQ(saved["recent_use_count"], 1);
    EXPECT_EQ(saved["layout_features"]["grid_feature"].size(), 100u);
    // 111 comes from the configuration; the other six values are what `grouping_parameters`
    // supplies for keys the configuration lacks.
    EXPECT_EQ(saved["parameters"], Json({{"group_max_x_diff", 111}, {"group_max_y_gap", 58}, {"group_y_gap_ratio", 1.8},
                                         {"center_diff_tolerance", 25}, {"min_words_for_paragraph", 2},
                                         {"long_text_relax_x_diff", 190}, {"same_line_max_x_gap", 30}}))
        << "the configuration's value, the fallbacks for missing keys";
    EXPECT_EQ(saved["constraints"], Json::parse(R"({"user_merges": [["s1", "s2"]], "user_separates": [[["s3", "s4"], ["s6"]]],
                                                    "locked_groups": [["s5"]]})"))
        << "a separate group as its parts, the lines of each kept block";
    // The thumbnail path is stored relative to the app data directory and is joined with it to
    // find the file.
    EXPECT_EQ(saved["thumbnail_path"], (fs::path("profiles") / "structure" / "대화창.jpg").string());
    EXPECT_TRUE(fs::exists(get_app_data_dir() / saved["thumbnail_path"].get<std::string>()));
}

// 100.05 is full similarity (100) plus the 0.05 bonus for the count of 1 that a fresh save gets.
// The question prints the score as 100, without the fraction.
TEST_F(StructureProfiles, TheSameFrameScoresFullMarksPlusTheUseBonusAndTheQuestionCutsIt) {
    ASSERT_EQ(save("dialogue", solid_frame(1920, 1080), dialogue_items()).status, StructureSaveResult::Status::saved);

    const auto match = match_dialogue();
    ASSERT_TRUE(match);
    EXPECT_EQ(match->name, "dialogue");
    EXPECT_NEAR(match->score, 100.05, 1e-9);
    EXPECT_TRUE(match->worth_offering());
    EXPECT_EQ(structure_match_question(*match),
              "유사한 화면 구조를 가진 프로필 'dialogue'이(가) 발견되었습니다.\n매칭 점수: 100점\n\n"
              "이 프로필의 옵션과 병합 규칙을 자동으로 적용하시겠습니까?");
}

TEST_F(StructureProfiles, ScoreAddsTitleContainmentAndACappedUseBonus) {
    struct Case {
        const char* game_title;
        const char* target_title;
        Json uses;
        double score;
    } cases[] = {
        {"Dragon Saga", "dragon saga II - Steam", 0, 80.0},  // one contains the other, any case
        {"DRAGON SAGA II - STEAM", "dragon saga", 0, 80.0},
        {"Dragon Saga", "Star Fleet", 0, 50.0},
        {"", "Dragon Saga", 0, 50.0},  // an empty title contains nothing
        {"Dragon Saga", "", 0, 50.0},
        {"", "", 1, 50.05},
        {"", "", 100, 55.0},
        {"", "", 200, 55.0},  // the bonus stops at 5
        {"", "", nullptr, 50.0},  // no count at all
    };
    for (const auto& c : cases) {
        // The folder is emptied for each case so that exactly one profile competes.
        fs::remove_all(folder());
        write("p.json", profile_json(half_similar_features(), c.game_title, c.uses));
        const auto match = match_corner(c.target_title);
        ASSERT_TRUE(match) << c.game_title;
        EXPECT_NEAR(match->score, c.score, 1e-9) << c.game_title << " / " << c.target_title << " / " << c.uses;
        EXPECT_EQ(match->worth_offering(), c.score >= 70.0) << c.game_title << " / " << c.target_title;
    }
}

TEST_F(StructureProfiles, OnEqualScoresTheFirstFileByNameWins) {
    // Written in reverse order, so the directory's own order does not decide.
    write("c.json", profile_json(half_similar_features(), "", 1));
    // b and a tie at 50.1 (50 + 2 x 0.05), ahead of c at 50.05. The tie goes to a, the file that
    // comes first by name.
    write("b.json", profile_json(half_similar_features(), "", 2));
    write("a.json", profile_json(half_similar_features(), "", 2));
    const auto match = match_corner("");
    ASSERT_TRUE(match);
    EXPECT_EQ(match->name, "a");
    EXPECT_EQ(match->path, folder() / "a.json");
}

TEST_F(StructureProfiles, OnlyVersionsOneAndTwoAreOffered) {
    const Json features = half_similar_features();
    write("v3.json", profile_json(features, "Game", 100, 3));
    write("v0.json", profile_json(features, "Game", 100, 0));
    write("v-text.json", profile_json(features, "Game", 100, "1"));
    write("v-none.json", profile_json(features, "Game", 100, nullptr));
    // A file of another version with an unrelated shape is passed over without a log entry, so the
    // version is checked before anything else is read.
    write("v3-other-layout.json", Json{{"profile_version", 3}, {"fingerprint", "new"}});
    EXPECT_FALSE(match_corner("Game"));
    EXPECT_EQ(test::count_log_lines("app.log", "v3-other-layout.json"), 0) << "another version is no error";

    write("v1.json", profile_json(features, "Game", 0, 1.0));
    auto match = match_corner("Game");
    ASSERT_TRUE(match);
    EXPECT_EQ(match->name, "v1");
    // v2 wins because 10 uses add 0.5, giving 50.5 against v1's 50.
    write("v2.json", profile_json(features, "Game", 10, 2));
    match = match_corner("Game");
    ASSERT_TRUE(match);
    EXPECT_EQ(match->name, "v2");
}

// Version 1 kept every line of a separate group from every other; version 2 keeps its parts
// apart. Each file keeps the meaning it was written with, also when its use is counted.
TEST_F(StructureProfiles, SeparateGroupsKeepTheMeaningOfTheirVersion) {
    Json old_profile = profile_json(half_similar_features(), "", 1, 1);
    // In version 1, a flat list of lines means every line is kept apart from every other, so it
    // reads as one part per line.
    old_profile["constraints"]["user_separates"] = Json::parse(R"([["a1", "a2", "b1"]])");
    write("old.json", old_profile);
    auto match = match_corner("");
    ASSERT_TRUE(match);
    EXPECT_EQ(match->profile.constraints.user_separates, (SeparateGroups{SeparateGroup::of_lines({"a1", "a2", "b1"})}));

    // Counting a use rewrites the file as version 2. The old group becomes one part per line, so
    // rereading yields the same separate group.
    record_structure_profile_use(*match);
    const Json rewritten = read_saved("old");
    EXPECT_EQ(rewritten["profile_version"], 2);
    EXPECT_EQ(rewritten["constraints"]["user_separates"], Json::parse(R"([[["a1"], ["a2"], ["b1"]]])"));
    match = match_corner("");
    ASSERT_TRUE(match);
    EXPECT_EQ(match->profile.constraints.user_separates, (SeparateGroups{SeparateGroup::of_lines({"a1", "a2", "b1"})}));

    Json new_profile = profile_json(half_similar_features(), "", 1, 2);
    new_profile["constraints"]["user_separates"] = Json::parse(R"([[["a1", "a2"], ["b1"]]])");
    write("old.json", new_profile);
    match = match_corner("");
    ASSERT_TRUE(match);
    EXPECT_EQ(match->profile.constraints.user_separates, (SeparateGroups{SeparateGroup{{{"a1", "a2"}, {"b1"}}}}));
}

// Each broken file is skipped and logged exactly once under its own name. Files not ending in
// `.json` are ignored silently. `z-good` sorts after all the broken files, so it shows that
// reading continues past them.
TEST_F(StructureProfiles, UnreadableProfilesAreLoggedAndSkipped) {
    const Json good = profile_json(half_similar_features(), "");
    Json no_features = good, bad_title = good, bad_count = good, bad_features = good, bad_groups = good,
         bad_parts = good;
    no_features.erase("layout_features");
    bad_title["game_title"] = 5;
    bad_count["recent_use_count"] = "many";
    bad_features["layout_features"] = "grid";
    // A merge group given as a single string instead of a list of lines.
    bad_groups["constraints"]["user_merges"] = Json::array({"aaaa0001"});
    bad_parts["profile_version"] = 2;
    // Version 2 expects a list of parts, each a list of lines; plain lines here make the file
    // unreadable.
    bad_parts["constraints"]["user_separates"] = Json::parse(R"([["a1", "b1"]])");  // lines where parts belong
    const std::vector<std::pair<std::string, std::string>> broken = {
        {"not-json.json", "{ profile_version: 1"},
        {"a-list.json", "[1, 2]"},
        {"no-features.json", no_features.dump()},
        {"bad-title.json", bad_title.dump()},
        {"bad-count.json", bad_count.dump()},
        {"bad-features.json", bad_features.dump()},
        {"bad-groups.json", bad_groups.dump()},
        {"bad-parts.json", bad_parts.dump()},
    };
    for (const auto& [file, bytes] : broken) write_bytes(file, bytes);
    write("z-good.json", good);
    write_bytes("notes.txt", "not a profile");

    const auto match = match_corner("");
    ASSERT_TRUE(match);
    EXPECT_EQ(match->name, "z-good");
    for (const auto& [file, bytes] : broken)
        EXPECT_EQ(test::count_log_lines("app.log", "Error reading structure profile " + file + ": "), 1) << file;
    EXPECT_EQ(test::count_log_lines("app.log", "notes.txt"), 0);
}

// With no folder, no items or a zero width there is no match. Once a file exists, the dialogue
// layout matches, so the earlier empty results came from the inputs, not from a missing file.
TEST_F(StructureProfiles, NothingIsMatchedWithoutItemsFrameOrFolder) {
    EXPECT_FALSE(match_dialogue()) << "no folder";
    write("p.json", profile_json(half_similar_features(), ""));
    EXPECT_FALSE(find_best_structure_profile({}, 1920, 1080, ""));
    EXPECT_FALSE(find_best_structure_profile(dialogue_items(), 0, 1080, ""));
    EXPECT_TRUE(match_dialogue());
}

// `model_path` is not a grouping parameter and is dropped. Of the constraints, the merge list is
// kept, and the missing lock list becomes empty.
TEST_F(StructureProfiles, ApplyingTakesTheGroupingParametersAndAllThreeLists) {
    Json p = profile_json(half_similar_features(), "");
    p["parameters"]["model_path"] = "/somewhere/else.gguf";
    write("p.json", p);
    const auto match = match_corner("");
    ASSERT_TRUE(match);

    const auto setup = structure_setup_to_apply(*match);
    ASSERT_TRUE(setup);
    EXPECT_EQ(setup->parameters, Json({{"group_max_x_diff", 120}, {"same_line_max_x_gap", 44.5}}))
        << "only grouping parameters reach the configuration";
    EXPECT_EQ(setup->constraints.user_merges, (MergeGroups{{"aaaa0001", "aaaa0002"}}));
    EXPECT_TRUE(setup->constraints.user_separates.empty());
    EXPECT_TRUE(setup->constraints.locked_groups.empty()) << "an absent list becomes empty";
}

// A string, a bool, null and an array each stop the whole setup. Matching still offers the
// profile, and each case logs the parameter once, four in all.
TEST_F(StructureProfiles, AWronglyTypedParameterKeepsTheWholeProfileFromBeingApplied) {
    const Json bad_values[] = {"120", true, nullptr, Json::array({120})};
    for (const auto& bad : bad_values) {
        fs::remove_all(folder());
        Json p = profile_json(half_similar_features(), "");
        p["parameters"]["group_max_y_gap"] = bad;
        write("p.json", p);
        const auto match = match_corner("");
        ASSERT_TRUE(match) << "still offered: only applying checks the values";
        EXPECT_FALSE(structure_setup_to_apply(*match)) << bad;
    }
    EXPECT_EQ(test::count_log_lines("app.log", "parameter 'group_max_y_gap' must be a number"), 4);

    // Parameters stored as an array instead of an object are refused as well.
    Json not_a_record = profile_json(half_similar_features(), "");
    not_a_record["parameters"] = Json::array({90, 58});
    write("p.json", not_a_record);
    EXPECT_FALSE(structure_setup_to_apply(*match_corner("")));
}

TEST_F(StructureProfiles, UsingAProfileRaisesItsCountInTheFile) {
    // Passing null for the count leaves `recent_use_count` out of the file.
    write("p.json", profile_json(half_similar_features(), "던전", nullptr));
    auto match = match_corner("");
    ASSERT_TRUE(match);
    record_structure_profile_use(*match);
    const Json saved = read_saved("p");
    EXPECT_EQ(saved["recent_use_count"], 1) << "a missing count counts as 0";
    EXPECT_EQ(saved["game_title"], "던전");
    EXPECT_EQ(saved["constraints"]["user_merges"], Json::parse(R"([["aaaa0001", "aaaa0002"]])"));

    // The folder is removed after matching, so the rewrite has nowhere to go. The failure must not
    // escape.
    fs::remove_all(folder());
    EXPECT_NO_THROW(record_structure_profile_use(*match)) << "a failed rewrite is ignored";
}

// The second save replaces both files; no other file remains. Index 0 of a BGR pixel is blue, the
// colour of the second frame.
TEST_F(StructureProfiles, SavingUnderAnExistingNameReplacesProfileAndThumbnail) {
    ASSERT_EQ(save("menu", solid_frame(800, 600, {0, 0, 255}), dialogue_items(), "First").status,
              StructureSaveResult::Status::saved);
    ASSERT_EQ(save("menu", solid_frame(300, 200, {255, 0, 0}), corner_item(), "Second").status,
              StructureSaveResult::Status::saved);

    EXPECT_EQ(listing(folder()), (std::vector<std::string>{"menu.jpg", "menu.json"}));
    EXPECT_EQ(read_saved("menu")["game_title"], "Second");
    const cv::Mat thumbnail = cv::imread((folder() / "menu.jpg").string());
    EXPECT_EQ(thumbnail.size(), cv::Size(300, 200));
    EXPECT_GT(thumbnail.at<cv::Vec3b>(100, 150)[0], 200) << "the blue frame of the second save";
}

// The scale is min(512 / width, 512 / height, 1), rounded to whole pixels. For example, 600 x 2000
// scales by 0.256 to 153.6 x 512, which becomes 154 x 512, and 1000 x 333 scales by 0.512 to 512 x
// 170. A 300 x 200 frame stays as it is.
TEST_F(StructureProfiles, ThumbnailFitsInto512SquareAndIsNeverEnlarged) {
    struct Case {
        cv::Size frame, thumbnail;
    } cases[] = {
        {{1920, 1080}, {512, 288}},
        {{600, 2000}, {154, 512}},
        {{1000, 333}, {512, 170}},
        {{512, 512}, {512, 512}},
        {{300, 200}, {300, 200}},
    };
    // Every case saves under the same name, so each save replaces the previous thumbnail.
    for (const auto& c : cases) {
        ASSERT_EQ(save("shot", solid_frame(c.frame.width, c.frame.height), corner_item()).status,
                  StructureSaveResult::Status::saved);
        const cv::Mat thumbnail = cv::imread((folder() / "shot.jpg").string());
        EXPECT_EQ(thumbnail.size(), c.thumbnail) << c.frame;
        // Checked with margins rather than exact values, because JPEG compression shifts colours
        // slightly.
        const cv::Vec3b centre = thumbnail.at<cv::Vec3b>(thumbnail.rows / 2, thumbnail.cols / 2);
        EXPECT_GT(centre[2], 200) << "red stays red: " << c.frame;
        EXPECT_LT(centre[0], 60) << c.frame;
    }
}

TEST_F(StructureProfiles, AThumbnailThatCannotBeWrittenIsLoggedAndTheProfileStillSaved) {
    // A non-empty directory named `blocked.jpg` makes the thumbnail write fail.
    fs::create_directories(folder() / "blocked.jpg" / "inside");
    const auto result = save("blocked", solid_frame(640, 480), dialogue_items());
    EXPECT_EQ(result.status, StructureSaveResult::Status::saved) << result.error;
    EXPECT_EQ(read_saved("blocked")["recent_use_count"], 1);
    EXPECT_EQ(test::count_log_lines("app.log", "Failed to save structure profile thumbnail: "), 1);
}

// The profile file is what names the thumbnail: without it, a new thumbnail is an orphan, and
// the thumbnail of the profile already saved under that name must stay its own.
TEST_F(StructureProfiles, AProfileThatCannotBeWrittenLeavesNoThumbnailOfItsOwnBehind) {
    // Non-empty directories at the two JSON paths make both profile writes fail. `kept.jpg`
    // already exists and must keep its bytes, while `fresh.jpg` must not be left behind.
    fs::create_directories(folder() / "fresh.json" / "inside");
    write_bytes("kept.jpg", "the earlier thumbnail");
    fs::create_directories(folder() / "kept.json" / "inside");
    for (const std::string name : {"fresh", "kept"}) {
        SCOPED_TRACE(name);
        const auto result = save(name, solid_frame(640, 480), dialogue_items());
        EXPECT_EQ(result.status, StructureSaveResult::Status::failed);
        EXPECT_FALSE(result.error.empty());
    }
    EXPECT_EQ(listing(folder()), (std::vector<std::string>{"fresh.json", "fresh.json/inside", "kept.jpg", "kept.json",
                                                           "kept.json/inside"}));
    EXPECT_EQ(test::read_file(folder() / "kept.jpg"), "the earlier thumbnail");
}

// 250 characters plus the extension is refused with a specific message. The thumbnail failure
// count stays the same, so no write was attempted.
TEST_F(StructureProfiles, ANameTooLongForTheFolderIsRefusedAsSuchBeforeWriting) {
    const std::string name(250, 'n');
    const int thumbnail_failures = test::count_log_lines("app.log", "Failed to save structure profile thumbnail");
    const auto result = save(name, solid_frame(640, 480), dialogue_items());
    EXPECT_EQ(result.status, StructureSaveResult::Status::failed);
    EXPECT_NE(result.error.find("profile name is too long"), std::string::npos) << result.error;
    EXPECT_EQ(listing(folder()), std::vector<std::string>{}) << "nothing written";
    EXPECT_EQ(test::count_log_lines("app.log", "Failed to save structure profile thumbnail"), thumbnail_failures)
        << "not even tried";
}

// Names containing a path separator, `..` or an absolute path fail with an error. A name that is
// only whitespace gives `no_name`. An empty frame or no items give `nothing_to_save`. Only
// `failed` carries an error text.
TEST_F(StructureProfiles, RefusedSavesWriteNothing) {
    using Status = StructureSaveResult::Status;
    const cv::Mat frame = solid_frame(640, 480);
    const cv::Mat no_frame;
    const std::vector<OcrItem> no_items;
    struct Case {
        std::string name;
        const cv::Mat& frame;
        const std::vector<OcrItem>& items;
        Status status;
    } cases[] = {
        {"a/b", frame, dialogue_items(), Status::failed},
        {"..", frame, dialogue_items(), Status::failed},
        {"../escape", frame, dialogue_items(), Status::failed},
        {"..\\escape", frame, dialogue_items(), Status::failed},
        {"/tmp/escape", frame, dialogue_items(), Status::failed},
        {" \t ", frame, dialogue_items(), Status::no_name},
        {"fine", no_frame, dialogue_items(), Status::nothing_to_save},
        {"fine", frame, no_items, Status::nothing_to_save},
    };
    const fs::path data = get_app_data_dir();
    const auto before = listing(data);
    for (const auto& c : cases) {
        const auto result = save(c.name, c.frame, c.items);
        EXPECT_EQ(result.status, c.status) << c.name;
        EXPECT_EQ(result.status == Status::failed, !result.error.empty()) << c.name;
    }
    auto after = listing(data);
    // The logs folder is left out because logging may add files there during these saves.
    std::erase_if(after, [](const std::string& p) { return p.starts_with("logs"); });
    std::vector<std::string> expected = before;
    std::erase_if(expected, [](const std::string& p) { return p.starts_with("logs"); });
    EXPECT_EQ(after, expected) << "no file anywhere in the data folder";
    // The absolute name must not have produced a file outside the data folder.
    EXPECT_FALSE(fs::exists("/tmp/escape.json"));
}

// The saved message quotes the name; the error message appends the error text after a colon.
TEST(StructureProfileTexts, SaveMessagesCarryNameAndError) {
    EXPECT_EQ(structure_saved_message("메뉴"), "구조 프로필 '메뉴'이(가) 성공적으로 저장되었습니다.");
    EXPECT_EQ(structure_save_error_message("disk full"), "프로필 저장 중 오류가 발생했습니다: disk full");
}

}  // namespace
}  // namespace qvo
