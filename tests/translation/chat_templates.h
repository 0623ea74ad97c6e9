#pragma once
// Real models' chat templates, kept as text files beside the tests; each file's first line
// says where it came from.

#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace qvo::test {

inline std::string chat_template(const std::string& name) {
    const std::string file = read_file(std::filesystem::path(QVO_CHAT_TEMPLATE_DIR) / (name + ".jinja"));
    return file.substr(file.find('\n') + 1);
}

}  // namespace qvo::test
