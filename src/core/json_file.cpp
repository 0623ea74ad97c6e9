/*
 * Reads a whole file in binary into a string stream and parses it as JSON; a failing stream read
 * is reported before parsing.
 */
#include "core/json_file.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qvo {

Json read_json_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path.string());
    std::stringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) throw std::runtime_error("cannot read " + path.string());
    return Json::parse(buffer.str());
}

}  // namespace qvo
