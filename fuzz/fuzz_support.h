#pragma once
// What every fuzz target shares: a private data folder, and a check that stops the run the
// way a crash does, so the fuzzer keeps the input that broke an invariant.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace qvo::fuzz {

// A fresh folder, set as APPDATA, created once per process.
const std::filesystem::path& data_dir();

// Prints `what` and aborts when `ok` is false.
void require(bool ok, std::string_view what);

bool is_valid_utf8(std::string_view text);

// Leading or trailing white space, as QString::trimmed sees it.
bool is_trimmed(std::string_view text);

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace qvo::fuzz
