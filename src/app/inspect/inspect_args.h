#pragma once
// The command line of `quelvo inspect`: parsed into a plain record, without any engine, so
// every mistake is found before a model loads.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvo {

// Exit statuses, as scripts see them.
inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_PROCESSING_FAILED = 1;
inline constexpr int EXIT_BAD_INPUT = 2;

struct InspectArgs {
    std::vector<std::filesystem::path> inputs;  // images and folders of images, as given
    std::optional<std::string> source_lang;
    std::optional<std::string> target_lang;
    std::optional<std::filesystem::path> config_file;
    bool translate = false;
    std::optional<std::filesystem::path> render_dir;
    std::optional<std::filesystem::path> items_tsv_dir;
    std::optional<std::filesystem::path> output;
    bool help = false;
};

struct ParsedInspectArgs {
    InspectArgs args;
    std::string error;  // empty when the command line is usable
};

// `arguments` are the words after "inspect". Options take their value as the next word or
// after "="; "--" ends the options.
ParsedInspectArgs parse_inspect_args(const std::vector<std::string>& arguments);

// True for a language code of the program's translation language list ("en", "zh-tw", ...).
bool is_known_language(std::string_view code);

// The text of `quelvo inspect --help`.
std::string inspect_usage();
// The text of `quelvo --help`.
std::string program_usage();

}  // namespace qvo
