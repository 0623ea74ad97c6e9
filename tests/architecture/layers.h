#pragma once
// The layers of src/ and who may include whom, as a table the include check walks. A folder
// includes its own headers and those of folders on lower layers; folders on one layer are
// independent of each other. The table is the map of docs/architecture.md, kept true here.

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qvo::test {

struct Layer {
    std::string folder;  // below src/, e.g. "overlay/model"
    int rank;            // higher includes lower, never the reverse
    std::string role;    // named in a failure
    // Only files of the folder itself include it (platform backends: the build chooses one).
    bool sealed = false;
    // Widget-free: no header of Qt Widgets.
    bool widget_free = true;
};

const std::vector<Layer>& layers();

// The layer a file below src/ or an include path ("ocr/grouping.h") belongs to: the longest
// folder of the table it lies in.
const Layer* layer_of(const std::string& path);

// Why `file` (below src/) may not include `included`; nothing when it may. `system` marks an
// include in angle brackets, checked against `widget_headers` (the names Qt Widgets installs)
// and the window-system headers that only the backends use.
std::optional<std::string> include_fault(const std::string& file, const std::string& included, bool system,
                                         const std::set<std::string>& widget_headers);

// Every fault of every #include line of the sources below `src`, one line each.
std::vector<std::string> include_faults(const std::filesystem::path& src, const std::set<std::string>& widget_headers);

// Folders below `src` that hold sources but are in no layer of the table.
std::vector<std::string> folders_without_layer(const std::filesystem::path& src);

}  // namespace qvo::test
