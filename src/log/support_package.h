#pragma once
// The ZIP a user sends to support: the version, the configuration and the settings profiles
// with every sensitive value masked, and all log files. Masking is the gate: a file that
// cannot be parsed and masked is left out rather than copied as it is. Working files live in
// the data folder only while the archive is written.

#include <filesystem>

#include <nlohmann/json.hpp>

namespace qvo {

// Replaces by "***" every non-blank text whose key, lower-cased, contains "api_key",
// "secret", "password", "key" or "token"; objects and arrays are masked throughout, and a
// text inside an array held by such a key is masked too. Other values are copied as they are.
nlohmann::ordered_json mask_dict_sensitive_keys(const nlohmann::ordered_json& value);

// Reads `src_path` as JSON, masks it and writes it to `dst_path` (4-space indent, UTF-8 as
// is). False, with an app-log ERROR line, when anything fails.
bool mask_and_write_json(const std::filesystem::path& src_path, const std::filesystem::path& dst_path);

// `Desktop` in the home folder when it exists, otherwise the current working folder.
std::filesystem::path support_package_destination();

struct SupportPackageSources {
    std::filesystem::path data_dir;  // config.json, profiles/ and the working files
    std::filesystem::path logs_dir;
};

// Writes "qvo_support_{%Y%m%d_%H%M%S}.zip" into `destination` and returns its full path;
// throws on failure. The working files are removed in every case.
std::filesystem::path generate_support_package(const SupportPackageSources& sources,
                                               const std::filesystem::path& destination);

}  // namespace qvo
