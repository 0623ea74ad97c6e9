#pragma once
// The GGUF models the user can pick: files in the program's models folder, shown by a
// friendly name for the two known models and by their path otherwise.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qvo {

inline constexpr std::string_view DEFAULT_MODEL_PATH = "models\\gemma-4-E2B-it-QAT-Q4_0.gguf";
inline constexpr std::string_view RELAXED_MODEL_PATH =
    "models\\Huihui-gemma-4-E2B-it-qat-q4_0-unquantized-abliterated-Q4_K.gguf";

// Display name of a model path in `ui_lang` (empty path: empty name).
std::string path_to_display_name(std::string_view path, std::string_view ui_lang);

// Model path of a display name in any UI language; other names are paths already.
std::string display_name_to_path(std::string_view name);

// Catalogue key of the description of a shown model (display name or path); empty for
// an empty value.
std::string model_description_key(std::string_view value);

// Display names of the .gguf files in `program_folder`/models, in listing order, followed
// by the known models not among them. A missing folder is created and yields the known
// models only, as does any failure while listing.
std::vector<std::string> get_available_gguf_models(const std::filesystem::path& program_folder,
                                                   std::string_view ui_lang);

}  // namespace qvo
