/*
 * Maps between model file paths and what the model list shows. A path whose file name matches one
 * of two known patterns is shown by a catalogue name in the UI language, and any other path is
 * shown as it is. display_name_to_path reverses this by trying the names in every UI language, so
 * a name stored in one language still resolves after the language changes.
 * get_available_gguf_models lists the models folder and then adds the two known paths.
 */
#include "ui/control_center/model_choice.h"

#include <algorithm>
#include <system_error>

#include "core/ascii.h"
#include "locale/locale_utils.h"

namespace qvo {

namespace {

namespace fs = std::filesystem;

enum class KnownModel { none, standard, relaxed };

// The file part of a path written with either separator, lower-cased.
std::string lower_file_name(std::string_view path) {
    // Both separators are searched, so "models\\X.gguf" and "models/X.gguf" both give "x.gguf".
    const auto slash = path.find_last_of("/\\");
    return ascii_lower(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

KnownModel classify(std::string_view path) {
    const std::string file = lower_file_name(path);
    // The relaxed check must come first: the lower-cased relaxed file name also contains the
    // standard fragment, and would otherwise be classed as standard.
    if (file.find("huihui") != std::string::npos || file.find("abliterated") != std::string::npos)
        return KnownModel::relaxed;
    if (file.find("gemma-4-e2b-it-qat") != std::string::npos) return KnownModel::standard;
    return KnownModel::none;
}

}  // namespace

std::string path_to_display_name(std::string_view path, std::string_view ui_lang) {
    switch (classify(path)) {
        case KnownModel::relaxed: return tr("model_display_relaxed", ui_lang);
        case KnownModel::standard: return tr("model_display_default", ui_lang);
        case KnownModel::none: break;
    }
    // An unknown path, including an empty one, is shown as it is.
    return std::string(path);
}

std::string display_name_to_path(std::string_view name) {
    if (name.empty()) return {};
    // Every UI language is tried, so a display name saved under another language still maps back
    // to its path.
    for (std::string_view lang : UI_LANGS) {
        if (name == tr("model_display_default", lang)) return std::string(DEFAULT_MODEL_PATH);
        if (name == tr("model_display_relaxed", lang)) return std::string(RELAXED_MODEL_PATH);
    }
    return std::string(name);
}

std::string model_description_key(std::string_view value) {
    if (value.empty()) return {};
    // classify works on paths, so a display name is first turned back into its path.
    switch (classify(display_name_to_path(value))) {
        case KnownModel::relaxed: return "desc_model_huihui";
        case KnownModel::standard: return "desc_model_gemma_qat";
        case KnownModel::none: break;
    }
    return "desc_model_custom";
}

std::vector<std::string> get_available_gguf_models(const fs::path& program_folder, std::string_view ui_lang) {
    std::vector<std::string> paths;
    const fs::path folder = program_folder / "models";
    std::error_code ec;
    // A missing folder is created and errors are ignored through ec; the list stays empty and only
    // the known models follow.
    if (!fs::is_directory(folder, ec)) {
        fs::create_directories(folder, ec);
    } else {
        try {
            // This directory_iterator form throws on failure; the catch drops any partial list.
            for (const auto& entry : fs::directory_iterator(folder)) {
                const std::string file = entry.path().filename().string();
                // The suffix test is case-sensitive. The stored form "models\\file" matches the
                // known constants, so the check below finds them.
                if (file.ends_with(".gguf")) paths.push_back("models\\" + file);
            }
        } catch (const std::exception&) {
            paths.clear();
        }
    }
    for (std::string_view known : {DEFAULT_MODEL_PATH, RELAXED_MODEL_PATH}) {
        // Comparison is exact: when the default file was listed under its own name, it is not
        // added a second time.
        if (std::find(paths.begin(), paths.end(), known) == paths.end()) paths.emplace_back(known);
    }
    std::vector<std::string> names;
    for (const auto& path : paths) names.push_back(path_to_display_name(path, ui_lang));
    return names;
}

}  // namespace qvo
