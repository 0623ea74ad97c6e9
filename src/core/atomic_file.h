#pragma once
// Whole-file writes that never leave a half-written file behind: the bytes go to a
// temporary file beside the target, are flushed to disk, and only then renamed over it.

#include <cstddef>
#include <filesystem>
#include <limits>
#include <string_view>

namespace qvo {

// Whether the bytes must be on disk before the rename (settings, user data) or only need
// to replace the old file in one step (debug output written many times a second).
enum class Durability { flushed, replace_only };

// Who may read the new file: everyone the umask allows, or its owner alone (a key, a
// token); the private file is created so, never readable by others for a moment.
enum class FileAccess { shared, owner_only };

// The most bytes the temporary file's name adds to the target's: ".tmp.", the process id, ".",
// a counter. A target whose name is within this of the file system's limit cannot be written.
inline constexpr std::size_t TEMP_NAME_SUFFIX_MAX_BYTES =
    5 + (std::numeric_limits<int>::digits10 + 1) + 1 + (std::numeric_limits<unsigned>::digits10 + 1);

// Writes `bytes` to a new temporary file next to `target` and returns its path.
// Throws std::system_error on failure (nothing is left behind then).
std::filesystem::path write_temp_file(const std::filesystem::path& target, std::string_view bytes,
                                      Durability durability = Durability::flushed,
                                      FileAccess access = FileAccess::shared);

// Atomically replaces `target` by the temporary file. Throws std::system_error on failure.
void commit_temp_file(const std::filesystem::path& temp, const std::filesystem::path& target);

// Both steps; throws std::system_error on failure.
void write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                           Durability durability = Durability::flushed, FileAccess access = FileAccess::shared);

}  // namespace qvo
