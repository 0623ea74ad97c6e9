#pragma once
// Settings profiles: named snapshots of the whole configuration, one JSON file per profile
// in the data folder's profiles folder, in exactly the format of config.json. Nothing is
// cached; every call reads the folder anew so files added or removed by hand show up.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/config.h"

namespace qvo {

inline constexpr std::string_view DEFAULT_PROFILE = "Default";
// What the new-name field shows as a hint; never a name.
inline constexpr std::string_view PROFILE_NAME_PLACEHOLDER = "새 프로필 이름";

// The trimmed name (Unicode white space) when it can name a profile file directly inside the
// profiles folder, on this system and on Windows, without taking the grammar rule file's
// place, and short enough to be written there; nothing otherwise.
std::optional<std::string> valid_profile_name(std::string_view name);

// Whether `name`, trimmed, is too long to be written: its file name and the temporary one
// written first must fit the 255 bytes that file systems allow.
bool profile_name_too_long(std::string_view name);
// The longest name in bytes that `valid_profile_name` accepts.
std::size_t max_profile_name_bytes();

// `folder`/<name>.json; the name must have passed valid_profile_name.
std::filesystem::path profile_path(const std::string& name);
std::filesystem::path profile_path(const std::filesystem::path& folder, const std::string& name);

// Sorted names of all .json files in the profiles folder (created if missing). An empty
// folder first gets "Default", written from `config`. Never throws: a folder that cannot be
// made or read is logged and lists nothing, and nothing is written into it then.
std::vector<std::string> get_all_profiles(const Config& config);

// Writes `data` as the profile file of `name`, replacing any file of that name. Throws on
// failure.
void save_profile_file(const std::string& name, const Json& data);

// Reads the profile file of `name` and prepares it to become the configuration: missing
// keys from DEFAULTS, `ui_lang` kept from `current_ui_lang`, `current_profile` set to the
// name, the overlap mode normalised. Throws when the file cannot be read or is no valid
// configuration.
Json read_profile(const std::string& name, const std::string& current_ui_lang);

// Loads the profile of `name` into `config` and writes config.json; afterwards the engine
// mode is forced to the local engine without writing, so the file keeps the profile's
// value. Throws before touching `config` when the file is unreadable.
void load_profile_into(Config& config, const std::string& name);

// Removes the profile file of `name` (if present) and its legacy copy in
// `program_folder`/profiles, which the start-up migration would otherwise bring back.
void delete_profile_file(const std::string& name, const std::filesystem::path& program_folder);
void delete_profile_file(const std::string& name);

}  // namespace qvo
