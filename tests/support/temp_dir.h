#pragma once
#include <filesystem>
#include <string>

namespace qvo::test {

// A fresh folder removed again at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);

// How many lines of a log file in the test's logs folder contain `needle`.
int count_log_lines(const std::string& file_name, const std::string& needle);

}  // namespace qvo::test
