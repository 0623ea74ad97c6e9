/*
 * Maps each folder under src to a rank and role, and judges every include against that table. A
 * file may include its own folder, a bare name beside it, or a layer of lower rank, but never a
 * sealed backend, a layer of equal rank or a higher one. include_faults reads every .h and .cpp
 * under src, picks out the include lines with a regex and reports each fault with its file and
 * line. folders_without_layer lists folders holding sources that no layer covers.
 */
#include "layers.h"

#include <fstream>
#include <regex>

namespace qvo::test {
namespace {

bool is_source(const std::filesystem::path& path) {
    const auto extension = path.extension();
    return extension == ".h" || extension == ".cpp";
}

// True only for paths strictly inside folder: ocr/grouping.cpp lies in ocr, but ocrx/a.h and ocr
// itself do not.
bool lies_in(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

std::string describe(const Layer& layer) { return layer.folder + " (" + layer.role + ")"; }

std::optional<std::string> system_include_fault(const Layer& from, const std::string& included,
                                                const std::set<std::string>& widget_headers) {
    // The last path part, or the whole name when there is no slash, since npos plus one wraps to
    // zero.
    const std::string header = included.substr(included.rfind('/') + 1);
    const bool window_system = included.rfind("X11/", 0) == 0;
    if (window_system && from.folder != "platform/x11")
        return "only platform/x11 includes the window system's headers";
    if ((header == "windows.h" || header == "dwmapi.h") && from.folder != "platform/win32")
        return "only platform/win32 includes the Windows headers";
    // A widget header counts either by its bare name, such as QWidget, or by any QtWidgets/ path.
    if (from.widget_free && (widget_headers.contains(header) || included.rfind("QtWidgets/", 0) == 0))
        return describe(from) + " is free of widgets";
    return std::nullopt;
}

}  // namespace

const std::vector<Layer>& layers() {
    // Layers of equal rank, such as ocr and translation at 60, may not include each other. The two
    // platform backends carry the flag include_fault reads as sealed.
    static const std::vector<Layer> table = {
        {"log", 10, "logging"},
        {"core", 20, "configuration and text"},
        {"locale", 30, "user texts"},
        {"records", 40, "shared records and stage interfaces"},
        {"platform", 50, "operating-system interfaces"},
        {"platform/x11", 55, "X11 backend", true},
        {"platform/win32", 55, "Win32 backend", true},
        {"ocr", 60, "OCR and grouping engine"},
        {"translation", 60, "translation engine"},
        {"grammar", 61, "grammar rules"},
        {"editor/model", 61, "grouping editor model"},
        {"overlay/model", 62, "overlay model"},
        {"overlay/fonts", 63, "overlay fonts"},
        {"pipeline", 70, "translation cycle"},
        {"control", 80, "controllers"},
        {"ui/common", 90, "shared widget code", false, false},
        {"ui/overlay", 91, "overlay windows", false, false},
        {"ui/mini_controller", 91, "mini controller", false, false},
        {"editor/widgets", 91, "grouping editor windows", false, false},
        {"ui/control_center", 92, "control center", false, false},
        // The editor's controller opens the preview, its menu and the report itself.
        {"editor/controller", 93, "grouping editor controller", false, false},
        {"ui/views", 94, "windows behind the controllers' views", false, false},
        {"app/inspect", 99, "inspect command", false, false},
        {"app", 100, "composition root", false, false},
    };
    return table;
}

const Layer* layer_of(const std::string& path) {
    const Layer* found = nullptr;
    // The longest matching folder wins, so platform/x11/x11_capture.cpp falls in platform/x11
    // rather than platform.
    for (const Layer& layer : layers())
        if (lies_in(path, layer.folder) && (!found || layer.folder.size() > found->folder.size())) found = &layer;
    return found;
}

std::optional<std::string> include_fault(const std::string& file, const std::string& included, bool system,
                                         const std::set<std::string>& widget_headers) {
    const Layer* from = layer_of(file);
    if (!from) return file + " lies in no layer";
    // System includes are judged only by the window-system and widget rules, never by rank.
    if (system) return system_include_fault(*from, included, widget_headers);
    // A bare name is a header beside the file.
    if (included.find('/') == std::string::npos) return std::nullopt;
    const Layer* to = layer_of(included);
    if (!to) return included + " lies in no layer";
    // Checked before sealed, so x11_capture.cpp may include x11_windows.h even though platform/x11
    // is sealed.
    if (to == from) return std::nullopt;
    if (to->sealed) return describe(*to) + " is chosen by the build, never included";
    // Example: ocr at 60 including records at 40 passes, while records including ocr fails because
    // ocr is higher.
    if (to->rank < from->rank) return std::nullopt;
    if (to->rank == from->rank) return describe(*from) + " and " + describe(*to) + " are independent";
    return describe(*from) + " may not include the higher " + describe(*to);
}

std::vector<std::string> include_faults(const std::filesystem::path& src, const std::set<std::string>& widget_headers) {
    // Group 1 is the opening delimiter, which tells a system include from a quoted one; group 2 is
    // the included name.
    static const std::regex include_line(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    std::vector<std::string> faults;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
        if (!entry.is_regular_file() || !is_source(entry.path())) continue;
        const std::string file = entry.path().lexically_relative(src).generic_string();
        std::ifstream in(entry.path());
        std::string line;
        // Lines count from 1, so a fault names the line as an editor shows it.
        for (int number = 1; std::getline(in, line); ++number) {
            std::smatch match;
            if (!std::regex_search(line, match, include_line)) continue;
            if (auto fault = include_fault(file, match[2], match[1] == "<", widget_headers))
                faults.push_back("src/" + file + ":" + std::to_string(number) + ": includes " + match[2].str() +
                                 ": " + *fault);
        }
    }
    return faults;
}

std::vector<std::string> folders_without_layer(const std::filesystem::path& src) {
    std::set<std::string> missing;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
        if (!entry.is_regular_file() || !is_source(entry.path())) continue;
        const std::string file = entry.path().lexically_relative(src).generic_string();
        // The set keeps each folder once, however many files lie in it, and returns the folders
        // sorted.
        if (!layer_of(file)) missing.insert(entry.path().parent_path().lexically_relative(src).generic_string());
    }
    return {missing.begin(), missing.end()};
}

}  // namespace qvo::test
