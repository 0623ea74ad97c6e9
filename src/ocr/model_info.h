#pragma once
#include <filesystem>
#include <string>

namespace qvo {

// The name of the model in a model folder: `model_name` of inference.json, else the
// "model_name:" line of inference.yml, else `configured_name`. Unreadable files count as absent.
std::string read_model_name(const std::filesystem::path& folder, const std::string& configured_name);

}  // namespace qvo
