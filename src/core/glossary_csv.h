#pragma once
// The glossary's CSV file, read and written with libcsv. UTF-8, written with a byte-order
// mark and read with or without one; rows written end with CR LF. The first row is a header
// and is always skipped on import, so a file exported here imports again unchanged.
//
// Import reads the whole file before anything is merged, so a bad file leaves the glossary
// as it was. Export writes a temporary file beside the target and renames it into place, so
// a failed export leaves the old file as it was and no partial file behind.

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string_view>

#include "core/config.h"
#include "core/glossary.h"

namespace qvo {

// Why a file cannot be imported; what() is shown to the user.
class GlossaryCsvError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A glossary is sent with every prompt, so a useful one is a few hundred kilobytes at most;
// a larger file is refused before it is read into memory.
inline constexpr std::size_t GLOSSARY_CSV_MAX_BYTES = 10u * 1024u * 1024u;

// The header row of an export.
inline constexpr std::string_view GLOSSARY_CSV_SOURCE_HEADER = "Original (영어)";
inline constexpr std::string_view GLOSSARY_CSV_TARGET_HEADER = "Mapped (한글)";

// Whether a trimmed row is a header repeated inside the file (compared lower-cased).
bool is_repeated_glossary_header(std::string_view source, std::string_view target);

// The glossary a CSV text holds: source terms in the order they first appear, each with
// the target of its last row. Skipped: the first row, rows of fewer than two fields,
// repeated headers and rows with an empty term; fields are trimmed, fields after the second
// ignored. Throws GlossaryCsvError for text that is not UTF-8 or a quotation mark that is
// misplaced (inside an unquoted field, or followed by more text after closing) or not closed.
Json parse_glossary_csv(std::string_view bytes);

// The same for a file. Throws GlossaryCsvError also when the file cannot be read or is
// larger than GLOSSARY_CSV_MAX_BYTES.
Json read_glossary_csv(const std::filesystem::path& file);

// The file's content for the glossary: byte-order mark, header row, one row per entry.
std::string glossary_csv_text(const Json& glossary);

// Replaces `file` with the glossary's CSV text. Throws std::system_error on failure; the old
// file is then unchanged.
void write_glossary_csv(const std::filesystem::path& file, const Json& glossary);

}  // namespace qvo
