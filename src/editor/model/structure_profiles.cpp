/*
 * Stores structure profiles as JSON files in one folder, and reads, scores and applies them.
 * Saving builds a StructureProfile from the request and writes a JPEG thumbnail to a temporary
 * file. It then writes the profile atomically, and only after that moves the thumbnail into place.
 * Matching reads the folder's .json files in name order, skips versions outside the readable
 * range, parses each with parse_structure_profile and keeps the highest score. Applying copies the
 * profile's grouping parameters and constraints; recording a use raises the count and rewrites the
 * same file. Reading errors are runtime_error texts that name the member at fault.
 */
#include "editor/model/structure_profiles.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "core/atomic_file.h"
#include "core/config_file.h"
#include "core/json_file.h"
#include "core/paths.h"
#include "core/profiles.h"
#include "core/unicode_text.h"
#include "editor/model/grouping_edits.h"
#include "log/log_utils.h"

namespace qvo {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kProfileExtension = ".json";
constexpr std::string_view kThumbnailExtension = ".jpg";
constexpr int kThumbnailMaxSide = 512;
constexpr int kThumbnailQuality = 80;
// Added once when titles_related holds between the capture's target title and the profile's game
// title.
constexpr double kTitleBonus = 30.0;
// The use bonus grows by 0.05 per recorded use and stops at kUseBonusMax, so it reaches 5 at 100
// uses; for example, 40 uses give 2.0.
constexpr double kUseBonusPerUse = 0.05;
constexpr double kUseBonusMax = 5.0;

// --- Reading a profile ----------------------------------------------------------------------

[[noreturn]] void wrong_type(const std::string& member, const char* expected, const Json& value) {
    // Produces texts such as "'constraints' must be an object, not array", using the JSON type
    // name of the value found.
    throw std::runtime_error("'" + member + "' must be " + expected + ", not " + value.type_name());
}

// A whole number that fits the count; a fractional count is cut, an absurd one held at a bound.
long long to_count(const Json& value) {
    // Called only after an is_number check. The double is clamped to ±1e15 and then cast, which
    // truncates toward zero: 3.7 gives 3, -2.5 gives -2 and 1e20 gives 1e15.
    constexpr double bound = 1e15;
    return static_cast<long long>(std::clamp(value.get<double>(), -bound, bound));
}

int to_version(const Json& value) {
    // A missing, non-numeric, fractional or huge version becomes 0, which readable_version
    // rejects; 2.0 gives 2, while 2.5 gives 0.
    if (!value.is_number()) return 0;
    const double v = value.get<double>();
    return (v == std::floor(v) && std::abs(v) < 1e9) ? static_cast<int>(v) : 0;
}

std::vector<std::string> read_signatures(const Json& list, const std::string& member) {
    // Accepts only an array whose elements are all strings; the first element of another type
    // throws, naming the member.
    if (!list.is_array()) wrong_type(member, "a list of lists", list);
    std::vector<std::string> out;
    for (const auto& signature : list) {
        if (!signature.is_string()) wrong_type(member, "made of texts", signature);
        out.push_back(signature.get<std::string>());
    }
    return out;
}

// The member as a list of what `read_one` makes of each element; absent is empty.
template <class Read>
auto read_list(const Json& constraints, const char* key, Read read_one) {
    // The element type is whatever read_one returns; decltype only inspects the call and never
    // runs it.
    std::vector<decltype(read_one(Json(), std::string()))> out;
    const auto it = constraints.find(key);
    if (it == constraints.end()) return out;
    // Error texts name the full path, for example "constraints.user_merges".
    const std::string member = std::string("constraints.") + key;
    if (!it->is_array()) wrong_type(member, "a list of lists", *it);
    for (const auto& element : *it) out.push_back(read_one(element, member));
    return out;
}

SeparateGroups read_separates(const Json& constraints, int version) {
    // Version 0 lands here too, because a file with no usable version is read as the flat form.
    // For example, ["a","b"] becomes the parts [["a"],["b"]], so no two of those lines may share a
    // block.
    if (version < 2) {
        return read_list(constraints, "user_separates", [](const Json& group, const std::string& member) {
            return SeparateGroup::of_lines(read_signatures(group, member));
        });
    }
    // Version 2 keeps the parts as written: [["a","b"],["c"]] lets a and b share a block but not
    // share one with c.
    return read_list(constraints, "user_separates", [](const Json& group, const std::string& member) {
        if (!group.is_array()) wrong_type(member, "a list of parts", group);
        SeparateGroup out;
        for (const auto& part : group) out.parts.push_back(read_signatures(part, member));
        return out;
    });
}

StructureConstraints read_constraints(const Json& content, int version) {
    const auto it = content.find("constraints");
    // With no "constraints" member, all three lists are empty.
    if (it == content.end()) return {};
    if (!it->is_object()) wrong_type("constraints", "an object", *it);
    // The brace order must match StructureConstraints' members: merges, separates, locked groups.
    return {read_list(*it, "user_merges", read_signatures), read_separates(*it, version),
            read_list(*it, "locked_groups", read_signatures)};
}

bool readable_version(int version) {
    return version >= STRUCTURE_PROFILE_OLDEST_VERSION && version <= STRUCTURE_PROFILE_VERSION;
}

std::string read_text_member(const Json& content, const char* key) {
    const auto it = content.find(key);
    if (it == content.end()) return {};
    if (!it->is_string()) wrong_type(key, "a text", *it);
    return it->get<std::string>();
}

Json constraints_json(const StructureConstraints& c) {
    Json separates = Json::array();
    // Separate groups are always written as lists of parts, which is the version 2 form, matching
    // the version serialize_structure_profile stamps.
    for (const auto& group : c.user_separates) separates.push_back(group.parts);
    return Json{{"user_merges", c.user_merges}, {"user_separates", separates}, {"locked_groups", c.locked_groups}};
}

// --- Saving ---------------------------------------------------------------------------------

// Shrunk proportionally so that the longer side is the thumbnail's; a frame that already
// fits is kept as it is.
cv::Mat thumbnail_image(const Frame& frame) {
    // Returns the frame unchanged when neither side exceeds 512.
    if (frame.cols <= kThumbnailMaxSide && frame.rows <= kThumbnailMaxSide) return frame;
    const auto shorter = [](int side, int longer) {
        // The shorter side is scaled by the same factor, and at least 1 pixel is kept. For
        // example, 1920x1080 becomes 512x288, and 5000x3 gives 0.3, held at 1.
        return std::max(1, static_cast<int>(std::lround(double(side) * kThumbnailMaxSide / longer)));
    };
    const bool wide = frame.cols >= frame.rows;
    const cv::Size size = wide ? cv::Size(kThumbnailMaxSide, shorter(frame.rows, frame.cols))
                               : cv::Size(shorter(frame.cols, frame.rows), kThumbnailMaxSide);
    cv::Mat small;
    // INTER_AREA averages the source pixels, which suits shrinking.
    cv::resize(frame, small, size, 0, 0, cv::INTER_AREA);
    return small;
}

// Encoded in memory and written to a temporary file beside `path`, which the caller puts in
// place once the profile itself is written: a profile that fails leaves no new thumbnail, and
// the one of the profile it would have replaced stays.
fs::path write_thumbnail(const Frame& frame, const fs::path& path) {
    std::vector<uchar> bytes;
    // The ".jpg" extension selects the JPEG encoder; quality is 80 on OpenCV's 0–100 scale.
    if (!cv::imencode(std::string(kThumbnailExtension), thumbnail_image(frame), bytes,
                      {cv::IMWRITE_JPEG_QUALITY, kThumbnailQuality}))
        throw std::runtime_error("cannot encode the frame as JPEG");
    return write_temp_file(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// The thumbnail's temporary file, if any; failures to write it only log.
class PendingThumbnail {
public:
    // An encoding or writing failure is logged here and leaves temp_ empty, so commit later does
    // nothing and the profile save goes on.
    PendingThumbnail(const Frame& frame, fs::path path) : path_(std::move(path)) {
        try {
            temp_ = write_thumbnail(frame, path_);
        } catch (const std::exception& e) {
            log_failure(e);
        }
    }
    ~PendingThumbnail() {
        std::error_code ec;
        // A temporary file never committed, because the profile write threw, is removed when the
        // object goes out of scope; errors from the removal are ignored.
        if (!temp_.empty()) fs::remove(temp_, ec);
    }
    // Copies are deleted, so exactly one object can remove or commit the temporary file.
    PendingThumbnail(const PendingThumbnail&) = delete;
    PendingThumbnail& operator=(const PendingThumbnail&) = delete;

    void commit() {
        if (temp_.empty()) return;
        try {
            // std::exchange empties temp_ before the move, so the destructor does not delete the
            // file that was just moved into place.
            commit_temp_file(std::exchange(temp_, {}), path_);
        } catch (const std::exception& e) {
            log_failure(e);
        }
    }

private:
    static void log_failure(const std::exception& e) {
        app_log().error("Failed to save structure profile thumbnail: {}", e.what());
    }
    fs::path path_;
    fs::path temp_;
};

std::string invalid_name_error(const std::string& name) {
    // Separates a name that is only too long from one rejected for other reasons, so the error
    // says which.
    if (profile_name_too_long(name))
        return "the profile name is too long: at most " + std::to_string(max_profile_name_bytes()) + " bytes";
    return "invalid profile name: " + name;
}

fs::path file_in_folder(const std::string& name, std::string_view extension) {
    return structure_profiles_dir() / (name + std::string(extension));
}

StructureSaveResult failed(std::string error) {
    return {StructureSaveResult::Status::failed, {}, std::move(error)};
}

// --- Matching -------------------------------------------------------------------------------

// The folder's .json files sorted by name: a directory listing has no stable order on Linux,
// and the first of equal scores must win the same way every time.
std::vector<fs::path> profile_files(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    // A missing or unreadable folder sets ec and yields an empty list instead of throwing.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string file = entry.path().filename().string();
        // The length check excludes a file named just ".json", whose profile name would be empty.
        if (file.size() > kProfileExtension.size() && file.ends_with(kProfileExtension)) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
    return files;
}

bool titles_related(std::string_view target_title, const std::string& game_title) {
    // Case-insensitive containment either way: "Foo Bar II" and "foo bar" are related; an empty
    // title is never related.
    if (target_title.empty() || game_title.empty()) return false;
    const std::string a = to_lower(target_title);
    const std::string b = to_lower(game_title);
    return a.find(b) != std::string::npos || b.find(a) != std::string::npos;
}

}  // namespace

std::string serialize_structure_profile(const StructureProfile& p) {
    // The current version is always written, whatever profile_version was read, so rewriting an
    // older profile upgrades it.
    const Json content{{"profile_version", STRUCTURE_PROFILE_VERSION},
                       {"game_title", p.game_title},
                       {"recent_use_count", p.recent_use_count},
                       {"layout_features", p.layout_features},
                       {"parameters", p.parameters},
                       {"constraints", constraints_json(p.constraints)},
                       {"thumbnail_path", p.thumbnail_path}};
    return serialize_config(content);
}

StructureProfile parse_structure_profile(const Json& content) {
    if (!content.is_object()) wrong_type("the profile", "an object", content);
    StructureProfile p;
    // A missing version reads as 0, which read_constraints treats as the flat separate-group form.
    p.profile_version = content.contains("profile_version") ? to_version(content["profile_version"]) : 0;
    p.game_title = read_text_member(content, "game_title");
    // The struct's default of 1 is replaced by 0 when the member is absent.
    p.recent_use_count = 0;
    if (const auto it = content.find("recent_use_count"); it != content.end()) {
        if (!it->is_number()) wrong_type("recent_use_count", "a number", *it);
        p.recent_use_count = to_count(*it);
    }
    const auto features = content.find("layout_features");
    if (features == content.end()) throw std::runtime_error("'layout_features' is missing");
    if (!features->is_object()) wrong_type("layout_features", "an object", *features);
    p.layout_features = features->get<LayoutFeatures>();
    // Parameters are taken unchecked, of any JSON type; structure_setup_to_apply validates them.
    if (const auto it = content.find("parameters"); it != content.end()) p.parameters = *it;
    p.constraints = read_constraints(content, p.profile_version);
    // Unlike game_title, a thumbnail_path of the wrong type is ignored rather than rejected.
    if (const auto it = content.find("thumbnail_path"); it != content.end() && it->is_string())
        p.thumbnail_path = it->get<std::string>();
    return p;
}

fs::path structure_profiles_dir() { return profiles_dir() / "structure"; }

bool has_structure_to_save(const Frame& frame, const std::vector<OcrItem>& items) {
    return !frame.empty() && !items.empty();
}

StructureSaveResult save_structure_profile(const StructureSaveRequest& request) {
    // An empty preview is reported before the name is checked.
    if (!has_structure_to_save(request.frame, request.items)) return {StructureSaveResult::Status::nothing_to_save, {}, {}};
    if (trimmed(request.name).empty()) return {StructureSaveResult::Status::no_name, {}, {}};
    // The settings-profile rules refuse separators, "." and "..", so the files stay in the folder.
    const auto name = valid_profile_name(request.name);
    if (!name) return failed(invalid_name_error(request.name));
    try {
        // The folder must exist before the thumbnail's temporary file is written beside its final
        // path.
        fs::create_directories(structure_profiles_dir());
        const fs::path thumbnail = file_in_folder(*name, kThumbnailExtension);
        // If the profile write below throws, pending's destructor removes the temporary thumbnail
        // while the exception unwinds, so an earlier thumbnail of the same name stays.
        PendingThumbnail pending(request.frame, thumbnail);
        StructureProfile profile;
        profile.game_title = trimmed(request.game_title);
        // extract_layout_features takes rows (height) before cols (width).
        profile.layout_features = extract_layout_features(request.items, request.frame.rows, request.frame.cols);
        profile.parameters = request.parameters;
        profile.constraints = request.constraints;
        // A new profile starts with the struct's use count of 1.
        profile.thumbnail_path = thumbnail.lexically_relative(get_app_data_dir()).make_preferred().string();
        write_file_atomically(file_in_folder(*name, kProfileExtension), serialize_structure_profile(profile));
        // The thumbnail is moved into place only after the profile file is fully written.
        pending.commit();
    } catch (const std::exception& e) {
        return failed(e.what());
    }
    // The result carries the validated name rather than the typed one.
    return {StructureSaveResult::Status::saved, *name, {}};
}

double structure_profile_score(const LayoutFeatures& current, std::string_view target_title,
                               const StructureProfile& profile) {
    // For example, a similarity of 0.8 gives 80; with a related title that becomes 110, and 40
    // uses add 2.0 for 112.
    double score = 100.0 * compare_layout_features(current, profile.layout_features);
    if (titles_related(target_title, profile.game_title)) score += kTitleBonus;
    return score + std::min(kUseBonusMax, static_cast<double>(profile.recent_use_count) * kUseBonusPerUse);
}

std::optional<StructureMatch> find_best_structure_profile(const std::vector<OcrItem>& items, int frame_width,
                                                          int frame_height, std::string_view target_title) {
    const fs::path folder = structure_profiles_dir();
    std::error_code ec;
    // extract_layout_features is given height then width, in the opposite order to this function's
    // parameters.
    if (items.empty() || frame_width <= 0 || frame_height <= 0 || !fs::is_directory(folder, ec)) return std::nullopt;
    const LayoutFeatures current = extract_layout_features(items, frame_height, frame_width);
    std::optional<StructureMatch> best;
    for (const fs::path& path : profile_files(folder)) {
        const std::string file = path.filename().string();
        try {
            const Json content = read_json_file(path);
            // Other versions are passed over before their content is judged: a newer layout is
            // not an error.
            if (content.is_object() && !readable_version(to_version(content.value("profile_version", Json()))))
                continue;
            StructureProfile profile = parse_structure_profile(content);
            const double score = structure_profile_score(current, target_title, profile);
            // Only a strictly higher score replaces the best, so on equal scores the earlier file
            // in name order stays.
            if (best && score <= best->score) continue;
            // The name is the file name with ".json" cut off, the same name save_structure_profile
            // used.
            best = StructureMatch{file.substr(0, file.size() - kProfileExtension.size()), path, score, std::move(profile)};
        } catch (const std::exception& e) {
            app_log().error("Error reading structure profile {}: {}", file, e.what());
        }
    }
    return best;
}

std::optional<StructureSetup> structure_setup_to_apply(const StructureMatch& match) {
    const Json& stored = match.profile.parameters;
    if (!stored.is_object()) {
        app_log().error("Structure profile {} not applied: 'parameters' must be an object, not {}", match.name,
                        stored.type_name());
        return std::nullopt;
    }
    StructureSetup setup;
    // Only keys named by grouping_parameter_fallbacks are copied; keys absent from the profile are
    // left out of setup.parameters, and other stored members are ignored.
    for (const auto& [key, fallback] : grouping_parameter_fallbacks().items()) {
        const auto it = stored.find(key);
        if (it == stored.end()) continue;
        if (!it->is_number()) {
            app_log().error("Structure profile {} not applied: parameter '{}' must be a number, not {}", match.name, key,
                            it->type_name());
            // One non-numeric parameter rejects the whole profile, so nothing partial is applied.
            return std::nullopt;
        }
        setup.parameters[key] = *it;
    }
    setup.constraints = match.profile.constraints;
    return setup;
}

void record_structure_profile_use(StructureMatch& match) {
    // The count is raised in memory even when the rewrite fails.
    ++match.profile.recent_use_count;
    try {
        write_file_atomically(match.path, serialize_structure_profile(match.profile));
    } catch (const std::exception& e) {
        app_log().warn("Failed to update the use count of structure profile {}: {}", match.name, e.what());
    }
}

std::string structure_saved_message(const std::string& name) {
    return "구조 프로필 '" + name + "'이(가) 성공적으로 저장되었습니다.";
}

std::string structure_save_error_message(const std::string& error) {
    return "프로필 저장 중 오류가 발생했습니다: " + error;
}

std::string structure_match_question(const StructureMatch& match) {
    // The cast truncates toward zero, so a score of 112.9 is shown as 112.
    const auto whole_points = static_cast<long long>(match.score);
    return "유사한 화면 구조를 가진 프로필 '" + match.name + "'이(가) 발견되었습니다.\n매칭 점수: " +
           std::to_string(whole_points) + "점\n\n이 프로필의 옵션과 병합 규칙을 자동으로 적용하시겠습니까?";
}

}  // namespace qvo
