#pragma once
// Where the program keeps its state. The data folder is `$APPDATA/QVO` when APPDATA is set
// and not empty (tests point it at a temporary folder), otherwise `$XDG_DATA_HOME/QVO`,
// defaulting to `~/.local/share/QVO`.

#include <filesystem>

namespace qvo {

namespace fs = std::filesystem;

// The data folder, created with its parents if missing.
fs::path get_app_data_dir();

fs::path config_path();   // config.json
fs::path db_path();       // translation_cache.db
fs::path logs_dir();      // logs
fs::path profiles_dir();  // profiles

// The grammar rule file, which lives in the profiles folder beside the profile files.
inline constexpr const char* GRAMMAR_RULES_FILE = "grammar_rules_config.json";

// The folder that holds the running executable; relative model paths start here.
fs::path program_dir();

}  // namespace qvo
