#pragma once
#include <cstdint>
#include <filesystem>

namespace qvo {

// Copies `from` over `to` and gives the copy the source's access and modification times.
// Throws std::filesystem::filesystem_error / std::system_error on failure.
void copy_file_preserving_times(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace qvo
