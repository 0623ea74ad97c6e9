/*
 * Makes a uniquely named scratch folder under the system temporary directory, which the destructor
 * removes with everything in it. Free helpers read and write whole files and count matching lines
 * in a log of the current logs folder.
 */
#include "support/temp_dir.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include <stdlib.h>

#include "log/log_utils.h"

namespace qvo::test {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qvo-test-XXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX in place, so pattern then names the created folder.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

int count_log_lines(const std::string& file_name, const std::string& needle) {
    std::istringstream in(read_file(current_logs_dir() / file_name));
    int count = 0;
    for (std::string line; std::getline(in, line);) count += line.find(needle) != std::string::npos;
    return count;
}

}  // namespace qvo::test
