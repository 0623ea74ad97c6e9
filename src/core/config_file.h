#pragma once
// Reading, repairing and writing config.json.

#include <filesystem>
#include <optional>
#include <string>

#include "core/config.h"

namespace qvo {

class UserNotifier;

// Fills `config` from `path` (default: the data folder's config.json): missing keys come
// from DEFAULTS, outdated values are repaired, and the file is rewritten when anything
// changed or it did not exist. An unreadable file is backed up to config.json.corrupt,
// logged, and replaced by defaults; `notifier` (may be null) tells the user. Never throws
// for a bad file; a failing write of the repaired file propagates.
void load_config(Config& config, UserNotifier* notifier);
void load_config(Config& config, const std::filesystem::path& path, UserNotifier* notifier);

// The configuration in `path` completed and repaired in memory only: the file is never
// written, and a missing file gives the defaults. Throws (with the reason) when the file
// exists but cannot be read or is not a configuration. For readers that must leave the
// user's file alone.
void load_config_read_only(Config& config, const std::filesystem::path& path);

// Writes the whole mapping atomically. Throws on failure.
void save_config(const Config& config);
void save_config(const Config& config, const std::filesystem::path& path);

// The file's exact text: two-space indent, non-ASCII as is, members in mapping order.
std::string serialize_config(const Json& content);

// Why `content` cannot serve as a configuration (not an object, or a known key holding a
// value of the wrong type), or nothing when it can.
std::optional<std::string> find_config_problem(const Json& content);

}  // namespace qvo
