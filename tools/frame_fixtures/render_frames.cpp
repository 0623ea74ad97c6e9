// render_frames <out_dir> [seed]
// Writes every fixture for one seed, to look at or to feed to other tools: per script
// game_<script>, crop_<script> and title_<script> (.png and .txt), plus plain.png. Each .txt line is
// "role<TAB>x1,y1,x2,y2<TAB>text".

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include <opencv2/imgcodecs.hpp>

#include "frame_fixtures.h"

namespace {

namespace fs = std::filesystem;
using namespace qvo::fixtures;

// The PNG is written first and a failure throws, so no truth file is written for an image that
// could not be saved.
void write_frame(const fs::path& dir, const std::string& stem, const RenderedFrame& frame) {
    const fs::path image = dir / (stem + ".png");
    if (!cv::imwrite(image.string(), frame.bgr)) throw std::runtime_error("cannot write " + image.string());
    // Binary mode keeps each '\n' as written on every platform; fields are tab-separated and box
    // corners comma-separated.
    std::ofstream truth(dir / (stem + ".txt"), std::ios::binary);
    for (const TextLine& line : frame.lines)
        truth << line.role << '\t' << line.x1 << ',' << line.y1 << ',' << line.x2 << ',' << line.y2 << '\t'
              << line.text << '\n';
    // Checking the stream once after all writes also catches a failed open, since a stream that
    // failed to open ignores later writes.
    if (!truth) throw std::runtime_error("cannot write " + (dir / (stem + ".txt")).string());
}

}  // namespace

int main(int argc, char** argv) {
    // Exit code 2 marks a usage error; 1 marks any failure while rendering or writing.
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: render_frames <out_dir> [seed]\n");
        return 2;
    }
    try {
        const fs::path dir = argv[1];
        // std::stoul throws on text that is not a number, which the catch below reports.
        const unsigned seed = argc > 2 ? static_cast<unsigned>(std::stoul(argv[2])) : 1;
        fs::create_directories(dir);
        for (Script script : kAllScripts) {
            const std::string name(script_name(script));
            write_frame(dir, "game_" + name, render_game_frame(script, seed));
            write_frame(dir, "crop_" + name, render_dialogue_crop(script, seed));
            write_frame(dir, "title_" + name, render_title_frame(script, seed));
        }
        if (!cv::imwrite((dir / "plain.png").string(), render_plain_background(seed)))
            throw std::runtime_error("cannot write " + (dir / "plain.png").string());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "render_frames: %s\n", e.what());
        return 1;
    }
    return 0;
}
