#include "core/profiles.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "core/ascii.h"
#include "core/atomic_file.h"
#include "core/config_file.h"
#include "core/defaults.h"
#include "core/json_file.h"
#include "core/paths.h"
#include "core/unicode_text.h"
#include "log/log_utils.h"

namespace qvo {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kExtension = ".json";
// Bytes in a file name on the usual file systems; Windows counts UTF-16 units, never more
// than the UTF-8 bytes.
constexpr std::size_t kMaxFileNameBytes = 255;
// The profile is written under a temporary name first, which must fit too.
constexpr std::size_t kMaxNameBytes = kMaxFileNameBytes - kExtension.size() - TEMP_NAME_SUFFIX_MAX_BYTES;

// Characters Windows refuses in file names, besides control characters; '/' and '\' are
// also the path separators of the two systems.
bool forbidden_char(unsigned char c) {
    return c < 0x20 || c == 0x7F || std::string_view("<>:\"/\\|?*").find(static_cast<char>(c)) != std::string_view::npos;
}

// Device names that Windows resolves instead of a file, whatever the extension.
bool reserved_device_name(const std::string& name) {
    static const std::array<std::string_view, 4> plain{"con", "prn", "aux", "nul"};
    const std::string lower = ascii_lower(name);
    if (std::find(plain.begin(), plain.end(), lower) != plain.end()) return true;
    const bool numbered = lower.size() == 4 && (lower.starts_with("com") || lower.starts_with("lpt"));
    return numbered && lower[3] >= '1' && lower[3] <= '9';
}

// A profile of this name would overwrite the grammar rule file in the same folder; compared
// without case, as Windows names files.
bool names_grammar_rule_file(const std::string& name) {
    return ascii_lower(name + std::string(kExtension)) == GRAMMAR_RULES_FILE;
}

Json read_json(const fs::path& path) {
    Json content = read_json_file(path);
    if (auto problem = find_config_problem(content)) throw std::runtime_error(*problem);
    return content;
}

void remove_legacy_copy(const std::string& name, const fs::path& program_folder) {
    const fs::path local_path = profile_path(program_folder / "profiles", name);
    try {
        if (!fs::exists(local_path)) return;
        fs::remove(local_path);
        app_log().info("[Profile] Removed legacy workspace profile copy: {}", local_path.string());
    } catch (const std::exception& e) {
        app_log().warn("[Profile] Failed to remove legacy workspace profile: {}", e.what());
    }
}

}  // namespace

std::optional<std::string> valid_profile_name(std::string_view name) {
    std::string plain = trimmed(name);
    if (plain.empty() || plain == PROFILE_NAME_PLACEHOLDER || plain.size() > kMaxNameBytes) return std::nullopt;
    if (plain == "." || plain == "..") return std::nullopt;
    if (std::any_of(plain.begin(), plain.end(), [](char c) { return forbidden_char(static_cast<unsigned char>(c)); }))
        return std::nullopt;
    // Windows drops trailing dots from file names, so "a." would name the file of "a".
    if (plain.back() == '.' || reserved_device_name(plain) || names_grammar_rule_file(plain)) return std::nullopt;
    return plain;
}

bool profile_name_too_long(std::string_view name) { return trimmed(name).size() > kMaxNameBytes; }

std::size_t max_profile_name_bytes() { return kMaxNameBytes; }

fs::path profile_path(const std::string& name) { return profile_path(profiles_dir(), name); }

fs::path profile_path(const fs::path& folder, const std::string& name) {
    return folder / (name + std::string(kExtension));
}

std::vector<std::string> get_all_profiles(const Config& config) {
    const fs::path folder = profiles_dir();
    std::vector<std::string> names;
    try {
        fs::create_directories(folder);
        for (const auto& entry : fs::directory_iterator(folder)) {
            std::error_code ec;
            if (!entry.is_regular_file(ec)) continue;
            const std::string file = entry.path().filename().string();
            if (file.size() > kExtension.size() && file.ends_with(kExtension))
                names.push_back(file.substr(0, file.size() - kExtension.size()));
        }
        if (names.empty()) {
            save_profile_file(std::string(DEFAULT_PROFILE), config.snapshot());
            return {std::string(DEFAULT_PROFILE)};
        }
    } catch (const std::exception&) {
        // A folder that could not be listed may still hold a "Default" profile: nothing is
        // written, and the list stays empty rather than half read.
        log_exception(app_log(), "[Profile] Failed to list profiles");
        return {};
    }
    std::sort(names.begin(), names.end());
    return names;
}

void save_profile_file(const std::string& name, const Json& data) {
    fs::create_directories(profiles_dir());
    write_file_atomically(profile_path(name), serialize_config(data));
}

Json read_profile(const std::string& name, const std::string& current_ui_lang) {
    Json profile = read_json(profile_path(name));
    for (const auto& [key, value] : DEFAULTS().items()) {
        if (!profile.contains(key)) profile[key] = value;
    }
    profile["ui_lang"] = current_ui_lang;
    profile["current_profile"] = name;
    const Json& mode = profile["merge_overlapping_mode"];
    profile["merge_overlapping_mode"] = (mode == "merge" || mode == "합치기") ? "merge" : "separate";
    return profile;
}

void load_profile_into(Config& config, const std::string& name) {
    Json profile = read_profile(name, config.get_string("ui_lang", "ko"));
    // Profiles written before the server engine, or by hand, hold none of its keys: the
    // engine the user set up stays as it is rather than falling back to its defaults.
    for (const auto& [key, value] : SERVER_DEFAULTS().items()) {
        if (!profile.contains(key) && config.contains(key)) profile[key] = config.get(key);
    }
    config.replace(std::move(profile));
    save_config(config);
    config.set("engine_mode", "local_gguf");
}

void delete_profile_file(const std::string& name, const fs::path& program_folder) {
    fs::remove(profile_path(name));
    remove_legacy_copy(name, program_folder);
}

void delete_profile_file(const std::string& name) { delete_profile_file(name, program_dir()); }

}  // namespace qvo
