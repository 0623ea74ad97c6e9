/*
 * Converts slider positions to GPU-layer counts and context sizes and back, using the range
 * constants from the local model header. check_model_file tests a chosen model file,
 * store_model_settings writes the settings into the config, and picked_model_path turns a file
 * picked by the user into the path that is stored.
 */
#include "ui/control_center/model_settings.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <system_error>

#include "translation/local_model.h"

namespace qvo {

namespace {

namespace fs = std::filesystem;

constexpr std::array<char, 4> GGUF_MAGIC{'G', 'G', 'U', 'F'};

bool starts_with_gguf_magic(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::array<char, 4> head{};
    // A file that cannot be opened or is shorter than four bytes fails the read and counts as not
    // GGUF.
    return in.read(head.data(), head.size()) && head == GGUF_MAGIC;
}

constexpr int GPU_LAYER_SPAN = MAX_GPU_LAYERS - MIN_GPU_LAYERS;
// This is integer division, so any remainder of the context range is not covered by the steps.
constexpr int N_CTX_STEP = (MAX_N_CTX - MIN_N_CTX) / N_CTX_STEPS;

}  // namespace

// Whole-number arithmetic: integer division cuts toward zero exactly where the real value
// would, without the rounding of 101/102 steps landing at 99.999...
int gpu_layers_at(int position) {
    // Position 0 gives MIN_GPU_LAYERS and position GPU_LAYER_STEPS gives MAX_GPU_LAYERS exactly;
    // the position is not clamped here.
    return (MIN_GPU_LAYERS * GPU_LAYER_STEPS + position * GPU_LAYER_SPAN) / GPU_LAYER_STEPS;
}

int gpu_layer_position(int layers) {
    // Clamping first places out-of-range configured values at the ends of the slider.
    const int above_min = std::clamp(layers, MIN_GPU_LAYERS, MAX_GPU_LAYERS) - MIN_GPU_LAYERS;
    // Adding span - 1 before dividing rounds up, so the position maps back to at least the
    // configured number of layers.
    return (above_min * GPU_LAYER_STEPS + GPU_LAYER_SPAN - 1) / GPU_LAYER_SPAN;
}

// Clamping the position keeps the result between MIN_N_CTX and MIN_N_CTX + N_CTX_STEPS *
// N_CTX_STEP.
int n_ctx_at(int position) { return MIN_N_CTX + std::clamp(position, 0, N_CTX_STEPS) * N_CTX_STEP; }

int n_ctx_position(int n_ctx) {
    const int clamped = std::clamp(n_ctx, MIN_N_CTX, MAX_N_CTX);
    // Adding half a step before dividing rounds to the nearest position instead of cutting down.
    return (clamped - MIN_N_CTX + N_CTX_STEP / 2) / N_CTX_STEP;
}

std::optional<ModelFileProblem> check_model_file(std::string_view model_path, const fs::path& program_folder) {
    const fs::path file = resolve_model_path(model_path, program_folder);
    const NamedValues values{{"path", file.string()}};
    std::error_code ec;
    // An error while reading the status goes into ec and then reads as a missing file.
    const fs::file_status status = fs::status(file, ec);
    // The checks run in order: missing, then folder, then header, so only the first problem found
    // is reported.
    if (!fs::exists(status)) return ModelFileProblem{"msg_model_file_not_found", values};
    if (fs::is_directory(status)) return ModelFileProblem{"msg_model_path_is_folder", values};
    if (!starts_with_gguf_magic(file)) return ModelFileProblem{"msg_model_not_gguf", values};
    return std::nullopt;
}

void store_model_settings(Config& config, const ModelSettings& settings) {
    // Storing settings also switches the engine to local GGUF mode.
    config.set("engine_mode", "local_gguf");
    config.set("model_path", settings.model_path);
    config.set("n_gpu_layers", settings.n_gpu_layers);
    config.set("n_ctx", settings.n_ctx);
    // The flags are stored as the integers 1 and 0.
    config.set("use_translation_chunking", settings.use_chunking ? 1 : 0);
    config.set("enable_failure_logging", settings.enable_failure_logging ? 1 : 0);
    config.set("system_prompt", settings.system_prompt);
}

std::string picked_model_path(const fs::path& picked, const fs::path& program_folder) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(picked, ec).lexically_normal();
    const fs::path relative = absolute.lexically_relative(fs::absolute(program_folder, ec).lexically_normal());
    // A file outside the program folder keeps its absolute path: with folder C:\App,
    // C:\App\models\a.gguf is stored as "models\\a.gguf", but D:\a.gguf stays absolute.
    if (relative.empty() || *relative.begin() == "..") return absolute.string();
    std::string stored = relative.generic_string();
    // Backslashes match the form of DEFAULT_MODEL_PATH, so a picked known model compares equal to
    // it.
    std::replace(stored.begin(), stored.end(), '/', '\\');
    return stored;
}

}  // namespace qvo
