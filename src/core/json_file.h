#pragma once
// Reading a whole JSON file, the one way every reader of the program's own files does it.

#include <filesystem>

#include "core/config.h"

namespace qvo {

// The parsed content of `path`. Throws std::runtime_error when the file cannot be opened or
// read, and nlohmann's parse error when it holds no JSON.
Json read_json_file(const std::filesystem::path& path);

}  // namespace qvo
