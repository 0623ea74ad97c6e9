/*
 * Resolves the data folder from environment variables, creating it on every lookup, derives the
 * program's file paths from it, and finds the executable's folder through /proc/self/exe.
 */
#include "core/paths.h"

#include <cstdlib>
#include <system_error>

namespace qvo {

namespace {

fs::path env_path(const char* name) {
    const char* value = std::getenv(name);
    // An empty variable counts as unset, so the next candidate is tried.
    return (value && *value) ? fs::path(value) : fs::path();
}

fs::path data_dir_path() {
    if (auto appdata = env_path("APPDATA"); !appdata.empty()) return appdata / "QVO";
    if (auto xdg = env_path("XDG_DATA_HOME"); !xdg.empty()) return xdg / "QVO";
    fs::path home = env_path("HOME");
    if (home.empty()) home = fs::temp_directory_path();
    // With HOME=/home/u this is /home/u/.local/share/QVO.
    return home / ".local" / "share" / "QVO";
}

}  // namespace

fs::path get_app_data_dir() {
    fs::path dir = data_dir_path();
    std::error_code ec;
    fs::create_directories(dir, ec);  // a read-only location shows up later as a failed write
    return dir;
}

fs::path config_path() { return get_app_data_dir() / "config.json"; }
fs::path db_path() { return get_app_data_dir() / "translation_cache.db"; }
fs::path logs_dir() { return get_app_data_dir() / "logs"; }
fs::path profiles_dir() { return get_app_data_dir() / "profiles"; }

fs::path program_dir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // On failure the current working directory is returned instead; with `ec`, current_path gives
    // an empty path if that fails too.
    if (ec || exe.empty()) return fs::current_path(ec);
    return exe.parent_path();
}

}  // namespace qvo
