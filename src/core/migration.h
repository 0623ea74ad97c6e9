#pragma once
#include <filesystem>

namespace qvo {

// Copies data files that older versions kept beside the program into the data folder, once:
// nothing that already exists there is overwritten and nothing at the old place is touched.
// Every outcome goes to the app log; failures never stop the start.
void migrate_legacy_data(const std::filesystem::path& program_folder, const std::filesystem::path& data_folder);
void migrate_legacy_data();

}  // namespace qvo
