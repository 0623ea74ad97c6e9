/*
 * Finds a model's name by trying inference.json, then the first inference.yml line containing
 * "model_name:", then the configured name; an exception while reading also falls back to the
 * configured name.
 */
#include "ocr/model_info.h"

#include <fstream>

#include <nlohmann/json.hpp>

namespace qvo {

namespace {

// Trims whitespace and then every leading and trailing quote, so `  'abc" ` becomes abc; input of
// only whitespace gives an empty string.
std::string strip(std::string s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    s = s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
    while (!s.empty() && (s.front() == '"' || s.front() == '\'')) s.erase(s.begin());
    while (!s.empty() && (s.back() == '"' || s.back() == '\'')) s.pop_back();
    return s;
}

}  // namespace

std::string read_model_name(const std::filesystem::path& folder, const std::string& configured_name) {
    try {
        if (std::ifstream json_file(folder / "inference.json"); json_file) {
            // Parsing with exceptions off yields a discarded value on bad JSON, which is not an
            // object, so the yml file is tried next.
            const auto j = nlohmann::json::parse(json_file, nullptr, false);
            if (j.is_object() && j.contains("model_name") && j["model_name"].is_string()) {
                return j["model_name"].get<std::string>();
            }
        }
        if (std::ifstream yml(folder / "inference.yml"); yml) {
            for (std::string line; std::getline(yml, line);) {
                if (line.find("model_name:") == std::string::npos) continue;
                return strip(line.substr(line.find(':') + 1));
            }
        }
    } catch (...) {
        // A broken description file is no reason to refuse the model: use the configured name.
    }
    return configured_name;
}

}  // namespace qvo
