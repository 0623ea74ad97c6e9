#pragma once
// Finding and loading the GGUF model file, and the background warm-up that loads it ahead of
// the first cycle and reports the engine status.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "translation/completion.h"

namespace qvo {

class LlmTranslator;

inline constexpr std::string_view DEFAULT_MODEL_FILE = "gemma-4-E2B-it-QAT-Q4_0.gguf";

// Engine status texts; the application sets the first one itself before starting a warm-up.
inline constexpr std::string_view STATUS_TESTING_CONNECTION = "Testing Connection...";
inline constexpr std::string_view STATUS_LOADING_MODEL = "Loading Local Model...";
inline constexpr std::string_view STATUS_CONNECTED = "Connected (Local)";
inline constexpr std::string_view STATUS_LOAD_FAILED = "Load Failed";
// The same for a model server, which is reached instead of loaded.
inline constexpr std::string_view STATUS_CONNECTING_SERVER = "Connecting to Model Server...";
inline constexpr std::string_view STATUS_CONNECTED_SERVER = "Connected (Server)";
inline constexpr std::string_view STATUS_SERVER_UNREACHABLE = "Server Unreachable";

// `model_path` as configured: empty means the default model in `program_dir`/models; a
// relative path starts at `program_dir`. Backslashes count as separators, since settings
// written on Windows carry them.
std::filesystem::path resolve_model_path(std::string_view model_path, const std::filesystem::path& program_dir);

// The GPU runtime libraries of the Windows build need their folders registered before the
// model library loads. The CPU build on Linux links everything statically: nothing to do.
void setup_cuda_dlls();

// Creates an instance from the model file, `params.path` being `model_path` as configured:
// with flash attention, and once more without it when that fails. Throws when the file is
// missing or no instance can be created.
std::shared_ptr<CompletionModel> load_local_gguf(const ModelLoader& loader, ModelLoadParams params);

// "Loading Local Model... 42%": the loading status while the file is being read.
std::string loading_status(int percent);

// Loads the model and reports the status through `set_status` ("Loading Local Model...",
// its percentages as the file is read, then "Connected (Local)" or "Load Failed"). Never
// throws; meant for a background thread, with `set_status` posting to the GUI thread. After
// "Load Failed", `on_failure` hears why (the library's own words), for the model tab.
void warmup_and_check_local_gguf(LlmTranslator& translator, const std::function<void(const std::string&)>& set_status,
                                 const std::function<void(const std::string&)>& on_failure = {});

}  // namespace qvo
