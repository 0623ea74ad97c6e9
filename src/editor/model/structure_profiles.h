#pragma once
// Structure profiles: a grouping set-up the user tuned for one kind of screen (its layout
// fingerprint, the seven grouping parameters and the three constraint lists), saved with a
// thumbnail and offered again when a later preview capture has a similar layout.
//
// The files live in the folder `structure` inside the settings-profile folder. Settings
// profiles list only the .json files directly in that folder, so neither kind shows up among
// the other. The name of a profile is a file name typed by the user; it passes the
// settings-profile name rules, so every accepted name stays inside the folder.
//
// GUI thread only; nothing is cached between calls. The dialogs and the writing into the
// configuration and the constraint lists belong to the caller; the texts they show are here
// because they are fixed Korean texts in every interface language.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/config.h"
#include "editor/model/separate_groups.h"
#include "ocr/layout_features.h"
#include "records/records.h"

namespace qvo {

// The version written. Version 1 stored each separate group as a flat list of lines, none of
// which could share a block; version 2 stores its parts (a list of lists). Both are read,
// each with its own meaning; other versions are passed over.
inline constexpr int STRUCTURE_PROFILE_VERSION = 2;
inline constexpr int STRUCTURE_PROFILE_OLDEST_VERSION = 1;
// The lowest score at which a match is offered to the user.
inline constexpr double STRUCTURE_MATCH_THRESHOLD = 70.0;

struct StructureConstraints {
    MergeGroups user_merges;
    SeparateGroups user_separates;
    MergeGroups locked_groups;
};

// One profile file; members in file order.
struct StructureProfile {
    int profile_version = STRUCTURE_PROFILE_VERSION;  // as read; files are written in the current version
    std::string game_title;
    long long recent_use_count = 1;
    LayoutFeatures layout_features;
    // Kept as read: its values are checked only when the profile is applied.
    Json parameters = Json::object();
    StructureConstraints constraints;
    std::string thumbnail_path;  // relative to the data folder, native separators
};

// The exact file text in the current version: two-space indent, non-ASCII as is.
std::string serialize_structure_profile(const StructureProfile& profile);
// Throws with a readable text when `content` is no profile: not an object, a member of the
// wrong type, or no `layout_features`. The version is not judged here, only read: it decides
// how the separate groups are read.
StructureProfile parse_structure_profile(const Json& content);

// `profiles`/structure in the data folder (not created).
std::filesystem::path structure_profiles_dir();

// --- Saving ---------------------------------------------------------------------------------

// Whether the preview holds anything worth saving.
bool has_structure_to_save(const Frame& frame, const std::vector<OcrItem>& items);

struct StructureSaveRequest {
    std::string name;                 // as typed
    const Frame& frame;               // BGR preview frame
    const std::vector<OcrItem>& items;
    std::string game_title;           // the control center's target field
    Json parameters;                  // grouping_parameters(config)
    StructureConstraints constraints;
};

struct StructureSaveResult {
    enum class Status { saved, nothing_to_save, no_name, failed };
    Status status = Status::failed;
    std::string name;   // trimmed, when saved
    std::string error;  // when failed: the text for the error box
};

// Writes the thumbnail and the profile file, replacing a profile of the same name. An empty
// (trimmed) name is `no_name`: the user gave none, nothing to tell. A name that could leave
// the folder, is no valid file name or is too long fails without writing, and says which.
// A thumbnail that cannot be written is logged and the profile is saved all the same; a
// profile that cannot be written leaves no new thumbnail behind.
StructureSaveResult save_structure_profile(const StructureSaveRequest& request);

// --- Matching -------------------------------------------------------------------------------

struct StructureMatch {
    std::string name;  // the file name without ".json"
    std::filesystem::path path;
    double score = 0.0;
    StructureProfile profile;

    bool worth_offering() const { return score >= STRUCTURE_MATCH_THRESHOLD; }
};

// 100 x layout similarity, + 30 when both titles are non-empty and one contains the other
// (ignoring case), + the use bonus (0.05 per use, at most 5).
double structure_profile_score(const LayoutFeatures& current, std::string_view target_title,
                               const StructureProfile& profile);

// The best-scoring profile of a readable version for a capture, or nothing (no items, no frame, no folder,
// no readable profile). On equal scores the first file by name wins. Unreadable profiles are
// logged and skipped. The threshold is the caller's: see `worth_offering`.
std::optional<StructureMatch> find_best_structure_profile(const std::vector<OcrItem>& items, int frame_width,
                                                          int frame_height, std::string_view target_title);

// --- Applying -------------------------------------------------------------------------------

struct StructureSetup {
    Json parameters = Json::object();  // the grouping parameters the profile holds, for Config::set
    StructureConstraints constraints;  // replace all three lists
};

// What applying the profile writes, or nothing (logged) when a grouping parameter in it is not
// a number: a profile is applied whole or not at all. Members other than the seven grouping
// parameters are not taken over.
std::optional<StructureSetup> structure_setup_to_apply(const StructureMatch& match);

// Raises the use count by one and rewrites the file. A failure to write is logged and
// otherwise ignored: the count is a hint for ranking, not worth bothering the user.
void record_structure_profile_use(StructureMatch& match);

// --- Texts of the dialogs (Korean in every interface language) -------------------------------

inline constexpr std::string_view STRUCTURE_MESSAGE_TITLE = "QVO";
inline constexpr std::string_view STRUCTURE_NOTHING_TO_SAVE =
    "저장할 OCR 분석 결과가 없습니다. 먼저 화면을 캡처해 주세요.";
inline constexpr std::string_view STRUCTURE_NAME_TITLE = "구조 프로필 저장";
inline constexpr std::string_view STRUCTURE_NAME_PROMPT = "새로운 구조 프로필 이름을 입력하세요:";
inline constexpr std::string_view STRUCTURE_MATCH_TITLE = "구조 프로필 매칭";

std::string structure_saved_message(const std::string& name);
std::string structure_save_error_message(const std::string& error);
// The yes/no question for a match, with the score cut to a whole number.
std::string structure_match_question(const StructureMatch& match);

}  // namespace qvo
