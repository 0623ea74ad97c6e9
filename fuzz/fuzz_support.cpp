/*
 * Provides helpers shared by the fuzz targets. A temporary data folder is made on first use and
 * APPDATA is pointed at it, so code that stores files there writes into it. require aborts on a
 * broken invariant, so the fuzzer records the input as a crash. Two checks test text for valid
 * UTF-8 and for trimmed ends.
 */
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <stdlib.h>

#include <QString>
#include <nlohmann/json.hpp>

namespace qvo::fuzz {

const std::filesystem::path& data_dir() {
    static const std::filesystem::path dir = [] {
        std::string root = (std::filesystem::temp_directory_path() / "qvo-fuzz-XXXXXX").string();
        // mkdtemp overwrites the XXXXXX in root in place, so root afterwards holds the created
        // folder's real name.
        if (!::mkdtemp(root.data())) require(false, "cannot create a data folder");
        ::setenv("APPDATA", root.c_str(), 1);
        return std::filesystem::path(root);
    }();
    return dir;
}

void require(bool ok, std::string_view what) {
    if (ok) return;
    std::fprintf(stderr, "invariant broken: %.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
}

bool is_valid_utf8(std::string_view text) {
    // The JSON library refuses to serialise a string that is not UTF-8.
    try {
        (void)nlohmann::json(std::string(text)).dump();
        return true;
    } catch (const nlohmann::json::type_error&) {
        return false;
    }
}

bool is_trimmed(std::string_view text) {
    const QString q = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // Trimming can only shorten the string, so equal lengths mean there was no whitespace at
    // either end.
    return q.trimmed().size() == q.size();
}

}  // namespace qvo::fuzz
