#pragma once
// What the model tab applies: the values read from its widgets, the checks a chosen model
// file must pass before anything is stored, and writing them into the configuration. No
// widgets here, so the checks are table-tested on real files.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/config.h"
#include "ui/control_center/dialogs.h"

namespace qvo {

inline constexpr int MIN_GPU_LAYERS = -1;
inline constexpr int MAX_GPU_LAYERS = 100;
inline constexpr int GPU_LAYER_STEPS = 102;
inline constexpr int MIN_N_CTX = 512;
inline constexpr int MAX_N_CTX = 4096;
inline constexpr int N_CTX_STEPS = 7;

// The GPU layer slider spreads -1..100 over 102 steps and shows its value cut toward zero,
// so every whole number is reachable and 0 sits on two neighbouring positions.
int gpu_layers_at(int position);
// The first position that shows `layers` (clamped to the range).
int gpu_layer_position(int layers);
// The context slider: 512, 1024, ..., 4096; a value between steps goes to the nearest one.
int n_ctx_at(int position);
int n_ctx_position(int n_ctx);

struct ModelSettings {
    std::string model_path;  // as stored: relative to the program folder where possible
    int n_gpu_layers = -1;
    int n_ctx = MAX_N_CTX;
    bool use_chunking = false;
    bool enable_failure_logging = false;
    std::string system_prompt;
};

// A catalogue message saying why a model file cannot be used, with its values.
struct ModelFileProblem {
    std::string message_key;
    NamedValues values;
};

// What is wrong with `model_path` (as stored, relative paths starting at `program_folder`):
// nothing when it is a file that starts with the magic "GGUF".
std::optional<ModelFileProblem> check_model_file(std::string_view model_path,
                                                 const std::filesystem::path& program_folder);

// Writes every setting, `engine_mode` "local_gguf" and the switches as 1 or 0.
void store_model_settings(Config& config, const ModelSettings& settings);

// How a file picked in the file dialog is stored: relative to the program folder (with the
// backslashes of the model list) when it lies inside it, absolute otherwise.
std::string picked_model_path(const std::filesystem::path& picked, const std::filesystem::path& program_folder);

}  // namespace qvo
