#pragma once
// The About tab's bug-report action: writes the support package and tells the user where it
// went, or why it could not be written. Its texts are fixed Korean and English, not
// catalogue entries, so support can read them whatever the UI language.

#include <filesystem>
#include <functional>

namespace qvo {

class CatalogueDialogs;

// `generate` writes the package and returns its path, or throws.
void on_generate_support_package(CatalogueDialogs& dialogs, const std::function<std::filesystem::path()>& generate);

}  // namespace qvo
