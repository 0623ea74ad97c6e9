/*
 * parse_inspect_args walks the words once. A word that does not start with a dash, or any word
 * after "--", is an input. Flags set booleans. Any other word is looked up in the value-option
 * table, and its value comes from after "=" or from the next word. The first error stops parsing
 * and is returned. Help returns before the input and language checks, and languages are checked
 * against the program's language list. The two usage texts are fixed strings.
 */
#include "app/inspect/inspect_args.h"

#include <algorithm>
#include <array>
#include <functional>

#include "locale/lang_names.h"

namespace qvo {
namespace {

using Setter = std::function<void(InspectArgs&, const std::string&)>;

struct ValueOption {
    std::string_view name;
    Setter set;
};

const std::array<ValueOption, 6>& value_options() {
    // The table drives every option that takes a value. Adding one means raising the size in both
    // array declarations.
    static const std::array<ValueOption, 6> options{{
        {"--source-lang", [](InspectArgs& a, const std::string& v) { a.source_lang = v; }},
        {"--target-lang", [](InspectArgs& a, const std::string& v) { a.target_lang = v; }},
        {"--config", [](InspectArgs& a, const std::string& v) { a.config_file = v; }},
        {"--render", [](InspectArgs& a, const std::string& v) { a.render_dir = v; }},
        {"--items-tsv", [](InspectArgs& a, const std::string& v) { a.items_tsv_dir = v; }},
        {"--output", [](InspectArgs& a, const std::string& v) { a.output = v; }},
    }};
    return options;
}

const ValueOption* find_value_option(std::string_view name) {
    for (const ValueOption& option : value_options())
        if (option.name == name) return &option;
    return nullptr;
}

std::string check_languages(const InspectArgs& args) {
    // Only languages that were given are checked. Source is checked before target, and only the
    // first unknown one is reported.
    for (const auto& [flag, value] : {std::pair{"--source-lang", &args.source_lang}, {"--target-lang", &args.target_lang}}) {
        if (*value && !is_known_language(**value)) return "unknown language for " + std::string(flag) + ": " + **value;
    }
    return {};
}

}  // namespace

bool is_known_language(std::string_view code) {
    const auto& rows = lang_name_rows();
    return std::any_of(rows.begin(), rows.end(), [&](const LangNameRow& row) { return row.code == code; });
}

ParsedInspectArgs parse_inspect_args(const std::vector<std::string>& arguments) {
    ParsedInspectArgs parsed;
    InspectArgs& args = parsed.args;
    bool options_ended = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        // Words shorter than two characters are inputs, so "-" and "" are taken as file names.
        if (options_ended || word.size() < 2 || word[0] != '-') {
            args.inputs.emplace_back(word);
            continue;
        }
        if (word == "--") {
            options_ended = true;
        } else if (word == "--help" || word == "-h") {
            // Parsing goes on after --help, so "--help --bogus" still records an error.
            // run_inspect checks help first and prints the usage anyway.
            args.help = true;
        } else if (word == "--translate") {
            args.translate = true;
        } else {
            // "--output=out.json" splits into name "--output" and value "out.json".
            // "--translate=x" fails the exact match above and is then reported as an unknown
            // option.
            const std::size_t equals = word.find('=');
            const std::string name = word.substr(0, equals);
            const ValueOption* option = find_value_option(name);
            if (!option) {
                parsed.error = "unknown option: " + name;
                return parsed;
            }
            std::string value;
            if (equals != std::string::npos) {
                value = word.substr(equals + 1);
            } else if (i + 1 < arguments.size()) {
                // The next word is taken whatever it looks like: "--config --translate" makes
                // "--translate" the configuration file.
                value = arguments[++i];
            } else {
                parsed.error = "option " + name + " needs a value";
                return parsed;
            }
            // "--output=" and an empty next word are refused like a missing value.
            if (value.empty()) {
                parsed.error = "option " + name + " needs a value";
                return parsed;
            }
            // A repeated option overwrites its earlier value.
            option->set(args, value);
        }
    }
    // With help, having no input is not an error.
    if (args.help) return parsed;
    if (args.inputs.empty()) {
        parsed.error = "no image given";
        return parsed;
    }
    // The error stays empty when both languages are known or not given.
    parsed.error = check_languages(args);
    return parsed;
}

std::string inspect_usage() {
    return R"(Usage: quelvo inspect IMAGE... [--source-lang L] [--target-lang L] [--config FILE]
                      [--translate] [--render OUT_DIR] [--items-tsv OUT_DIR] [--output FILE]

Reads screenshots the way a live translation cycle reads a frame of the target window: OCR
with the configured engine and settings, grouping into blocks (grammar pass, edge exclusion
and zones as configured), then the text rules. Prints one JSON document on stdout; progress
and errors go to stderr. No display is needed.

  IMAGE               a PNG, JPEG or BMP file, or a folder: every such image in it
  --source-lang L     OCR and translate from language L instead of the configured one
  --target-lang L     translate into language L instead of the configured one
  --config FILE       use this configuration (read only); default: the data folder's config.json
  --translate         translate the blocks with the configured model and the cache
  --render OUT_DIR    write OUT_DIR/<name>.overlay.png: the image with the overlay drawn on it
                      (without --translate its boxes hold the text shown while translating)
  --items-tsv OUT_DIR write OUT_DIR/<name>.tsv: one OCR item a line, x1 y1 x2 y2 score text
  --output FILE       write the JSON to FILE instead of stdout
  -h, --help          show this text

Images larger than 40000000 pixels are refused. With --translate, new translations are
stored in the cache as the live program stores them.

Exit status: 0 success; 2 bad arguments or an unreadable image (the other images are still
processed); 1 a processing failure (OCR engine or translation model unavailable, an output
that cannot be written).
)";
}

std::string program_usage() {
    return R"(Usage: quelvo                 start the program (control center, overlay)
       quelvo inspect IMAGE...  read screenshots without a display and print what a
                                translation cycle makes of them as JSON
       quelvo --help            show this text

Run "quelvo inspect --help" for the inspect command's options.
)";
}

}  // namespace qvo
