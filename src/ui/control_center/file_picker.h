#pragma once
// Choosing a file to open. The tabs ask a FilePicker, which shows the toolkit's file dialog
// in the program and answers at once in tests.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace qvo {

struct FileType {
    std::string name;     // "GGUF Model Files"
    std::string pattern;  // "*.gguf"
};

class FilePicker {
public:
    virtual ~FilePicker() = default;
    // The chosen file, or nothing when the user cancelled. The first type is preselected.
    virtual std::optional<std::filesystem::path> open_file(const std::string& title,
                                                           const std::vector<FileType>& types,
                                                           const std::filesystem::path& start_folder) = 0;
};

// The modal file dialog over `parent`.
std::unique_ptr<FilePicker> make_file_dialog_picker(QWidget* parent);

}  // namespace qvo
