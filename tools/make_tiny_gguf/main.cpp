// make_tiny_gguf random <out.gguf> [seed]
// make_tiny_gguf script <out.gguf> <text>

#include <cstdio>
#include <exception>
#include <string>

#include "tiny_gguf.h"

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    // Both modes need a mode word and an output path, and "script" also needs the text. A seed
    // after "random" is optional, and further arguments are ignored.
    if (argc < 3 || (mode != "random" && mode != "script") || (mode == "script" && argc < 4)) {
        std::fprintf(stderr, "usage: make_tiny_gguf random <out.gguf> [seed]\n"
                             "       make_tiny_gguf script <out.gguf> <text>\n");
        // Exit code 2 means a usage error; 1 means writing failed.
        return 2;
    }
    qvo::tools::TinyGgufOptions options;
    if (mode == "script") options.script = argv[3];
    else if (argc > 3) options.seed = static_cast<unsigned>(std::stoul(argv[3]));
    try {
        qvo::tools::write_tiny_gguf(argv[2], options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_tiny_gguf: %s\n", e.what());
        return 1;
    }
    return 0;
}
