// config.json with arbitrary bytes: loading never fails, always ends with every setting
// present and of its default's type, and what it writes back loads to the same mapping.

#include <fstream>
#include <iterator>
#include <string>

#include "core/config.h"
#include "core/config_file.h"
#include "core/defaults.h"
#include "fuzz_support.h"

namespace {

using qvo::fuzz::require;

std::string read_all(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_all(const std::filesystem::path& path, std::string_view bytes) {
    // Truncating matters because the same path is reused on every run, and a shorter input must
    // not keep the tail of a longer one.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path path = qvo::fuzz::data_dir() / "config.json";
    write_all(path, qvo::fuzz::as_text(data, size));

    qvo::Config config;
    qvo::load_config(config, path, nullptr);
    const qvo::Json loaded = config.snapshot();
    require(!qvo::find_config_problem(loaded).has_value(), "loaded configuration has a problem");
    for (const auto& [key, value] : qvo::DEFAULTS().items()) require(loaded.contains(key), "a default key is missing");
    // Whatever value the input gave engine_mode, the load must leave "local_gguf".
    require(loaded.at("engine_mode") == "local_gguf", "engine_mode not repaired");

    // The first load may have rewritten the file. Loading that written file again must give the
    // same snapshot and must leave its bytes unchanged, so a repair never repeats.
    const std::string written = read_all(path);
    qvo::Config again;
    qvo::load_config(again, path, nullptr);
    require(again.snapshot() == loaded, "the written file loads differently");
    require(read_all(path) == written, "a repaired file was repaired again");
    return 0;
}
